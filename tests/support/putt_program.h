// `putt` run as a user runs it, for the tests of its command line: in a
// directory of the test's own, with no input, its output and errors read
// back. PUTT_EXE, the program's path, is defined by each test target.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace putt {

struct TProgramRun {
    int Status = -1;  // the exit status, -1 if it did not exit
    std::string Out, Err;
};

// Runs `putt <args>` in `dir` (args as shell words).
inline TProgramRun RunPuttIn(const TTempDir& dir, const std::string& args) {
    const std::string command = "cd '" + dir.Path().string() + "' && '" PUTT_EXE "' " + args +
                                " > .stdout 2> .stderr < /dev/null";
    const int raw = std::system(command.c_str());
    TProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Contents(dir / ".stdout"), Contents(dir / ".stderr")};
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return run;
}

}  // namespace putt
