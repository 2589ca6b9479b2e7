#pragma once
// One linked GLES2 shader program with the renderer's fixed vertex layout: a_position (vec2, world units),
// a_texCoord (vec2), a_color (normalised RGBA8), bound to attribute locations 0, 1 and 2.

#include <cstdint>
#include <string>

class GLProgram
{
public:
    enum : uint32_t
    {
        kAttribPosition = 0,
        kAttribTexCoord = 1,
        kAttribColor = 2,
    };

    GLProgram() = default;
    ~GLProgram();
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    // Needs a current context. On a compile or link error: one log line with the driver's message, false.
    bool Build(const std::string& strName, const char* szVertex, const char* szFragment);
    void Release();

    uint32_t GetId() const { return m_nId; }
    // -1 when the program has no such active uniform.
    int GetUniform(const char* szName) const;
    const std::string& GetName() const { return m_strName; }

private:
    uint32_t m_nId = 0;
    std::string m_strName;
};
