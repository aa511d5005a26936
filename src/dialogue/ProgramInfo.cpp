#include "dialogue/ProgramInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace tav {

namespace {

constexpr std::string_view kVersion = "tavconfig 1.0.0\n";
constexpr std::string_view kUsage = "usage: tavconfig [-h | --help | --version]\n";
constexpr std::string_view kHelp =
    "usage: tavconfig [-h | --help | --version]\n"
    "\n"
    "Run it in the TAV door's directory. It asks for the door's settings on two\n"
    "pages and writes them into TAV.DAT (13 lines) and TAV.CFG (4 lines) in the\n"
    "current directory, replacing both files. Answers may also be piped on\n"
    "standard input, one per line.\n"
    "\n"
    "Exit status: 0 done, 1 after an error report, 130 after Ctrl-C,\n"
    "128+n when ended by signal n, 2 for a wrong argument.\n";
constexpr std::string_view kEndOfOptions = "--";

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

}  // namespace

// `--` ends the options; the program takes no operand after it.
std::optional<int> handleArguments(int argc, char** argv) {
    std::vector<std::string_view> options;
    int next = 1;
    for (; next < argc && argv[next] != kEndOfOptions; ++next) options.emplace_back(argv[next]);
    const bool operands = next + 1 < argc;
    if (options.empty() && !operands) return std::nullopt;
    if (options.size() == 1 && !operands) {
        if (options[0] == "--help" || options[0] == "-h") return answer(kHelp);
        if (options[0] == "--version") return answer(kVersion);
    }
    put(stderr, kUsage);
    return 2;
}

}  // namespace tav
