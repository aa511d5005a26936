/*
 * Flattens the host's nested result into one state: a refusal becomes Unreadable, an empty
 * optional Missing, bytes Read.
 */
#include "files/DoorFileRead.h"

namespace tav {

DoorFileRead readDoorFile(ReplaceHost& host, const char* name) {
    const auto read = host.readDoorFile(name);
    if (!read) return {DoorFileRead::State::Unreadable, {}, read.refusal().reason};
    if (!*read) return {};
    return {DoorFileRead::State::Read, **read, {}};
}

}  // namespace tav
