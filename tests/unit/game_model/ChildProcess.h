#pragma once
// The kill tests' child: a program started with its stdout on a pipe the test reads, so that the test can watch
// its records (and the store's commit lines) and kill it with SIGKILL at the instant it chooses.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ChildProcess
{
// Starts vecArgs[0] with vecArgs; its stdout goes to the returned pid's pipe, read end in rfdOut. With
// szWorkDir it runs there; with bQuietStderr its stderr goes to /dev/null. -1 when no child could be made.
inline pid_t Spawn(const std::vector<std::string>& vecArgs, int& rfdOut, const char* szWorkDir = nullptr,
                   bool bQuietStderr = false)
{
    int aFds[2];
    if (::pipe(aFds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(aFds[1], STDOUT_FILENO);
        if (bQuietStderr)
        {
            const int fdNull = ::open("/dev/null", O_WRONLY);
            if (fdNull >= 0) ::dup2(fdNull, STDERR_FILENO);
        }
        ::close(aFds[0]);
        ::close(aFds[1]);
        if (szWorkDir != nullptr && ::chdir(szWorkDir) != 0) ::_exit(126);
        std::vector<char*> vecArgv;
        for (const std::string& s : vecArgs)
            vecArgv.push_back(const_cast<char*>(s.c_str()));
        vecArgv.push_back(nullptr);
        ::execv(vecArgv[0], vecArgv.data());
        ::_exit(127);
    }
    ::close(aFds[1]);
    if (pid < 0)
    {
        ::close(aFds[0]);
        return -1;
    }
    rfdOut = aFds[0];
    return pid;
}
} // namespace ChildProcess
