#pragma once
// The command line of pentavo-leveltool, callable from tests. Exit statuses: 0 done; 1 a directory to list
// cannot be opened ("cannot open DIR"); 2 bad usage or a missing or malformed PENTAVO_XXTEA_KEY; 3 a file
// could not be written or read (the tool still did everything else it could, as the formats prescribe).

#include <string>
#include <vector>

int RunLevelTool(const std::vector<std::string>& vecArgs);
