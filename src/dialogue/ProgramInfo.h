#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// What the command line asks for: one option at most (`--` ends the options
// and is no argument itself; the program takes no operand).
enum class Command : std::uint8_t {
    Dialogue,  // no option: every answer asked afresh
    Edit,      // -e, --edit: the dialogue with the current answers pre-typed
    Answers,   // --answers: the current answers as an answers file
    Show,      // --show: the current settings for a person
    Help,      // -h, --help, and `/?` on Windows
    Version,   // --version
    Wrong,     // anything else
};

Command commandFrom(int argc, char** argv, Platform platform = kThisPlatform);

// Help, Version and Wrong print their text (a wrong command line the usage
// line on standard error) and return the exit status: 1 when the answer
// cannot be written, 2 for a wrong command line. Nothing is drawn and no file
// is touched.
int answerAndEnd(Command command, Platform platform = kThisPlatform);

// Writes all of `text` to standard output and returns 0, or says on standard
// error why it could not and returns 1.
int printToStandardOutput(std::string_view text);

// --edit refused without a terminal to type at: a word and the usage line on
// standard error; returns the usage error's status.
int refuseEditWithoutTerminal(Platform platform = kThisPlatform);

}  // namespace tav
