/*
 * Checks the two ways stored settings are turned into text: as an answers file with one line per
 * prompt, and as labelled lines for a person to read. The first group starts from a filled
 * DoorSettings and looks at the quoting and at the flag telling whether a line gives its value
 * back. The second feeds door file bytes through a reader backed by a map, so no disk is touched,
 * and follows them through readCurrentDoorFiles into the labelled lines. Expected lists are filled
 * up from the prompt table, so prompts added at its end need no change here.
 */
#include "dialogue/SettingsCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogue/DialoguePages.h"
#include "dialogue/DoorFileWriter.h"

namespace tav {
namespace {

using Lines = std::vector<Text>;

// The values cover the quoting cases: a comma, a leading blank, a trailing blank, double quotes
// inside the text, an empty answer, and bytes outside printable ASCII.
DoorSettings someSettings() {
    DoorSettings s;
    s.files[0] = {"GAMES.ZIP", "Fun, games", "C:\\FILES"};
    s.files[1] = {"DOCS.ZIP", " Manuals", "C:\\DOCS "};
    s.files[2] = {"TOOLS.ZIP", "Jo's \"best\" tools", ""};
    s.securityLevel = "NO CHANGE";
    s.dszComPort = "Com1";
    s.userInfoDir = "C:\\BBS";
    s.activityLogPath = "C:\\BBS\\ACTIVITY.LOG";
    s.doorSysDir = "C:\\BBS";
    s.bbsName = "Caf\x82 \x01";
    s.sysopFirstName = "Jo";
    s.sysopLastName = "Smith";
    return s;
}

Lines linesOf(const std::vector<AnswerLine>& answers) {
    Lines lines;
    for (const AnswerLine& answer : answers) lines.push_back(answer.line);
    return lines;
}

// The lines given, then one for each further prompt: `each(label)` of it.
Lines padded(Lines lines, const std::function<Text(std::string_view label)>& each) {
    // Filling starts at the index after the last given line, so the given lines must belong to the
    // first prompts, in order. A list that already covers the prompts comes back unchanged.
    const std::vector<PromptOnPage> prompts = dialoguePrompts();
    for (std::size_t i = lines.size(); i < prompts.size(); ++i) {
        std::string_view label = prompts[i].step->text;
        // Prompts may end in a blank before the answer; it is dropped so that the label meets its
        // colon directly, as in "Path to Activity log: ".
        if (label.ends_with(' ')) label.remove_suffix(1);
        lines.push_back(each(label));
    }
    return lines;
}
Text noAnswer(std::string_view) {
    return {};
}
Text emptySetting(std::string_view label) {
    return Text(label) + ": ";
}

TEST(AnswerLines, OneLinePerPromptInPromptOrderQuotedWhereNeeded) {
    const std::vector<AnswerLine> answers = answerLines(someSettings());
    // A comma or a blank at either end brings quotes. Double quotes further inside do not, so the
    // description of TOOLS.ZIP stays bare, and so does the BBS name with its control byte.
    EXPECT_EQ(
        linesOf(answers),
        padded(Lines{"GAMES.ZIP", "\"Fun, games\"", "C:\\FILES", "DOCS.ZIP", "\" Manuals\"",
                     "\"C:\\DOCS \"", "TOOLS.ZIP", "Jo's \"best\" tools", "", "NO CHANGE", "Com1",
                     "C:\\BBS", "C:\\BBS\\ACTIVITY.LOG", "C:\\BBS", "Caf\x82 \x01", "Jo", "Smith"},
               noAnswer));
    for (const AnswerLine& answer : answers) EXPECT_TRUE(answer.exact) << answer.line;
}

TEST(AnswerLines, SaysWhichLinesCannotGiveTheirValueBack) {
    DoorSettings s = someSettings();
    s.files[0].name = "games.zip";          // upper-cased when stored again
    s.files[0].description = "Fun games";   // as typed: lower case is fine
    s.files[1].description = "\"Quoted\"";  // a double quote first
    s.bbsName = "Tab\there";                // Tab types blanks
    const std::vector<AnswerLine> answers = answerLines(s);
    std::vector<bool> exact;
    for (const AnswerLine& answer : answers) exact.push_back(answer.exact);
    std::vector<bool> expected(dialoguePrompts().size(), true);
    // Three prompts per file put the second file's description at index 3 + 1 = 4; nine file
    // answers and five more settings put the BBS name at 14.
    expected[0] = false;
    expected[4] = false;
    expected[14] = false;
    EXPECT_EQ(exact, expected);
    EXPECT_EQ(answers[0].line, "games.zip");
    // What cannot be typed back is left out of the line: here both double quotes, below the Tab.
    EXPECT_EQ(answers[4].line, "Quoted");
    EXPECT_EQ(answers[14].line, "Tabhere");
}

// The map is copied into the returned function, which can therefore outlive the argument. A name
// not in the map gives a default DoorFileBytes, which the tests below see reported as missing.
DoorFileReader readerOf(std::map<std::string, DoorFileBytes> files) {
    return [files](const char* name) {
        const auto found = files.find(name);
        return found == files.end() ? DoorFileBytes{} : found->second;
    };
}

DoorFileBytes read(std::string bytes) {
    return {DoorFileBytes::State::Read, std::move(bytes), {}};
}

TEST(SettingsForPerson, OneLinePerSettingWithItsLabel) {
    const auto current = readCurrentDoorFiles(readerOf({
        {"TAV.DAT", read("G.ZIP\r\n\r\n\r\nFun, games\r\n\r\n\r\nC:\\F\\G.ZIP\r\n\\\r\n\\\r\n"
                         "50\r\n2\r\nC:\\BBS\\USERINFO.DAT\r\nC:\\BBS\\ACTIVITY.LOG\r\n")},
        {"TAV.CFG", read("C:\\BBS\\DOOR.SYS\nThe Kel BBS\nJo\nSmith")},
    }));
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(
        settingsForPerson(*current),
        padded(
            Lines{"File name #1: G.ZIP", "File description: Fun, games", "File #1 path: C:\\F",
                  "File name #2: ", "File description: ", "File #2 path: ", "File name #3: ",
                  "File description: ", "File #3 path: ", "Upgrade to what security level: 50",
                  "Com Port for DSZ: 2", "Path to USERINFO.DAT: C:\\BBS",
                  "Path to Activity log: C:\\BBS\\ACTIVITY.LOG", "Path to DOOR.SYS: C:\\BBS",
                  "Name of BBS: The Kel BBS", "SysOp's First name: Jo", "SysOp's Last name: Smith"},
            emptySetting));
}

TEST(SettingsForPerson, AMissingFileIsNamedInsteadOfItsSettings) {
    const auto onlyData = readCurrentDoorFiles(readerOf({{"TAV.DAT", read("A\r\n")}}));
    ASSERT_TRUE(onlyData.has_value());
    const Lines lines = settingsForPerson(*onlyData);
    // One line for each answer TAV.DAT holds, and TAV.CFG named once.
    const auto inData = doorFileLayout(DoorFile::Data).size();
    ASSERT_EQ(lines.size(), inData + 1);
    EXPECT_EQ(lines.front(), "File name #1: A");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TAV.CFG: missing"), 1);
    EXPECT_EQ(lines.back(), "TAV.CFG: missing");

    const auto none = readCurrentDoorFiles(readerOf({}));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(settingsForPerson(*none), (Lines{"TAV.DAT: missing", "TAV.CFG: missing"}));
    // With neither file there, the settings stay empty and each prompt gets an empty line.
    EXPECT_EQ(linesOf(answerLines(none->settings)), padded({}, noAnswer));
}

TEST(ReadCurrentDoorFiles, AnUnreadableFileEndsItWithItsNameAndReason) {
    for (const char* name : {"TAV.DAT", "TAV.CFG"}) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        // The other file is merely missing, which does not end the reading: the pass for TAV.CFG
        // gets past an absent TAV.DAT.
        const auto current = readCurrentDoorFiles(
            readerOf({{name, {DoorFileBytes::State::Unreadable, {}, "Permission denied"}}}));
        EXPECT_FALSE(current.has_value());
        // Fetching the text also ends the capture, which must happen before the next pass starts
        // another.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("tavconfig: cannot read ") + name + ": Permission denied\n");
    }
}

}  // namespace
}  // namespace tav
