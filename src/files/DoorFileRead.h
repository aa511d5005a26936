#pragma once

#include <cstdint>
#include <string>

#include "files/ReplaceHost.h"

namespace tav {

// A door file read whole, as the platform found it: refused under the same
// link rule as for writing it.
struct DoorFileRead {
    enum class State : std::uint8_t { Read, Missing, Unreadable };
    State state = State::Missing;
    std::string bytes;   // when read
    std::string reason;  // when unreadable: the system's words
};

// The door file `name` read whole through the door directory, under the same
// rule for links as for replacing it.
DoorFileRead readDoorFile(ReplaceHost& host, const char* name);

}  // namespace tav
