/*
 * Checks, on strings held in memory, how a door file's bytes are cut into lines and how those
 * lines are turned back into the dialogue's answers. The two steps are tested apart: the second is
 * given ready-made lines, so a splitting error shows only in the first test. Lines are matched to
 * answers by position, the data file's list coming first and the configuration's second. Where a
 * line holds a directory joined to a file name, the name is taken off again, and a line that lacks
 * the exact ending is kept as it stands.
 */
#include "dialogue/CurrentSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using Lines = std::vector<Text>;

// Byte 26 ends the text before it is split, so "b" in front of it still counts as a last line
// without a line end. The literals are broken after \x1a because a hex escape would otherwise take
// in the "c" or "a" that follows as further digits.
TEST(DoorFileLines, SplitsAsTheDoorReads) {
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"both in one file", "a\nb\r\nc", {"a", "b", "c"}},
        {"a last line without a line end", "a\r\nb", {"a", "b"}},
        {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"an empty file has no line", "", {}},
        {"nothing from byte 26 on",
         "a\r\nb\x1a"
         "c\r\nd\r\n",
         {"a", "b"}},
        {"byte 26 first",
         "\x1a"
         "a\r\n",
         {}},
        {"a lone CR is part of its line", "a\rb\r\n", {"a\rb"}},
        {"only the CR before LF goes", "a\r\r\n", {"a\r"}},
        {"bytes above 127 and control bytes stay", "\x82\x01\t\xff\r\n", {"\x82\x01\t\xff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doorFileLines(c.bytes), c.lines);
    }
}

// The data file's 13 lines of a run, names and descriptions told apart.
Lines runData() {
    return {"GAMES.ZIP",
            "DOCS.ZIP",
            "TOOLS.ZIP",
            "Fun games",
            "Manuals",
            "Utilities",
            "C:\\FILES\\GAMES.ZIP",
            "C:\\DOCS\\DOCS.ZIP",
            "D:\\\\TOOLS.ZIP",
            "NO CHANGE",
            "Com1",
            "C:\\BBS\\USERINFO.DAT",
            "C:\\BBS\\ACTIVITY.LOG"};
}

TEST(SettingsFromDoorFiles, EachLineGivesItsAnswer) {
    const Lines data = runData();
    const DoorSettings s =
        settingsFromDoorFiles(data, {"C:\\BBS\\DOOR.SYS", "The Kel BBS", "Jo", "Smith"});
    EXPECT_EQ(s.files[0].name, "GAMES.ZIP");
    EXPECT_EQ(s.files[1].name, "DOCS.ZIP");
    EXPECT_EQ(s.files[2].name, "TOOLS.ZIP");
    EXPECT_EQ(s.files[0].description, "Fun games");
    EXPECT_EQ(s.files[1].description, "Manuals");
    EXPECT_EQ(s.files[2].description, "Utilities");
    EXPECT_EQ(s.files[0].directory, "C:\\FILES");
    EXPECT_EQ(s.files[1].directory, "C:\\DOCS");
    EXPECT_EQ(s.files[2].directory, "D:\\");  // typed with its trailing backslash
    EXPECT_EQ(s.securityLevel, "NO CHANGE");
    EXPECT_EQ(s.dszComPort, "Com1");
    EXPECT_EQ(s.userInfoDir, "C:\\BBS");
    EXPECT_EQ(s.activityLogPath, "C:\\BBS\\ACTIVITY.LOG");
    EXPECT_EQ(s.doorSysDir, "C:\\BBS");
    EXPECT_EQ(s.bbsName, "The Kel BBS");
    EXPECT_EQ(s.sysopFirstName, "Jo");
    EXPECT_EQ(s.sysopLastName, "Smith");
}

TEST(SettingsFromDoorFiles, AllAnswersEmptyGiveTheFilesOfEmptyAnswers) {
    const Lines data = {"", "", "", "", "", "", "\\", "\\", "\\", "", "", "\\USERINFO.DAT", ""};
    const DoorSettings s = settingsFromDoorFiles(data, {"\\DOOR.SYS", "", "", ""});
    EXPECT_EQ(s.files[0].directory, "");
    EXPECT_EQ(s.files[2].directory, "");
    EXPECT_EQ(s.userInfoDir, "");
    EXPECT_EQ(s.doorSysDir, "");
}

TEST(SettingsFromDoorFiles, HandEditedLinesAreTakenWhole) {
    const struct {
        const char* name;
        Lines data;
        Lines config;
        // A pointer to member lets each row name the field it checks, so one loop serves both
        // files' lines.
        Text DoorSettings::*field;
        std::size_t file;  // for the directory case
        Text expected;
    } cases[] = {
        {"line 12 without its suffix",
         {"", "", "", "", "", "", "", "", "", "", "", "C:\\BBS", ""},
         {},
         &DoorSettings::userInfoDir,
         0,
         "C:\\BBS"},
        {"line 12 with the suffix in lower case",
         {"", "", "", "", "", "", "", "", "", "", "", "c:\\bbs\\userinfo.dat", ""},
         {},
         &DoorSettings::userInfoDir,
         0,
         "c:\\bbs\\userinfo.dat"},
        {"only the last suffix goes",
         {"", "", "", "", "", "", "", "", "", "", "", "\\USERINFO.DAT\\USERINFO.DAT", ""},
         {},
         &DoorSettings::userInfoDir,
         0,
         "\\USERINFO.DAT"},
        {"DOOR.SYS line without its suffix",
         {},
         {"C:\\BBS\\DOOR"},
         &DoorSettings::doorSysDir,
         0,
         "C:\\BBS\\DOOR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DoorSettings s = settingsFromDoorFiles(c.data, c.config);
        EXPECT_EQ(s.*c.field, c.expected);
    }
}

// The ending is compared with this file's own name line, letter case included, and must have its
// backslash.
TEST(SettingsFromDoorFiles, ALine7To9NotEndingInItsNameIsTheDirectoryWhole) {
    Lines data = runData();
    data[0] = "GAMES.ZIP";
    data[6] = "C:\\FILES\\OTHER.ZIP";
    data[7] = "C:\\DOCS\\docs.zip";  // the name differs in letter case
    data[8] = "TOOLS.ZIP";           // no backslash before the name
    const DoorSettings s = settingsFromDoorFiles(data, {});
    EXPECT_EQ(s.files[0].directory, "C:\\FILES\\OTHER.ZIP");
    EXPECT_EQ(s.files[1].directory, "C:\\DOCS\\docs.zip");
    EXPECT_EQ(s.files[2].directory, "TOOLS.ZIP");
}

TEST(SettingsFromDoorFiles, MissingFilesAndLinesAreEmpty) {
    const Lines shortData = {"GAMES.ZIP", "DOCS.ZIP"};
    const DoorSettings s = settingsFromDoorFiles(shortData, {});
    EXPECT_EQ(s.files[0].name, "GAMES.ZIP");
    EXPECT_EQ(s.files[1].name, "DOCS.ZIP");
    EXPECT_EQ(s.files[2].name, "");
    EXPECT_EQ(s.files[0].directory, "");
    EXPECT_EQ(s.activityLogPath, "");
    EXPECT_EQ(s.doorSysDir, "");
    EXPECT_EQ(s.sysopLastName, "");
}

}  // namespace
}  // namespace tav
