#pragma once

#include <optional>

namespace tav {

// The command line: -h or --help and --version answer and end (status 1 when
// the answer cannot be written); `--` alone is no argument; anything else is a
// usage error. Nothing is drawn and no file is touched either way. Returns
// the exit status when the program must end without its dialogue.
std::optional<int> handleArguments(int argc, char** argv);

}  // namespace tav
