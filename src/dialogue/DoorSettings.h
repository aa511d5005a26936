#pragma once

#include <array>

#include "base/Text.h"

namespace tav {

// One of the three files that the door offers.
struct FileEntry {
    Text name;         // upper-cased
    Text description;  // as typed
    Text directory;    // without the file name, upper-cased
};

// All answers of one run of the dialogue, in the order of its prompts.
struct DoorSettings {
    std::array<FileEntry, 3> files;
    Text securityLevel;    // a level or "NO CHANGE", upper-cased
    Text dszComPort;       // as typed
    Text userInfoDir;      // the directory of USERINFO.DAT, upper-cased
    Text activityLogPath;  // file name included, upper-cased
    Text doorSysDir;       // the directory of DOOR.SYS, upper-cased
    Text bbsName;          // as typed
    Text sysopFirstName;   // as typed
    Text sysopLastName;    // as typed
};

}  // namespace tav
