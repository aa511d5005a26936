#pragma once

#include <cstdint>
#include <string>

namespace tav {

// A door file read whole, as the platform found it: refused under the same
// link rule as for writing it.
struct DoorFileRead {
    enum class State : std::uint8_t { Read, Missing, Unreadable };
    State state = State::Missing;
    std::string bytes;   // when read
    std::string reason;  // when unreadable: the system's words
};

}  // namespace tav
