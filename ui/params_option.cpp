/*
 * Compacts argv in place in one pass, reading each named file as it is met.
 */
#include "ui/params_option.h"

#include <string_view>

#include "params/params_file.h"

namespace putt {

std::optional<TParamsOption> TakeParamsOption(int& argc, char** argv) {
    std::optional<TParamsOption> set;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string path;
        if (arg == "--params") {
            if (i + 1 >= argc) throw TParamsError("--params needs a file");
            path = argv[++i];
        } else if (arg.starts_with("--params=")) {
            // sizeof counts the closing NUL: 10 - 1 skips the 9-character prefix.
            path = arg.substr(sizeof "--params=" - 1);
        } else {
            // kept never passes i, so no unread argument is overwritten.
            argv[kept++] = argv[i];
            continue;
        }
        if (path.empty()) throw TParamsError("--params needs a file");
        // Earlier files are still read, so a bad one throws even if overridden.
        set = TParamsOption{path, ReadUserParamsFile(path)};  // the last one given wins, as with any option
    }
    argv[kept] = nullptr;
    argc = kept;
    return set;
}

}  // namespace putt
