/*
 * Compiles two shaders, links them into one program and owns its GL id, where 0 means there is
 * none. Build replaces whatever was there before, and both it and the release of an existing
 * program need the GL context current.
 */
#include "engine/render/GLProgram.h"

#include "engine/core/Log.h"

#include <GLES2/gl2.h>

#include <vector>

namespace
{
// Gives 0 on failure, which GL does not use as a shader name, with the failed shader already
// deleted.
GLuint Compile(const std::string& strName, GLenum eType, const char* szSource)
{
    GLuint nShader = glCreateShader(eType);
    glShaderSource(nShader, 1, &szSource, nullptr);
    glCompileShader(nShader);
    GLint nOk = 0;
    glGetShaderiv(nShader, GL_COMPILE_STATUS, &nOk);
    if (!nOk)
    {
        GLint nLen = 0;
        glGetShaderiv(nShader, GL_INFO_LOG_LENGTH, &nLen);
        // One byte at least, so a driver reporting no log still leaves an empty, terminated string
        // to print.
        std::vector<char> vecLog(static_cast<size_t>(nLen > 1 ? nLen : 1), '\0');
        glGetShaderInfoLog(nShader, static_cast<GLsizei>(vecLog.size()), nullptr, vecLog.data());
        LOG_ERROR("render", "program '%s': %s shader does not compile: %s", strName.c_str(),
                  eType == GL_VERTEX_SHADER ? "vertex" : "fragment", vecLog.data());
        glDeleteShader(nShader);
        return 0;
    }
    return nShader;
}
} // namespace

GLProgram::~GLProgram() { Release(); }

void GLProgram::Release()
{
    if (m_nId != 0)
        glDeleteProgram(m_nId);
    // Zeroing the id makes a repeated Release harmless, as when the destructor follows an explicit
    // call.
    m_nId = 0;
}

bool GLProgram::Build(const std::string& strName, const char* szVertex, const char* szFragment)
{
    // The old program goes first, so a failed Build leaves id 0 and not the former program under
    // the new name.
    Release();
    m_strName = strName;
    const GLuint nVertex = Compile(strName, GL_VERTEX_SHADER, szVertex);
    const GLuint nFragment = Compile(strName, GL_FRAGMENT_SHADER, szFragment);
    // Tested after both compiles, so errors in both shaders are logged in one go; the one that did
    // compile is deleted here.
    if (nVertex == 0 || nFragment == 0)
    {
        if (nVertex)
            glDeleteShader(nVertex);
        if (nFragment)
            glDeleteShader(nFragment);
        return false;
    }
    const GLuint nProgram = glCreateProgram();
    glAttachShader(nProgram, nVertex);
    glAttachShader(nProgram, nFragment);
    // Attribute locations take effect at link time, so these calls must come before glLinkProgram.
    glBindAttribLocation(nProgram, kAttribPosition, "a_position");
    glBindAttribLocation(nProgram, kAttribTexCoord, "a_texCoord");
    glBindAttribLocation(nProgram, kAttribColor, "a_color");
    glLinkProgram(nProgram);
    // The program keeps what it needs; the shader objects can go at once.
    glDeleteShader(nVertex);
    glDeleteShader(nFragment);
    GLint nOk = 0;
    glGetProgramiv(nProgram, GL_LINK_STATUS, &nOk);
    if (!nOk)
    {
        GLint nLen = 0;
        glGetProgramiv(nProgram, GL_INFO_LOG_LENGTH, &nLen);
        std::vector<char> vecLog(static_cast<size_t>(nLen > 1 ? nLen : 1), '\0');
        glGetProgramInfoLog(nProgram, static_cast<GLsizei>(vecLog.size()), nullptr, vecLog.data());
        LOG_ERROR("render", "program '%s' does not link: %s", strName.c_str(), vecLog.data());
        glDeleteProgram(nProgram);
        return false;
    }
    m_nId = nProgram;
    return true;
}

int GLProgram::GetUniform(const char* szName) const
{
    return m_nId ? glGetUniformLocation(m_nId, szName) : -1;
}
