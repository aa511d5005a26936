// The command line and what it prints, for each platform the program is
// built for (the Windows build runs these too, under Wine).
#include "dialogue/ProgramInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DialogueFixture.h"

namespace tav {
namespace {

// Builds the argument vector as a C main receives it: the program's name first, a null pointer
// last, and a count that takes in the name but not the null. The arguments come by value because
// commandFrom gets pointers to writable characters, and those point into this copy, which lives
// until the call has returned.
Command commandOf(std::vector<std::string> arguments, Platform platform) {
    // The name has to go in before the pointers are collected: an insertion moves the strings, and
    // pointers taken earlier would be left dangling.
    arguments.insert(arguments.begin(), "tavconfig");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return commandFrom(static_cast<int>(arguments.size()), argv.data(), platform);
}

// The arguments without the program's name, and the command expected from the same list on each
// platform.
struct ArgumentCase {
    std::vector<std::string> arguments;
    Command posix;
    Command windows;
};

TEST(ProgramInfo, EachPlatformTakesItsOwnSpellings) {
    using enum Command;
    // The rows fix these rules: no argument, or "--" alone, starts the dialogue; one option may
    // stand, and "--" may follow it; an option repeated, joined by another or placed after "--" is
    // wrong, as is a file name. Spelling is exact, so "-E", "--answer" and "--edits" are refused.
    const std::vector<ArgumentCase> cases{
        {{}, Dialogue, Dialogue},
        {{"--"}, Dialogue, Dialogue},
        {{"--help"}, Help, Help},
        {{"-h"}, Help, Help},
        {{"--version"}, Version, Version},
        // On Windows the system's own way to ask; elsewhere a path.
        {{"/?"}, Wrong, Help},
        {{"/?", "--"}, Wrong, Help},
        {{"-?"}, Wrong, Wrong},
        {{"/h"}, Wrong, Wrong},
        {{"/?", "/?"}, Wrong, Wrong},
        {{"--", "/?"}, Wrong, Wrong},
        {{"--edit"}, Edit, Edit},
        {{"-e"}, Edit, Edit},
        {{"-e", "--"}, Edit, Edit},
        {{"--answers"}, Answers, Answers},
        {{"--show"}, Show, Show},
        {{"--show", "--answers"}, Wrong, Wrong},
        {{"-e", "-e"}, Wrong, Wrong},
        {{"--edit", "TAV.DAT"}, Wrong, Wrong},
        {{"--", "--edit"}, Wrong, Wrong},
        {{"-E"}, Wrong, Wrong},
        {{"--answer"}, Wrong, Wrong},
        {{"--edits"}, Wrong, Wrong},
    };
    for (const ArgumentCase& c : cases) {
        std::string shown;
        // The brackets show where each argument ends: {"-e", "--"} is traced as [-e][--].
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        SCOPED_TRACE(shown);
        EXPECT_EQ(commandOf(c.arguments, Platform::Posix), c.posix);
        EXPECT_EQ(commandOf(c.arguments, Platform::Windows), c.windows);
    }
}

TEST(ProgramInfo, TheHelpSpeaksThePlatformsLanguage) {
    const std::string posix = helpText(Platform::Posix);
    const std::string windows = helpText(Platform::Windows);
    // Searching backwards from position 0 can match at the very start and nowhere else, so a
    // result of 0 means the text begins with this usage line.
    EXPECT_EQ(posix.rfind("usage: tavconfig [-e | --edit | --answers | --show | -h | --help | "
                          "--version]\n",
                          0),
              0u)
        << posix;
    EXPECT_EQ(windows.rfind("usage: tavconfig [-e | --edit | --answers | --show | /? | -h | "
                            "--help | --version]\n",
                            0),
              0u)
        << windows;
    EXPECT_NE(posix.find("signal"), std::string::npos) << posix;
    // Signals and the exit status built from their number belong to the POSIX text, so neither may
    // slip into the Windows one.
    for (const char* unixOnly : {"signal", "128+n"}) {
        EXPECT_EQ(windows.find(unixOnly), std::string::npos) << unixOnly << " in\n" << windows;
    }
    for (const char* windowsOnly : {"/?", "Ctrl-Break", "console window"}) {
        EXPECT_NE(windows.find(windowsOnly), std::string::npos) << windowsOnly << " not in\n"
                                                                << windows;
        EXPECT_EQ(posix.find(windowsOnly), std::string::npos) << windowsOnly << " in\n" << posix;
    }
    // Each door file with as many lines as the fixture's layout gives it.
    const test::DialogueFixture& fixture = test::dialogueFixture();
    // The counts are taken from the fixture, so a help text with fixed numbers fails here once the
    // layout gains or loses a line.
    const std::string doorFiles = "TAV.DAT (" + std::to_string(fixture.linesIn("TAV.DAT")) +
                                  " lines) and TAV.CFG (" +
                                  std::to_string(fixture.linesIn("TAV.CFG")) + " lines)";
    for (const std::string& text : {posix, windows}) {
        EXPECT_NE(text.find(doorFiles), std::string::npos) << doorFiles << " not in\n" << text;
        for (const char* option : {"-e, --edit", "--answers", "--show"}) {
            EXPECT_NE(text.find(option), std::string::npos) << option << " not in\n" << text;
        }
        EXPECT_EQ(text.back(), '\n');
    }
}

// What the help counts comes from the dialogue itself: the number of pages,
// and the line of an answers file (one answer per prompt, in the order they
// are asked) that the script example changes, the activity log's.
TEST(ProgramInfo, TheHelpCountsThePagesAndNamesTheActivityLogsLine) {
    const test::DialogueFixture& fixture = test::dialogueFixture();
    // The index is the number of pages, so "no" stands for zero and the list reaches five.
    const std::vector<std::string> spelled{"no", "one", "two", "three", "four", "five"};
    // Must stop the test, since the page count is used as an index into the words further down.
    ASSERT_LT(fixture.pages.size(), spelled.size());
    const std::vector<test::FixtureStep> prompts = fixture.promptsInOrder();
    // Lines are counted from 1, which leaves 0 free to mean that the prompt was not found.
    std::size_t logLine = 0;
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        if (prompts[i].text == "Path to Activity log ") logLine = i + 1;
    }
    ASSERT_NE(logLine, 0u) << "no activity log prompt in the fixture";
    const std::string line = std::to_string(logLine);
    for (const Platform platform : {Platform::Posix, Platform::Windows}) {
        const std::string help = helpText(platform);
        // The line break is part of what is looked for: with three pages the help must hold
        // "settings on three", and "pages" must start the next line.
        const std::string pages = "settings on " + spelled[fixture.pages.size()] + "\npages ";
        EXPECT_NE(help.find(pages), std::string::npos) << pages << " not in\n" << help;
        EXPECT_EQ(help.find('{'), std::string::npos) << "a placeholder left in\n" << help;
    }
    const std::string posix = helpText(Platform::Posix);
    for (const std::string& part :
         {"(line " + line + ", the activity log):", "sed -i '" + line + "s/.*/"}) {
        EXPECT_NE(posix.find(part), std::string::npos) << part << " not in\n" << posix;
    }
}

TEST(ProgramInfo, TheVersionNamesTheLicence) {
    const std::string version = versionText();
    // The text must start with the name and major version 1; what follows the dot is left open, so
    // a new minor version passes.
    EXPECT_EQ(version.rfind("tavconfig 1.", 0), 0u) << version;
    EXPECT_NE(version.find("Copyright (c) 2026 the tavconfig authors"), std::string::npos)
        << version;
    EXPECT_NE(version.find("MIT License"), std::string::npos) << version;
}

}  // namespace
}  // namespace tav
