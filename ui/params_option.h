// The window's one option of its own: `--params FILE`, the parameter file
// (params/params_file.h). Without it the window reads nothing from disk.
#pragma once

#include <optional>

#include "sim/user_params.h"

namespace putt {

// Takes `--params FILE` or `--params=FILE` out of the arguments (the rest,
// Qt's own options among them, stay for QApplication) and reads the file.
// Returns nothing when the option is not given. Throws TParamsError for a
// file that cannot be used, and for the option without a file.
std::optional<TUserParams> TakeParamsOption(int& argc, char** argv);

}  // namespace putt
