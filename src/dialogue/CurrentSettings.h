#pragma once

#include <string_view>
#include <vector>

#include "base/Text.h"
#include "dialogue/DoorSettings.h"

namespace tav {

// The lines of a door file as the door reads it: nothing from its first byte
// 26 on; each line ended by LF or CR LF; a last line without a line end is a
// line too.
std::vector<Text> doorFileLines(std::string_view bytes);

// The answers that would write these lines again (no lines for a missing
// file; a missing line is an empty answer). A line 7-9 that ends in a
// backslash and the name of line 1-3 gives the directory before them, line
// 12 and the configuration file's line 1 the path before "\USERINFO.DAT" and
// "\DOOR.SYS"; a line that does not end so is the answer whole.
DoorSettings settingsFromDoorFiles(const std::vector<Text>& dataLines,
                                   const std::vector<Text>& configLines);

}  // namespace tav
