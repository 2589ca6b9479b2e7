#pragma once
// Files that do not come from the disk: a host's packaged assets (a phone app's asset archive, read through its
// Java side), mounted into FileUtils under a prefix of their own. Names are relative to the source's root, with
// '/' between folders ("res/csb/start.csb").
//
// Threads: FileUtils calls a source from any thread (the texture loader's and the audio decoder's included),
// possibly from several at once: an implementation guards its own state.

#include <cstdint>
#include <string>
#include <vector>

class FileSource
{
public:
    virtual ~FileSource() = default;
    // True when strName is a file of the source (a folder is not).
    virtual bool Exists(const std::string& strName) = 0;
    // The whole file into vecOut; false (vecOut empty) when it is absent or cannot be read. A source logs its own
    // failures only when they say more than "absent" (a broken archive, an exception of the Java side).
    virtual bool Read(const std::string& strName, std::vector<uint8_t>& vecOut) = 0;
};
