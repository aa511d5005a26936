#pragma once

#include "files/DoorFileRead.h"

namespace tav {

class WindowsFileHost;

// Reads the door file `name` in the current directory whole. As for writing,
// a link under the name is opened where it leads; nothing past the first
// mebibyte is read.
DoorFileRead readDoorFile(WindowsFileHost& host, const char* name);

}  // namespace tav
