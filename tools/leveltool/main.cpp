/*
 * Hands the arguments, minus the program name, to RunLevelTool and exits with its status.
 */
#include "tools/leveltool/LevelToolCommand.h"

int main(int argc, char** argv)
{
    return RunLevelTool(std::vector<std::string>(argv + 1, argv + argc));
}
