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

// The answers that would write these lines again, line by line as the door
// files' layout (doorFileLayout) has them (no lines for a missing file; a
// missing line is an empty answer). A line that ends in what its layout adds
// after the answer (a fixed text, or a backslash and the file's name) gives
// the answer before it; a line that does not end so is the answer whole.
DoorSettings settingsFromDoorFiles(const std::vector<Text>& dataLines,
                                   const std::vector<Text>& configLines);

}  // namespace tav
