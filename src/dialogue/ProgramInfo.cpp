#include "dialogue/ProgramInfo.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/DialoguePages.h"
#include "dialogue/DoorFileWriter.h"

namespace tav {

namespace {

// On which platforms a row of the tables below holds.
enum class On : std::uint8_t { Both, Posix, Windows };

constexpr bool holds(On on, Platform platform) {
    return on == On::Both || (on == On::Posix) == (platform == Platform::Posix);
}

// The help, line by line; {data} and {config} stand for each door file's name
// and how many lines it has, taken from its layout, {pages} for how many
// pages the page table has and {log} for the activity log's line in an
// answers file (its prompt's place among the prompts). A line that differs
// between the platforms has a row for each. The first line of a platform is
// its usage line.
struct HelpLine {
    On on;
    std::string_view text;
};

constexpr std::array kHelp{
    HelpLine{On::Posix,
             "usage: tavconfig [-e | --edit | --answers | --show | -h | --help | --version]"},
    HelpLine{On::Windows,
             "usage: tavconfig [-e | --edit | --answers | --show | /? | -h | --help | --version]"},
    HelpLine{On::Both, ""},
    HelpLine{On::Both,
             "Run it in the TAV door's directory. It asks for the door's settings on {pages}"},
    HelpLine{On::Both, "pages and writes them into {data} and {config} in the"},
    HelpLine{On::Both, "current directory, replacing both files. Answers may also be piped on"},
    HelpLine{On::Both, "standard input, one per line: CP437 bytes, or UTF-8 or UTF-16 text that"},
    HelpLine{On::Both, "begins with a byte-order mark."},
    HelpLine{On::Both, ""},
    HelpLine{On::Both, "  -e, --edit  the same pages, each answer pre-typed with the value the"},
    HelpLine{On::Both, "              door files hold now: Enter keeps it, Esc clears it"},
    HelpLine{On::Both, "  --answers   print the current values as an answers file"},
    HelpLine{On::Both, "  --show      print the current settings, one per line"},
    HelpLine{On::Both, ""},
    HelpLine{On::Posix, "Change one setting from a script (line {log}, the activity log):"},
    HelpLine{On::Posix,
             "  tavconfig --answers > a && sed -i '{log}s/.*/D:\\\\LOGS\\\\TAV.LOG/' a && "
             "tavconfig < a"},
    HelpLine{On::Windows, "Change one setting from a script: tavconfig --answers > a.txt, change"},
    HelpLine{On::Windows, "its line, then tavconfig < a.txt"},
    HelpLine{On::Both, ""},
    HelpLine{On::Posix, "Exit status: 0 done, 1 after an error report, 130 after Ctrl-C,"},
    HelpLine{On::Posix, "128+n when ended by signal n, 2 for a wrong argument."},
    HelpLine{On::Windows, "Exit status: 0 done, 1 after an error report, 130 after Ctrl-C or"},
    HelpLine{On::Windows, "Ctrl-Break, 129 when the console window was closed or the user logged"},
    HelpLine{On::Windows, "off, 143 when Windows shut down, 2 for a wrong argument."},
};

struct Option {
    On on;
    std::string_view spelling;
    Command command;
};

constexpr std::array kOptions{
    Option{On::Both, "--help", Command::Help},
    Option{On::Both, "-h", Command::Help},
    Option{On::Windows, "/?", Command::Help},
    Option{On::Both, "--version", Command::Version},
    Option{On::Both, "--edit", Command::Edit},
    Option{On::Both, "-e", Command::Edit},
    Option{On::Both, "--answers", Command::Answers},
    Option{On::Both, "--show", Command::Show},
};

constexpr int kUsageError = 2;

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

// "TAV.DAT (13 lines)": the file's name and the lines its layout writes.
std::string namedWithLines(std::string_view name, DoorFile file) {
    return std::string(name) + " (" + std::to_string(doorFileLayout(file).size()) + " lines)";
}

void replaceAll(std::string& text, std::string_view placeholder, const std::string& by) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + by.size())) {
        text.replace(at, placeholder.size(), by);
    }
}

// A count as the help's sentences say it: in words while it is small.
std::string inWords(std::size_t count) {
    constexpr std::array<std::string_view, 10> kWords{"no",   "one", "two",   "three", "four",
                                                      "five", "six", "seven", "eight", "nine"};
    return count < kWords.size() ? std::string(kWords[count]) : std::to_string(count);
}

// The line of an answers file that holds the activity log: answers come one
// per prompt, in the order they are asked.
std::size_t activityLogLine() {
    const std::vector<PromptOnPage> prompts = dialoguePrompts();
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        if (prompts[i].step->field == &field::activityLogPath) return i + 1;
    }
    return 0;
}

std::string usageLine(Platform platform) {
    const std::string help = helpText(platform);
    return help.substr(0, help.find('\n') + 1);
}

Command commandFor(std::string_view spelling, Platform platform) {
    for (const Option& option : kOptions) {
        if (option.spelling == spelling && holds(option.on, platform)) return option.command;
    }
    return Command::Wrong;
}

}  // namespace

std::string helpText(Platform platform) {
    std::string text;
    for (const HelpLine& line : kHelp) {
        if (!holds(line.on, platform)) continue;
        text += line.text;
        text += '\n';
    }
    replaceAll(text, "{data}", namedWithLines(DoorFileWriter::kDataFileName, DoorFile::Data));
    replaceAll(text, "{config}", namedWithLines(DoorFileWriter::kConfigFileName, DoorFile::Config));
    replaceAll(text, "{pages}", inWords(dialoguePages().size()));
    replaceAll(text, "{log}", std::to_string(activityLogLine()));
    return text;
}

std::string versionText() {
    return std::string(kVersionText);
}

// `--` ends the options; the program takes no operand after it.
Command commandFrom(int argc, char** argv, Platform platform) {
    std::vector<std::string_view> options;
    int next = 1;
    for (; next < argc && argv[next] != kEndOfOptions; ++next) options.emplace_back(argv[next]);
    if (next + 1 < argc) return Command::Wrong;
    if (options.empty()) return Command::Dialogue;
    if (options.size() > 1) return Command::Wrong;
    return commandFor(options[0], platform);
}

// An answer that cannot be written is a failure, as with any tool: a script
// piping --version into a full disk must not take it for a success.
int printToStandardOutput(std::string_view text) {
    if (put(stdout, text)) return 0;
    const int error = errno;
    std::fprintf(stderr, "tavconfig: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
}

int answerAndEnd(Command command, Platform platform) {
    switch (command) {
        case Command::Help:
            return printToStandardOutput(helpText(platform));
        case Command::Version:
            return printToStandardOutput(versionText());
        default:
            put(stderr, usageLine(platform));
            return kUsageError;
    }
}

int refuseEditWithoutTerminal(Platform platform) {
    put(stderr, platform == Platform::Windows
                    ? "tavconfig: --edit needs the console on standard input; a script changes a\n"
                      "setting with --answers and tavconfig < file\n"
                    : "tavconfig: --edit needs the terminal on standard input; a script changes a\n"
                      "setting with --answers and tavconfig < file\n");
    put(stderr, usageLine(platform));
    return kUsageError;
}

}  // namespace tav
