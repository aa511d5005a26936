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

// Where one answer is kept: the page table and the door files' layout name
// each answer by one of the accessors below.
using AnswerField = Text& (*)(DoorSettings&);

inline const Text& answerIn(const DoorSettings& settings, AnswerField field) {
    // The field only names a member; it changes nothing.
    return field(const_cast<DoorSettings&>(settings));
}

namespace field {

template <int N>
Text& fileName(DoorSettings& s) {
    return s.files[N].name;
}
template <int N>
Text& fileDescription(DoorSettings& s) {
    return s.files[N].description;
}
template <int N>
Text& fileDirectory(DoorSettings& s) {
    return s.files[N].directory;
}
inline Text& securityLevel(DoorSettings& s) {
    return s.securityLevel;
}
inline Text& dszComPort(DoorSettings& s) {
    return s.dszComPort;
}
inline Text& userInfoDir(DoorSettings& s) {
    return s.userInfoDir;
}
inline Text& activityLogPath(DoorSettings& s) {
    return s.activityLogPath;
}
inline Text& doorSysDir(DoorSettings& s) {
    return s.doorSysDir;
}
inline Text& bbsName(DoorSettings& s) {
    return s.bbsName;
}
inline Text& sysopFirstName(DoorSettings& s) {
    return s.sysopFirstName;
}
inline Text& sysopLastName(DoorSettings& s) {
    return s.sysopLastName;
}

}  // namespace field

}  // namespace tav
