#pragma once

// The real thegame-sim program, run as a designer runs it, with its standard output and error in
// files.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace SimTests {

/// Exit code of `thegame-sim ARGUMENTS` (the arguments as a shell reads them), -1 when it did not
/// exit.
inline int RunSimProgram(const std::string& arguments, const std::filesystem::path& outFile,
                         const std::filesystem::path& errFile) {
    const std::string command = std::string("'") + THEGAME_SIM_PROGRAM + "' " + arguments + " >'" +
                                outFile.string() + "' 2>'" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// `path` in single quotes, for a command line (the tests' paths hold no single quote).
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace SimTests
