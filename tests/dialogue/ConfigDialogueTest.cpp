// The whole dialogue on the real screen model: scripted keys answer every
// prompt, the door files go to the in-memory file system, and the closing pause
// runs on a fake clock. Each prompt is read off the screen model while it
// waits, the screen checked against a picture of the finished page, and the
// answer that picture shows is typed.
#include "dialogue/ConfigDialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/RuntimeError.h"
#include "console/FakeStandardOutput.h"
#include "console/LineInput.h"
#include "console/Pause.h"
#include "console/ProgramText.h"
#include "console/ScreenText.h"
#include "console/ScriptedKeys.h"
#include "console/TextScreen.h"
#include "dialogue/DialoguePages.h"
#include "dialogue/DoorFileWriter.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"
#include "support/DialogueFixture.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::FakeStandardOutput;
using test::kEnter;
using test::ScriptedKeys;

constexpr std::uint8_t kPageAttribute = 0x1E;  // yellow on blue
constexpr std::uint8_t kDefaultAttribute = 0x07;

using FieldOf = const Text& (*)(const DoorSettings&);

// Each page as the sysop sees it once every answer on it is typed: the rows
// that are not blank, exactly as shown. A row with "? " is a prompt, the text
// after it the answer typed there; a row without is the title or a hint. The
// test reads each prompt off the screen model and types what this picture
// shows after it. The pictures come from the dialogue fixture, with the
// answers of doc/answers.example.
using Picture = std::vector<std::pair<int, std::string>>;

const std::string kTitleRow = std::string(32, ' ') + "TAV Configuration";
const std::string kIndent1(18, ' ');  // page 1's column, for the cases below that type on it

const test::DialogueFixture& fixture() {
    return test::dialogueFixture();
}

// Each prompt's answer as typed and as stored, in the order asked.
struct Answer {
    Text typed;
    Text stored;
};

// A page of the fixture: its finished picture, its answers, and the door files
// written before it (absent while it is asked) and after it.
struct FixturePage {
    Picture shown;
    std::vector<Answer> answers;
    std::size_t firstPrompt = 0;  // the index of its first prompt among all
    std::string writes;           // the door file written once it is answered
};

std::vector<FixturePage> fixturePages() {
    std::vector<FixturePage> pages;
    const std::vector<std::string> stored = fixture().stored(fixture().answers);
    std::size_t prompt = 0;
    for (const test::FixturePage& page : fixture().pages) {
        FixturePage shown{{{2, kTitleRow}}, {}, prompt, page.writes};
        const std::string indent(static_cast<std::size_t>(page.column - 1), ' ');
        for (const test::FixtureStep& step : page.steps) {
            if (!step.isPrompt) {
                shown.shown.emplace_back(step.row, indent + step.text);
                continue;
            }
            shown.shown.emplace_back(step.row,
                                     indent + step.text + "? " + fixture().answers[prompt]);
            shown.answers.push_back({fixture().answers[prompt], stored[prompt]});
            ++prompt;
        }
        std::sort(shown.shown.begin(), shown.shown.end());
        pages.push_back(shown);
    }
    return pages;
}

const std::vector<FixturePage>& pagesShown() {
    static const std::vector<FixturePage> kShown = fixturePages();
    return kShown;
}

// The answer the program keeps for its n-th prompt, found through its page table.
const Text& storedAnswer(const DoorSettings& settings, std::size_t prompt) {
    return answerIn(settings, *dialoguePrompts().at(prompt).step);
}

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

bool isPrompt(const std::string& row) {
    return row.find("? ") != std::string::npos;
}

// The picture's rows as 80 characters each, blank where it shows nothing.
Rows rowsOf(const Picture& picture) {
    Rows rows = blankScreen();
    for (const auto& [row, text] : picture) place(rows, row, 1, text);
    return rows;
}

// What a page shows while the prompt in row `waiting` waits with the cursor
// at `column`: every row above as in the finished page, the prompt up to the
// cursor, the hint right below it if there is one (a hint is drawn before the
// prompt above it is asked), and nothing further down.
Rows whileWaiting(const Picture& page, int waiting, int column) {
    const Rows finished = rowsOf(page);
    Rows rows = blankScreen();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        const std::string& done = finished[r];
        if (row < waiting || (row == waiting + 1 && !isPrompt(done))) {
            rows[r] = done;
        } else if (row == waiting) {
            place(rows, row, 1, done.substr(0, static_cast<std::size_t>(column - 1)));
        }
    }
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

// The dialogue with everything around it: the real screen model and line
// input, scripted keys, the in-memory file system and the fake clock; over
// the program's page table or a test's own.
struct DialogueRig {
    explicit DialogueRig(std::span<const Page> pages = dialoguePages())
        : dialogue{screen, input, writer, clock, pages} {}

    TextScreen screen;
    ScriptedKeys keys;
    FakeStandardOutput out;
    ProgramText text{screen, out};
    LineInput input{screen, keys, text};
    FakeFileHost host;
    WholeFileHost whole{host, host};
    SeqFile files{whole};
    DoorFileWriter writer{files, whole};
    FakeClock clock;
    ConfigDialogue dialogue;
};

class ConfigDialogueRun : public ::testing::Test {
protected:
    ConfigDialogueRun() { rig_.screen.setPresenter(&clears_); }

    // Answers the fixture's first `count` pages in turn, each prompt as it
    // waits: the prompt is read off the screen at the cursor, and what the
    // page's picture shows after it is typed, with Enter. `alsoCheck` looks at
    // the run at each prompt, given the page's index; `then` comes at the
    // first wait after the pages.
    void answerPages(std::size_t count, std::function<void(std::size_t)> alsoCheck = {},
                     std::function<void()> then = {}) {
        count_ = count;
        alsoCheck_ = std::move(alsoCheck);
        then_ = std::move(then);
        rig_.keys.look([this] { answerWaitingPrompt(); });
    }

    void answerWaitingPrompt() {
        if (page_ == count_) {
            if (then_) then_();
            return;
        }
        const FixturePage& page = pagesShown()[page_];
        const int row = rig_.screen.cursorRow();
        const int column = rig_.screen.cursorColumn();
        const Rows finished = rowsOf(page.shown);
        const std::string& line = finished[static_cast<std::size_t>(row - 1)];
        SCOPED_TRACE("page " + std::to_string(page_ + 1) + " waiting at row " +
                     std::to_string(row) + ": " + line);
        ASSERT_TRUE(isPrompt(line)) << "no prompt of the page waits in this row";
        ASSERT_EQ(line.substr(static_cast<std::size_t>(column - 3), 2), "? ")
            << "the cursor is not right after the prompt's \"? \"";
        EXPECT_GT(row, lastRow_) << "the prompts come top to bottom";
        EXPECT_EQ(screenRows(rig_.screen), whileWaiting(page.shown, row, column));
        EXPECT_EQ(firstCellNotIn(rig_.screen, kPageAttribute), "");
        EXPECT_EQ(rig_.screen.attribute(), kPageAttribute);
        // Each answer is in the record as soon as it is given.
        for (std::size_t j = 0; j < page.answers.size(); ++j) {
            EXPECT_EQ(storedAnswer(rig_.dialogue.settings(), page.firstPrompt + j),
                      j < answered_ ? page.answers[j].stored : Text())
                << "answer " << j + 1 << " of the page";
        }
        if (alsoCheck_) alsoCheck_(page_);
        ++promptsSeen_;

        const std::size_t end = line.find_last_not_of(' ');
        rig_.keys
            .typed(line.substr(static_cast<std::size_t>(column - 1),
                               end + 1 - static_cast<std::size_t>(column - 1)))
            .typed({kEnter});
        lastRow_ = row;
        if (++answered_ == page.answers.size()) {
            ++page_;
            answered_ = 0;
            lastRow_ = 0;
        }
        rig_.keys.look([this] { answerWaitingPrompt(); });
    }

    // Every door file as the in-memory disk holds it, in the fixture's order.
    std::vector<std::string> doorFiles() const {
        std::vector<std::string> files;
        for (const auto& [name, lines] : fixture().layouts)
            files.push_back(doorFile(rig_.host, name));
        return files;
    }

    // The door files once the first `pages` pages of the example are answered.
    static std::vector<std::string> exampleFilesAfter(std::size_t pages) {
        std::vector<std::string> files;
        for (const auto& [name, lines] : fixture().layouts) {
            bool written = false;
            for (std::size_t p = 0; p < pages; ++p)
                written = written || pagesShown()[p].writes == name;
            files.push_back(written ? fixture().exampleFile(name) : "(absent)");
        }
        return files;
    }

    ClearRecorder clears_;  // outlives the screen that presents to it
    DialogueRig rig_;
    std::size_t promptsSeen_ = 0;

private:
    std::size_t count_ = 0;
    std::function<void(std::size_t)> alsoCheck_;
    std::function<void()> then_;
    std::size_t page_ = 0;
    std::size_t answered_ = 0;
    int lastRow_ = 0;
};

TEST_F(ConfigDialogueRun, AsksEveryPageWritesEachFileAfterItsPageAndEndsWithTheClosingScreen) {
    const std::size_t pages = pagesShown().size();
    answerPages(pages, [this](std::size_t page) {
        EXPECT_EQ(doorFiles(), exampleFilesAfter(page))
            << "a door file written before its page was answered, or not after it";
        EXPECT_EQ(rig_.host.openHandles(), 0u);
    });
    rig_.clock.onPauseStart = [this, pages] {
        SCOPED_TRACE("when the pause begins");
        Rows expected = blankScreen();
        place(expected, 12, 26, "Thanks for using TAV config!");
        place(expected, 13, 29, "From the Kel System");
        EXPECT_EQ(screenRows(rig_.screen), expected);
        EXPECT_EQ(firstCellNotIn(rig_.screen, kPageAttribute), "")
            << "the closing screen keeps yellow on blue";
        EXPECT_EQ(rig_.screen.foreground(), 7);
        EXPECT_EQ(rig_.screen.background(), 0);
        EXPECT_EQ(doorFiles(), exampleFilesAfter(pages));
    };

    // What the door files hold at each clear of the screen: nothing of a page
    // is drawn before the files of the pages before it are complete.
    std::vector<std::vector<std::string>> filesAtClears;
    clears_.onClear = [&] { filesAtClears.push_back(doorFiles()); };

    rig_.dialogue.run();

    // The first clear, each page's, the closing screen's and the last.
    std::vector<std::vector<std::string>> expectedAtClears{exampleFilesAfter(0)};
    for (std::size_t page = 0; page < pages; ++page)
        expectedAtClears.push_back(exampleFilesAfter(page));
    expectedAtClears.push_back(exampleFilesAfter(pages));
    expectedAtClears.push_back(exampleFilesAfter(pages));
    EXPECT_EQ(filesAtClears, expectedAtClears);
    EXPECT_EQ(promptsSeen_, fixture().prompts());
    EXPECT_TRUE(rig_.out.written().empty());

    SCOPED_TRACE("after the run");
    EXPECT_EQ(rig_.clock.pausesStarted, 1);
    // Drawn, the closing screen is held: 3 s of the 18.2 Hz timer, 55 ticks.
    EXPECT_EQ(rig_.clock.waits, 55u) << "a pause of 3 seconds";
    EXPECT_EQ(screenRows(rig_.screen), blankScreen());
    EXPECT_EQ(firstCellNotIn(rig_.screen, kDefaultAttribute), "");
    EXPECT_EQ(rig_.screen.cursorRow(), 1);
    EXPECT_EQ(rig_.screen.cursorColumn(), 1);
    // Blank at start, the pages and the closing screen yellow on blue, the
    // last clear grey on black.
    std::vector<std::uint8_t> attributes{kDefaultAttribute};
    attributes.insert(attributes.end(), pages + 1, kPageAttribute);
    attributes.push_back(kDefaultAttribute);
    EXPECT_EQ(clears_.clears, attributes);
    EXPECT_EQ(doorFiles(), exampleFilesAfter(pages));
    EXPECT_EQ(rig_.host.openHandles(), 0u);
    EXPECT_EQ(rig_.files.openCount(), 0u);
}

TEST_F(ConfigDialogueRun, WithNothingShownTheRunEndsWithoutTheClosingPause) {
    rig_.screen.setPresenter(nullptr);
    for (std::size_t i = 0; i < fixture().prompts(); ++i) rig_.keys.typed({kEnter});
    rig_.dialogue.run();
    EXPECT_EQ(rig_.clock.pausesStarted, 0);
    EXPECT_EQ(rig_.clock.waits, 0u);
    for (const auto& [name, lines] : fixture().layouts) {
        EXPECT_EQ(rig_.host.bytesOf(name), fixture().emptyFile(name)) << name;
    }
    EXPECT_EQ(screenRows(rig_.screen), blankScreen()) << "the last clear still comes";
}

TEST_F(ConfigDialogueRun, StoresEachAnswerInItsFieldUpperCasedWhereItIsANameOrPath) {
    answerPages(pagesShown().size());
    rig_.dialogue.run();
    for (const FixturePage& page : pagesShown()) {
        for (std::size_t j = 0; j < page.answers.size(); ++j) {
            SCOPED_TRACE(page.answers[j].typed);
            EXPECT_EQ(storedAnswer(rig_.dialogue.settings(), page.firstPrompt + j),
                      page.answers[j].stored);
        }
    }
}

// A stop on the last page leaves the door files of the pages before it as
// this run wrote them, and the old one of the last page.
TEST_F(ConfigDialogueRun, StopOnTheLastPageLeavesTheNewFilesBeforeItAndTheOldOneOfIt) {
    const std::size_t last = pagesShown().size() - 1;
    const std::string& lastFile = pagesShown()[last].writes;
    rig_.host.put(lastFile, "OLD\r\n");
    answerPages(last, {}, [this] { rig_.keys.typed("c:\\door"); });
    EXPECT_THROW(rig_.dialogue.run(), test::ScriptEnded);  // no Enter comes
    std::vector<std::string> expected = exampleFilesAfter(last);
    for (std::size_t f = 0; f < fixture().layouts.size(); ++f) {
        if (fixture().layouts[f].first == lastFile) expected[f] = "OLD\r\n";
    }
    EXPECT_EQ(doorFiles(), expected);
    EXPECT_EQ(storedAnswer(rig_.dialogue.settings(), pagesShown()[last].firstPrompt), "");
}

// Pre-typed from the door files' answers: each prompt shows the line that
// gives its answer back, the cursor at its end, and Enter alone keeps every
// answer, so the door files come out as those answers write them.
TEST_F(ConfigDialogueRun, PreTypedAnswersAreShownAndEnterKeepsEachOne) {
    const auto joined = [](const std::vector<Text>& lines) {
        std::string bytes;
        for (const Text& line : lines) bytes += line + "\r\n";
        return bytes;
    };
    DoorSettings current;
    current.files[0] = {"GAMES.ZIP", "Fun, games", "C:\\FILES"};
    current.files[1] = {"", " two blanks ", "\x82T\xe9"};
    current.files[2] = {"TOOLS.ZIP", "Jo's \"best\"", std::string(255, 'X')};
    current.securityLevel = "NO CHANGE";
    current.dszComPort = "Com1";
    current.bbsName = "\x01\x1a";
    current.sysopLastName = "Smith";
    rig_.dialogue.preTypeFrom(current);
    rig_.keys.look([this] {
        EXPECT_EQ(test::rowOf(rig_.screen, 5), std::string(18, ' ') + "File name #1 ? GAMES.ZIP");
        EXPECT_EQ(rig_.screen.cursorRow(), 5);
        EXPECT_EQ(rig_.screen.cursorColumn(), 34 + 9);
    });
    rig_.keys.typed({kEnter}).look([this] {
        EXPECT_EQ(test::rowOf(rig_.screen, 6).substr(18, 32), "File description ? \"Fun, games\"");
    });
    for (std::size_t i = 1; i < fixture().prompts(); ++i) rig_.keys.typed({kEnter});
    rig_.dialogue.run();
    for (const PromptOnPage& prompt : dialoguePrompts()) {
        SCOPED_TRACE(prompt.step->text);
        EXPECT_EQ(answerIn(rig_.dialogue.settings(), *prompt.step),
                  answerIn(current, *prompt.step));
    }
    EXPECT_EQ(rig_.host.bytesOf("TAV.DAT"), joined(dataFileLines(current)));
}

TEST_F(ConfigDialogueRun, EnterAloneStoresEmptyAnswersAndWritesTheEmptyLayout) {
    for (std::size_t i = 0; i < fixture().prompts(); ++i) rig_.keys.typed({kEnter});
    rig_.dialogue.run();
    for (const auto& [name, lines] : fixture().layouts) {
        EXPECT_EQ(rig_.host.bytesOf(name), fixture().emptyFile(name)) << name;
    }
    EXPECT_EQ(static_cast<std::size_t>(rig_.keys.keysRead()), fixture().prompts());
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

const ScreenEdgeCase kScreenEdgeCases[] = {
    {"a refused line asks again below its message, not at the prompt's row",
     {"a,b", "x", "d"},
     7,
     {{5, kIndent1 + "File name #1 ? a,b"},
      {6, kIndent1 + "File description ? d"},
      {7, padded("Redo from start", 19, "File #1 path ? ")},
      {8, padded("File name #1 ? x", 19, "(Do not include the filename! ex. C:\\FILES\\FREE )")}},
     [](const DoorSettings& s) -> const Text& { return s.files[0].name; },
     "X"},
    {"an answer wrapping from row 7 writes over the hint, which is not drawn again",
     {"n", "d", std::string(80, 'p')},
     9,
     {{7, kIndent1 + "File #1 path ? " + std::string(47, 'p')},
      {8, std::string(33, 'p') +
              std::string("(Do not include the filename! ex. C:\\FILES\\FREE )").substr(15)},
      {9, kIndent1 + "File name #2 ? "}},
     [](const DoorSettings& s) -> const Text& { return s.files[0].directory; },
     std::string(80, 'P')},
};

TEST_F(ConfigDialogueRun, RefusedAndWrappingAnswersAreNotRedrawn) {
    for (const auto& c : kScreenEdgeCases) {
        SCOPED_TRACE(c.title);
        DialogueRig rig;
        TextScreen& screen = rig.screen;
        ScriptedKeys& keys = rig.keys;
        ConfigDialogue& dialogue = rig.dialogue;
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

// A page table other than the program's: every page's prompts and hints in
// its own column, and after each page only the door file it names, if any.
TEST(ConfigDialoguePages, EachPageDrawsInItsOwnColumnAndWritesWhatItNames) {
    using Kind = PageStep::Kind;
    constexpr AnswerField kName = [](DoorSettings& s) -> Text& { return s.bbsName; };
    constexpr AnswerField kFirst = [](DoorSettings& s) -> Text& { return s.sysopFirstName; };
    constexpr AnswerField kLast = [](DoorSettings& s) -> Text& { return s.sysopLastName; };
    const PageStep first[] = {{Kind::Prompt, 4, "One ", kName, LetterCase::Upper}};
    const PageStep second[] = {{Kind::Hint, 9, "(second hint)"},
                               {Kind::Prompt, 8, "Two ", kFirst, LetterCase::AsTyped}};
    const PageStep third[] = {{Kind::Hint, 12, "(third hint)"},
                              {Kind::Prompt, 11, "Three ", kLast, LetterCase::Upper}};
    const Page pages[] = {
        {7, first, std::nullopt}, {3, second, DoorFile::Config}, {41, third, DoorFile::Data}};

    DialogueRig rig(pages);
    TextScreen& screen = rig.screen;
    ScriptedKeys& keys = rig.keys;
    const FakeFileHost& host = rig.host;
    ConfigDialogue& dialogue = rig.dialogue;

    // Each prompt's row and the row below it as the prompt waits, and which
    // door files exist then.
    std::vector<std::string> seen;
    const auto trimmed = [](const std::string& row) {
        return row.substr(0, row.find_last_not_of(' ') + 1);
    };
    const auto look = [&] {
        const Rows rows = screenRows(screen);
        const auto row = static_cast<std::size_t>(screen.cursorRow() - 1);
        seen.push_back(trimmed(rows[row]) + "|" + trimmed(rows[row + 1]) + "|" +
                       (host.has("TAV.DAT") ? "DAT" : "") + (host.has("TAV.CFG") ? "CFG" : ""));
    };
    keys.look(look).typed("a").typed({kEnter});
    keys.look(look).typed("b").typed({kEnter});
    keys.look(look).typed("c").typed({kEnter});
    dialogue.run();

    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  std::string(6, ' ') + "One ?||",
                  std::string(2, ' ') + "Two ?|" + std::string(2, ' ') + "(second hint)|",
                  std::string(40, ' ') + "Three ?|" + std::string(40, ' ') + "(third hint)|CFG",
              }));
    EXPECT_EQ(dialogue.settings().bbsName, "A");
    EXPECT_EQ(dialogue.settings().sysopFirstName, "b");
    EXPECT_EQ(dialogue.settings().sysopLastName, "C");
    EXPECT_TRUE(host.has("TAV.DAT"));
}

}  // namespace
}  // namespace tav
