#pragma once

#include "files/DoorFileRead.h"

namespace tav {

class PosixFileHost;

// Reads the door file `name` in the current directory whole, refusing a link
// or a second name under the same rule as for replacing it. A device or a pipe
// under the name holds no lines; nothing past the first mebibyte is read.
DoorFileRead readDoorFile(PosixFileHost& host, const char* name);

}  // namespace tav
