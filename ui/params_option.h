// The window's one option of its own: `--params FILE`, the parameter file
// (params/params_file.h). Without it the window reads nothing from disk.
#pragma once

#include <optional>
#include <string>

#include "sim/user_params.h"

namespace putt {

struct TParamsOption {
    std::string Path;     // as given
    TUserParams Params;   // the set the file gives
};

// Takes `--params FILE` or `--params=FILE` out of the arguments (the rest,
// Qt's own options among them, stay for QApplication) and reads the file.
// Returns nothing when the option is not given. Throws TParamsError for a
// file that cannot be used, and for the option without a file.
std::optional<TParamsOption> TakeParamsOption(int& argc, char** argv);

}  // namespace putt
