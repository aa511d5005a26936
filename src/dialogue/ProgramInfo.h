#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tav {

// The system the program was built for: the command line and its help speak
// each one's language (`/?`, the console's events instead of signals).
enum class Platform : std::uint8_t { Posix, Windows };

#ifdef _WIN32
inline constexpr Platform kThisPlatform = Platform::Windows;
#else
inline constexpr Platform kThisPlatform = Platform::Posix;
#endif

// What --help prints on `platform`; its first line is the usage line.
std::string helpText(Platform platform);

// What --version prints: the version, the copyright and the licence.
std::string versionText();

// The command line: -h or --help (and `/?` on Windows) and --version answer
// and end (status 1 when the answer cannot be written); `--` alone is no
// argument; anything else is a usage error. Nothing is drawn and no file is
// touched either way. Returns the exit status when the program must end
// without its dialogue.
std::optional<int> handleArguments(int argc, char** argv, Platform platform = kThisPlatform);

}  // namespace tav
