// The command line and what it prints, for each platform the program is
// built for (the Windows build runs these too, under Wine).
#include "dialogue/ProgramInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

int statusOf(std::vector<std::string> arguments, Platform platform) {
    arguments.insert(arguments.begin(), "tavconfig");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto status = handleArguments(static_cast<int>(arguments.size()), argv.data(), platform);
    return status ? *status : -1;  // -1: the dialogue runs
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    int posix;  // the status, -1 when the dialogue runs
    int windows;
};

TEST(ProgramInfo, EachPlatformTakesItsOwnSpellings) {
    const std::vector<ArgumentCase> cases{
        {{}, -1, -1},
        {{"--"}, -1, -1},
        {{"--help"}, 0, 0},
        {{"-h"}, 0, 0},
        {{"--version"}, 0, 0},
        {{"/?"}, 2, 0},  // on Windows the system's own way to ask; elsewhere
                         // a path
        {{"/?", "--"}, 2, 0},
        {{"-?"}, 2, 2},
        {{"/h"}, 2, 2},
        {{"/?", "/?"}, 2, 2},
        {{"--", "/?"}, 2, 2},
    };
    for (const ArgumentCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        SCOPED_TRACE(shown);
        EXPECT_EQ(statusOf(c.arguments, Platform::Posix), c.posix);
        EXPECT_EQ(statusOf(c.arguments, Platform::Windows), c.windows);
    }
}

TEST(ProgramInfo, TheHelpSpeaksThePlatformsLanguage) {
    const std::string posix = helpText(Platform::Posix);
    const std::string windows = helpText(Platform::Windows);
    EXPECT_EQ(posix.rfind("usage: tavconfig [-h | --help | --version]\n", 0), 0u) << posix;
    EXPECT_EQ(windows.rfind("usage: tavconfig [/? | -h | --help | --version]\n", 0), 0u) << windows;
    EXPECT_NE(posix.find("signal"), std::string::npos) << posix;
    for (const char* unixOnly : {"signal", "128+n"}) {
        EXPECT_EQ(windows.find(unixOnly), std::string::npos) << unixOnly << " in\n" << windows;
    }
    for (const char* windowsOnly : {"/?", "Ctrl-Break", "console window"}) {
        EXPECT_NE(windows.find(windowsOnly), std::string::npos) << windowsOnly << " not in\n"
                                                                << windows;
        EXPECT_EQ(posix.find(windowsOnly), std::string::npos) << windowsOnly << " in\n" << posix;
    }
    for (const std::string& text : {posix, windows}) {
        EXPECT_NE(text.find("TAV.DAT (13 lines) and TAV.CFG (4 lines)"), std::string::npos);
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST(ProgramInfo, TheVersionNamesTheLicence) {
    const std::string version = versionText();
    EXPECT_EQ(version.rfind("tavconfig 1.", 0), 0u) << version;
    EXPECT_NE(version.find("Copyright (c) 2026 the tavconfig authors"), std::string::npos)
        << version;
    EXPECT_NE(version.find("MIT License"), std::string::npos) << version;
}

}  // namespace
}  // namespace tav
