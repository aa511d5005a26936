#pragma once

#include <cstdint>
#include <string_view>

#include "base/RuntimeError.h"
#include "base/Text.h"

namespace tav {

// The name of the dialogue's code in a located report: exactly 8 characters.
inline constexpr std::string_view kModuleName = "DAVAVEDA";

// Error numbers and the fixed conditions below 0x9800 carry the place of the
// failing call; the conditions from 0x9800 up are the message alone.
bool isLocated(std::uint16_t code);

// Four upper-case hexadecimal digits, leading zeros kept.
Text hex4(std::uint16_t value);

// The report's one line, without the line ends around it: the error's text
// and, for a located error, " in module DAVAVEDA at address SSSS:OOOO".
Text reportLine(const RuntimeError& error);

}  // namespace tav
