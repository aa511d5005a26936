#include "dialogue/ProgramInfo.h"

#include <cstdio>
#include <string_view>

namespace tav {

namespace {

constexpr std::string_view kVersion = "tavconfig 1.0.0\n";
constexpr std::string_view kUsage = "usage: tavconfig [--help | --version]\n";
constexpr std::string_view kHelp =
    "usage: tavconfig [--help | --version]\n"
    "\n"
    "Run it in the TAV door's directory. It asks for the door's settings on two\n"
    "pages and writes them into TAV.DAT (13 lines) and TAV.CFG (4 lines) in the\n"
    "current directory, replacing both files. Answers may also be piped on\n"
    "standard input, one per line.\n"
    "\n"
    "Exit status: 0 done, 1 after an error report, 130 after Ctrl-C,\n"
    "128+n when ended by signal n, 2 for a wrong argument.\n";

void put(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

std::optional<int> handleArguments(int argc, char** argv) {
    if (argc <= 1) return std::nullopt;
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
        put(stdout, kHelp);
        return 0;
    }
    if (argc == 2 && argument == "--version") {
        put(stdout, kVersion);
        return 0;
    }
    put(stderr, kUsage);
    return 2;
}

}  // namespace tav
