#pragma once

#include <string_view>

namespace tav {

// The few sequences every terminal this program runs on takes alike; what
// differs by terminal is in its profile.
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kResetColors = "\x1b[m";

}  // namespace tav
