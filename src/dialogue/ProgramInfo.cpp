#include "dialogue/ProgramInfo.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace tav {

namespace {

// On which platforms a row of the tables below holds.
enum class On : std::uint8_t { Both, Posix, Windows };

constexpr bool holds(On on, Platform platform) {
    return on == On::Both || (on == On::Posix) == (platform == Platform::Posix);
}

// The help, line by line; a line that differs between the platforms has a row
// for each. The first line of a platform is its usage line.
struct HelpLine {
    On on;
    std::string_view text;
};

constexpr std::array kHelp{
    HelpLine{On::Posix, "usage: tavconfig [-h | --help | --version]"},
    HelpLine{On::Windows, "usage: tavconfig [/? | -h | --help | --version]"},
    HelpLine{On::Both, ""},
    HelpLine{On::Both,
             "Run it in the TAV door's directory. It asks for the door's settings on two"},
    HelpLine{On::Both,
             "pages and writes them into TAV.DAT (13 lines) and TAV.CFG (4 lines) in the"},
    HelpLine{On::Both, "current directory, replacing both files. Answers may also be piped on"},
    HelpLine{On::Both, "standard input, one per line: CP437 bytes, or UTF-8 or UTF-16 text that"},
    HelpLine{On::Both, "begins with a byte-order mark."},
    HelpLine{On::Both, ""},
    HelpLine{On::Posix, "Exit status: 0 done, 1 after an error report, 130 after Ctrl-C,"},
    HelpLine{On::Posix, "128+n when ended by signal n, 2 for a wrong argument."},
    HelpLine{On::Windows, "Exit status: 0 done, 1 after an error report, 130 after Ctrl-C or"},
    HelpLine{On::Windows, "Ctrl-Break, 129 when the console window was closed or the user logged"},
    HelpLine{On::Windows, "off, 143 when Windows shut down, 2 for a wrong argument."},
};

enum class Answer : std::uint8_t { Help, Version };

struct Option {
    On on;
    std::string_view spelling;
    Answer answer;
};

constexpr std::array kOptions{
    Option{On::Both, "--help", Answer::Help},
    Option{On::Both, "-h", Answer::Help},
    Option{On::Windows, "/?", Answer::Help},
    Option{On::Both, "--version", Answer::Version},
};

constexpr std::string_view kEndOfOptions = "--";

constexpr std::string_view kVersionText =
    "tavconfig " TAV_VERSION
    "\n"
    "Copyright (c) 2026 the tavconfig authors\n"
    "This is free software under the MIT License: you may use, copy, modify and\n"
    "distribute it. There is NO WARRANTY, to the extent permitted by law.\n";

// Whether all of the text reached the stream's file, not only its buffer.
bool put(std::FILE* stream, std::string_view text) {
    const bool stored = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && stored;
}

// An answer that cannot be written is a failure, as with any tool: a script
// piping --version into a full disk must not take it for a success.
int answer(std::string_view text) {
    if (put(stdout, text)) return 0;
    const int error = errno;
    std::fprintf(stderr, "tavconfig: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
}

std::string usageLine(Platform platform) {
    const std::string help = helpText(platform);
    return help.substr(0, help.find('\n') + 1);
}

std::optional<Answer> answerFor(std::string_view spelling, Platform platform) {
    for (const Option& option : kOptions) {
        if (option.spelling == spelling && holds(option.on, platform)) return option.answer;
    }
    return std::nullopt;
}

}  // namespace

std::string helpText(Platform platform) {
    std::string text;
    for (const HelpLine& line : kHelp) {
        if (!holds(line.on, platform)) continue;
        text += line.text;
        text += '\n';
    }
    return text;
}

std::string versionText() {
    return std::string(kVersionText);
}

// `--` ends the options; the program takes no operand after it.
std::optional<int> handleArguments(int argc, char** argv, Platform platform) {
    std::vector<std::string_view> options;
    int next = 1;
    for (; next < argc && argv[next] != kEndOfOptions; ++next) options.emplace_back(argv[next]);
    const bool operands = next + 1 < argc;
    if (options.empty() && !operands) return std::nullopt;
    if (options.size() == 1 && !operands) {
        if (const auto chosen = answerFor(options[0], platform)) {
            return answer(*chosen == Answer::Help ? helpText(platform) : versionText());
        }
    }
    put(stderr, usageLine(platform));
    return 2;
}

}  // namespace tav
