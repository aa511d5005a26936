#pragma once

#include <string>

#include "files/HostFailure.h"

namespace tav {

// What the system refused on a door file, for the one line on standard error
// that follows the report of a failed run: the file or directory, the step
// and the system's reason.
struct FileTrouble {
    HostStage stage = HostStage::Unnamed;
    std::string name;       // the door name; empty for the directory itself
    std::string directory;  // the door directory, as its name was read
    std::string reason;     // the system's words (or the rule's, for a refused link)
};

// For example "cannot make a new file beside TAV.DAT in /bbs/doors/tav:
// Permission denied", without a program name or a line end.
std::string describe(const FileTrouble& trouble);

}  // namespace tav
