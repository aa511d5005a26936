// The whole dialogue on the real screen model: scripted keys answer every
// prompt, the door files go to the in-memory file system, and the closing pause
// runs on a fake clock. Each prompt's screen is checked while it waits.
#include "dialogue/ConfigDialogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/RuntimeError.h"
#include "console/FakeStandardOutput.h"
#include "console/LineInput.h"
#include "console/Pause.h"
#include "console/ProgramText.h"
#include "console/ScriptedKeys.h"
#include "console/TextScreen.h"
#include "dialogue/DoorFileWriter.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::FakeStandardOutput;
using test::kEnter;
using test::ScriptedKeys;

constexpr std::uint8_t kPageAttribute = 0x1E;  // yellow on blue
constexpr std::uint8_t kDefaultAttribute = 0x07;

using FieldOf = const Text& (*)(const DoorSettings&);

// One step of a page: a prompt with what is typed and what is stored, or a
// hint (no field).
struct PageStep {
    int row;
    Text text;
    int typingColumn;  // where the typed text starts; 0 for a hint
    Text typed;
    Text stored;
    FieldOf field;
};

bool isHint(const PageStep& step) {
    return step.field == nullptr;
}

const std::vector<PageStep> kPage1 = {
    {5, "File name #1 ", 34, "games.zip", "GAMES.ZIP",
     [](const DoorSettings& s) -> const Text& { return s.files[0].name; }},
    {6, "File description ", 38, "Fun games", "Fun games",
     [](const DoorSettings& s) -> const Text& { return s.files[0].description; }},
    {8, "(Do not include the filename! ex. C:\\FILES\\FREE )", 0, "", "", nullptr},
    {7, "File #1 path ", 34, "c:\\files", "C:\\FILES",
     [](const DoorSettings& s) -> const Text& { return s.files[0].directory; }},
    {9, "File name #2 ", 34, "docs.zip", "DOCS.ZIP",
     [](const DoorSettings& s) -> const Text& { return s.files[1].name; }},
    {10, "File description ", 38, "The docs", "The docs",
     [](const DoorSettings& s) -> const Text& { return s.files[1].description; }},
    {11, "File #2 path ", 34, "d:\\docs", "D:\\DOCS",
     [](const DoorSettings& s) -> const Text& { return s.files[1].directory; }},
    {12, "File name #3", 33, "tools.zip", "TOOLS.ZIP",
     [](const DoorSettings& s) -> const Text& { return s.files[2].name; }},
    {13, "File description ", 38, "Handy tools", "Handy tools",
     [](const DoorSettings& s) -> const Text& { return s.files[2].description; }},
    {14, "File #3 path ", 34, "e:\\tools", "E:\\TOOLS",
     [](const DoorSettings& s) -> const Text& { return s.files[2].directory; }},
    {16, "(Enter NO CHANGE if you do not want to change sec. level)", 0, "", "", nullptr},
    {15, "Upgrade to what security level ", 52, "no change", "NO CHANGE",
     [](const DoorSettings& s) -> const Text& { return s.securityLevel; }},
    {17, "Com Port for DSZ ", 38, "Com1", "Com1",
     [](const DoorSettings& s) -> const Text& { return s.dszComPort; }},
    {18, "Path to USERINFO.DAT ", 42, "c:\\bbs", "C:\\BBS",
     [](const DoorSettings& s) -> const Text& { return s.userInfoDir; }},
    {20, "(Include filename)", 0, "", "", nullptr},
    {19, "Path to Activity log ", 42, "c:\\bbs\\activity.log", "C:\\BBS\\ACTIVITY.LOG",
     [](const DoorSettings& s) -> const Text& { return s.activityLogPath; }},
};

const std::vector<PageStep> kPage2 = {
    {5, "Path to DOOR.SYS ", 24, "c:\\door", "C:\\DOOR",
     [](const DoorSettings& s) -> const Text& { return s.doorSysDir; }},
    {6, "Name of BBS ", 19, "the Kel bbs", "the Kel bbs",
     [](const DoorSettings& s) -> const Text& { return s.bbsName; }},
    {7, "SysOp's First name ", 26, "jo", "jo",
     [](const DoorSettings& s) -> const Text& { return s.sysopFirstName; }},
    {8, "SysOp's Last name ", 25, "smith", "smith",
     [](const DoorSettings& s) -> const Text& { return s.sysopLastName; }},
};

constexpr int kPage1Column = 19;
constexpr int kPage2Column = 5;

const std::string kDataFile =
    "GAMES.ZIP\r\nDOCS.ZIP\r\nTOOLS.ZIP\r\nFun games\r\nThe docs\r\nHandy tools\r\n"
    "C:\\FILES\\GAMES.ZIP\r\nD:\\DOCS\\DOCS.ZIP\r\nE:\\TOOLS\\TOOLS.ZIP\r\nNO CHANGE\r\nCom1\r\n"
    "C:\\BBS\\USERINFO.DAT\r\nC:\\BBS\\ACTIVITY.LOG\r\n";
const std::string kConfigFile = "C:\\DOOR\\DOOR.SYS\r\nthe Kel bbs\r\njo\r\nsmith\r\n";

// A row of the screen as 80 characters.
using Rows = std::vector<std::string>;

Rows blankScreen() {
    return Rows(TextScreen::kHeight, std::string(TextScreen::kWidth, ' '));
}

void place(Rows& rows, int row, int column, const std::string& text) {
    rows[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1),
                                                    text.size(), text);
}

Rows screenRows(const TextScreen& screen) {
    Rows rows = blankScreen();
    for (int r = 1; r <= TextScreen::kHeight; ++r) {
        for (int c = 1; c <= TextScreen::kWidth; ++c) {
            rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] =
                static_cast<char>(screen.cell(r, c).ch);
        }
    }
    return rows;
}

// Every cell of the screen has the attribute; the first that has not, if any.
std::string firstCellNotIn(const TextScreen& screen, std::uint8_t attribute) {
    for (int r = 1; r <= TextScreen::kHeight; ++r) {
        for (int c = 1; c <= TextScreen::kWidth; ++c) {
            if (screen.cell(r, c).attr != attribute) {
                return "row " + std::to_string(r) + " column " + std::to_string(c);
            }
        }
    }
    return "";
}

// What the page shows while its step `current` (a prompt) waits: the title,
// every earlier step with its answer, and the current prompt with "? ".
Rows expectedWhileWaiting(const std::vector<PageStep>& page, int column, std::size_t current) {
    Rows rows = blankScreen();
    place(rows, 2, 33, "TAV Configuration");
    for (std::size_t i = 0; i < current; ++i) {
        const PageStep& step = page[i];
        if (isHint(step)) {
            place(rows, step.row, kPage1Column, step.text);
        } else {
            place(rows, step.row, column, step.text + "? " + step.typed);
        }
    }
    place(rows, page[current].row, column, page[current].text + "? ");
    return rows;
}

// The closing pause's clock: one tick per wait, no key. The first look at the
// clock is the moment the pause begins.
class FakeClock : public PauseHost {
public:
    std::function<void()> onPauseStart;
    std::uint64_t waits = 0;
    int pausesStarted = 0;

    std::uint64_t ticks() override {
        if (!started_) {
            started_ = true;
            ++pausesStarted;
            if (onPauseStart) onPauseStart();
        }
        return waits;
    }
    std::uint64_t keyDowns() override { return 0; }
    void waitForTickOrKey() override {
        if (++waits > 100000) throw std::runtime_error("pause never ended");
    }

private:
    bool started_ = false;
};

// Records the attribute of every clear of the whole screen, in order, and runs
// a look at each.
class ClearRecorder : public ScreenPresenter {
public:
    std::vector<std::uint8_t> clears;
    std::function<void()> onClear;
    void present(TextScreen& screen) override {
        if (screen.clearedSinceDamage()) {
            clears.push_back(screen.cell(1, 1).attr);  // nothing written since the clear
            if (onClear) onClear();
        }
        screen.clearDamage();
    }
};

std::string doorFile(const FakeFileHost& host, const std::string& name) {
    return host.has(name) ? host.bytesOf(name) : "(absent)";
}

class ConfigDialogueRun : public ::testing::Test {
protected:
    ConfigDialogueRun() { screen_.setPresenter(&clears_); }

    void scriptPage(const std::vector<PageStep>& page, int column,
                    const std::function<void()>& alsoCheck) {
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (isHint(page[i])) continue;
            keys_.look([this, &page, column, i, alsoCheck] {
                const PageStep& step = page[i];
                SCOPED_TRACE("waiting at \"" + step.text + "\"");
                const Rows expected = expectedWhileWaiting(page, column, i);
                const Rows shown = screenRows(screen_);
                for (std::size_t r = 0; r < expected.size(); ++r) {
                    EXPECT_EQ(shown[r], expected[r]) << "row " << r + 1;
                }
                EXPECT_EQ(screen_.cursorRow(), step.row);
                EXPECT_EQ(screen_.cursorColumn(), step.typingColumn);
                EXPECT_EQ(column + static_cast<int>(step.text.size()) + 2, step.typingColumn);
                EXPECT_EQ(firstCellNotIn(screen_, kPageAttribute), "");
                EXPECT_EQ(screen_.attribute(), kPageAttribute);
                // Each answer is in the record as soon as it is given.
                for (std::size_t j = 0; j < page.size(); ++j) {
                    if (isHint(page[j])) continue;
                    EXPECT_EQ(page[j].field(dialogue_.settings()), j < i ? page[j].stored : Text())
                        << "field of \"" << page[j].text << "\"";
                }
                alsoCheck();
                ++promptsSeen_;
            });
            keys_.typed(page[i].typed).typed({kEnter});
        }
    }

    TextScreen screen_;
    ClearRecorder clears_;
    ScriptedKeys keys_;
    FakeStandardOutput out_;
    ProgramText text_{screen_, out_};
    LineInput input_{screen_, keys_, text_};
    FakeFileHost host_;
    SeqFile files_{host_};
    DoorFileWriter writer_{files_};
    FakeClock clock_;
    ConfigDialogue dialogue_{screen_, input_, writer_, clock_};
    int promptsSeen_ = 0;
};

TEST_F(ConfigDialogueRun, AsksBothPagesWritesBothFilesAndEndsWithTheClosingScreen) {
    scriptPage(kPage1, kPage1Column, [this] {
        EXPECT_FALSE(host_.has("TAV.DAT")) << "a door file touched during page 1";
        EXPECT_FALSE(host_.has("TAV.CFG")) << "a door file touched during page 1";
    });
    scriptPage(kPage2, kPage2Column, [this] {
        ASSERT_TRUE(host_.has("TAV.DAT")) << "TAV.DAT not written before page 2";
        EXPECT_EQ(host_.bytesOf("TAV.DAT"), kDataFile);
        EXPECT_EQ(host_.openHandles(), 0u);
        EXPECT_FALSE(host_.has("TAV.CFG")) << "TAV.CFG written before page 2 was answered";
    });
    clock_.onPauseStart = [this] {
        SCOPED_TRACE("when the pause begins");
        Rows expected = blankScreen();
        place(expected, 12, 26, "Thanks for using TAV config!");
        place(expected, 13, 29, "From the Kel System");
        EXPECT_EQ(screenRows(screen_), expected);
        EXPECT_EQ(firstCellNotIn(screen_, kPageAttribute), "")
            << "the closing screen keeps yellow on blue";
        EXPECT_EQ(screen_.foreground(), 7);
        EXPECT_EQ(screen_.background(), 0);
        ASSERT_TRUE(host_.has("TAV.CFG"));
        EXPECT_EQ(host_.bytesOf("TAV.CFG"), kConfigFile);
    };

    // What the door files hold at each clear of the screen: nothing of page 2
    // is drawn before TAV.DAT is complete.
    std::vector<std::pair<std::string, std::string>> filesAtClears;
    clears_.onClear = [&] {
        filesAtClears.emplace_back(doorFile(host_, "TAV.DAT"), doorFile(host_, "TAV.CFG"));
    };

    dialogue_.run();

    const std::pair<std::string, std::string> none{"(absent)", "(absent)"};
    const std::pair<std::string, std::string> data{kDataFile, "(absent)"};
    const std::pair<std::string, std::string> both{kDataFile, kConfigFile};
    EXPECT_EQ(filesAtClears, (std::vector{none, none, data, both, both}));
    EXPECT_EQ(promptsSeen_, 17);
    EXPECT_TRUE(out_.written().empty());

    SCOPED_TRACE("after the run");
    EXPECT_EQ(clock_.pausesStarted, 1);
    EXPECT_EQ(clock_.waits, pauseTicks(3)) << "a pause of 3 seconds";
    EXPECT_EQ(screenRows(screen_), blankScreen());
    EXPECT_EQ(firstCellNotIn(screen_, kDefaultAttribute), "");
    EXPECT_EQ(screen_.cursorRow(), 1);
    EXPECT_EQ(screen_.cursorColumn(), 1);
    // Blank at start, the two pages and the closing screen yellow on blue, the
    // last clear grey on black.
    EXPECT_EQ(clears_.clears,
              (std::vector<std::uint8_t>{kDefaultAttribute, kPageAttribute, kPageAttribute,
                                         kPageAttribute, kDefaultAttribute}));
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), kDataFile);
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), kConfigFile);
    EXPECT_EQ(host_.openHandles(), 0u);
    EXPECT_EQ(files_.openCount(), 0u);
}

TEST_F(ConfigDialogueRun, StoresEachAnswerInItsFieldUpperCasedWhereTheTablesSaySo) {
    scriptPage(kPage1, kPage1Column, [] {});
    scriptPage(kPage2, kPage2Column, [] {});
    dialogue_.run();
    for (const auto* page : {&kPage1, &kPage2}) {
        for (const PageStep& step : *page) {
            if (isHint(step)) continue;
            SCOPED_TRACE(step.text);
            EXPECT_EQ(step.field(dialogue_.settings()), step.stored);
        }
    }
}

// A stop on page 2 leaves this run's data file and the old configuration file.
TEST_F(ConfigDialogueRun, StopOnPage2LeavesTheNewDataFileAndTheOldConfigFile) {
    host_.put("TAV.CFG", "OLD\r\n");
    scriptPage(kPage1, kPage1Column, [] {});
    keys_.typed(kPage2[0].typed);
    EXPECT_THROW(dialogue_.run(), test::ScriptEnded);  // no Enter comes
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), kDataFile);
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), "OLD\r\n");
    EXPECT_EQ(dialogue_.settings().doorSysDir, "");
}

TEST_F(ConfigDialogueRun, EnterAloneStoresEmptyAnswersAndWritesTheEmptyLayout) {
    for (int i = 0; i < 17; ++i) keys_.typed({kEnter});
    dialogue_.run();
    EXPECT_EQ(host_.bytesOf("TAV.DAT").size(), 42u);
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), "\\DOOR.SYS\r\n\r\n\r\n\r\n");
    EXPECT_EQ(keys_.keysRead(), 17);
}

// The page is never redrawn: a refused line's extra rows and an answer that
// wraps stay where they are, and later prompts and hints are drawn over them.
struct ScreenEdgeCase {
    const char* title;
    std::vector<Text> lines;                        // typed, each followed by Enter
    int waitingRow;                                 // the prompt that waits after them
    std::vector<std::pair<int, std::string>> rows;  // rows as shown then
    FieldOf field;
    Text stored;
};

std::string padded(const std::string& left, int column, const std::string& right) {
    std::string row = left;
    row.resize(static_cast<std::size_t>(column - 1), ' ');
    return row + right;
}

const std::string kIndent(18, ' ');

const ScreenEdgeCase kScreenEdgeCases[] = {
    {"a refused line asks again below its message, not at the prompt's row",
     {"a,b", "x", "d"},
     7,
     {{5, kIndent + "File name #1 ? a,b"},
      {6, kIndent + "File description ? d"},
      {7, padded("Redo from start", 19, "File #1 path ? ")},
      {8, padded("File name #1 ? x", 19, "(Do not include the filename! ex. C:\\FILES\\FREE )")}},
     [](const DoorSettings& s) -> const Text& { return s.files[0].name; },
     "X"},
    {"an answer wrapping from row 7 writes over the hint, which is not drawn again",
     {"n", "d", std::string(80, 'p')},
     9,
     {{7, kIndent + "File #1 path ? " + std::string(47, 'p')},
      {8, std::string(33, 'p') +
              std::string("(Do not include the filename! ex. C:\\FILES\\FREE )").substr(15)},
      {9, kIndent + "File name #2 ? "}},
     [](const DoorSettings& s) -> const Text& { return s.files[0].directory; },
     std::string(80, 'P')},
};

TEST_F(ConfigDialogueRun, RefusedAndWrappingAnswersAreNotRedrawn) {
    for (const auto& c : kScreenEdgeCases) {
        SCOPED_TRACE(c.title);
        TextScreen screen;
        ScriptedKeys keys;
        ProgramText programText{screen, out_};
        LineInput input{screen, keys, programText};
        FakeFileHost host;
        SeqFile files{host};
        DoorFileWriter writer{files};
        ConfigDialogue dialogue{screen, input, writer, clock_};
        for (const Text& line : c.lines) keys.typed(line).typed({kEnter});
        bool looked = false;
        keys.look([&] {
            looked = true;
            const Rows shown = screenRows(screen);
            for (const auto& [row, text] : c.rows) {
                EXPECT_EQ(shown[static_cast<std::size_t>(row - 1)],
                          padded(text, TextScreen::kWidth + 1, ""))
                    << "row " << row;
            }
            EXPECT_EQ(screen.cursorRow(), c.waitingRow);
            EXPECT_EQ(c.field(dialogue.settings()), c.stored);
        });
        EXPECT_THROW(dialogue.run(), test::ScriptEnded);
        EXPECT_TRUE(looked);
    }
}

}  // namespace
}  // namespace tav
