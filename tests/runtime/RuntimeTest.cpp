/*
 * Drives a run from start-up through report, prompt and closing steps, with the real screen model
 * and fakes for the host, the keys and standard output. A test sets up a OneRun, may register end
 * actions, and ends the run through the runtime or through runGuarded. The host, the keys and
 * CursorWatch write to one shared log, so the order of steps can be compared across them. Text for
 * a console is looked for in the screen's rows, text for redirected output in the bytes written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "console/FakeStandardOutput.h"
#include "console/ScreenText.h"
#include "console/TextScreen.h"
#include "runtime/FakeRunHost.h"
#include "runtime/Runtime.h"

namespace tav {
namespace {

using test::CallLog;
using test::FakeRunHost;
using test::FakeStandardOutput;
using test::QueuedKeys;
using test::rowOf;

constexpr char kHitAnyKey[] = "Hit any key to return to system";

// Notes when the display's cursor is shown again (the screen given back) and
// when the return prompt first appears on it.
class CursorWatch : public ScreenPresenter {
public:
    explicit CursorWatch(CallLog& log) : log_(log) {}
    void present(TextScreen& screen) override {
        // Only the change from hidden to shown is logged; presenting a visible cursor again adds
        // nothing.
        if (screen.cursorVisible() && !wasVisible_) log_.push_back("cursor shown");
        wasVisible_ = screen.cursorVisible();
        // The whole row must equal the prompt while the cursor is still on it, so a prompt half
        // written does not count.
        if (!promptSeen_ && rowOf(screen, screen.cursorRow()) == kHitAnyKey) {
            promptSeen_ = true;
            log_.push_back("prompt shown");
        }
        screen.clearDamage();
    }

private:
    CallLog& log_;
    // Starts as true so that a first picture with a visible cursor is not taken for the screen
    // being given back.
    bool wasVisible_ = true;
    bool promptSeen_ = false;
};

// One run with fakes around the real screen model.
struct OneRun {
    explicit OneRun(bool stdoutIsConsole = true, bool stdinIsConsole = true)
        : out(stdoutIsConsole) {
        // These must be set before startUp, which takes the cursor position and the kind of
        // handles from the host. Starting at row 10 is what puts a report on row 11 and the prompt
        // on row 13 in the tests below.
        host.stdinIsConsole = stdinIsConsole;
        host.startCursor = {10, 1};
        screen.setPresenter(&watch);
    }

    std::string row(int r) const { return rowOf(screen, r); }
    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    // The log from the first entry that is `from` on.
    CallLog logFrom(const std::string& from) const {
        // Gives an empty log when the entry is missing, so a comparison with the expected steps
        // fails plainly.
        return CallLog(std::find(log.begin(), log.end(), from), log.end());
    }
    // Calls startUp itself, so a test using this must not start the run first. End actions may be
    // registered before it.
    int reportAfterStart(std::uint16_t code, Site site = {0x1234, 0x00AB}) {
        runtime.startUp();
        return runtime.reportError(RuntimeError(code, site));
    }

    // The order of the members matters: the log comes before the fakes that keep a reference to
    // it, and the runtime comes last because it is built from the screen, the text, the keys and
    // the host.
    CallLog log;
    TextScreen screen;
    CursorWatch watch{log};
    FakeRunHost host{log};
    FakeStandardOutput out;
    QueuedKeys keys{log};
    ProgramText text{screen, out};
    Runtime runtime{screen, text, keys, host};
};

const std::string kDiskNotReadyLine = "Disk not ready in module DAVAVEDA at address 1234:00AB";

// --- start-up ------------------------------------------------------------

TEST(StartUp, PreparesTheConsoleInOrderAndTakesOverTheCursorWithoutDrawing) {
    OneRun run;
    run.host.startCursor = {12, 40};
    run.runtime.startUp();

    EXPECT_EQ(run.log, CallLog{"installDiskFailureHandling"});
    EXPECT_FALSE(run.screen.used());
    EXPECT_TRUE(run.runtime.consoleKnown());
    EXPECT_TRUE(run.runtime.inputIsConsole());
    EXPECT_TRUE(run.runtime.outputIsConsole());
    // The first write lands where the display's cursor was at start.
    run.screen.writeChar('x');
    EXPECT_EQ(run.screen.cell(12, 40).ch, 'x');
}

TEST(StartUp, ConsoleIsTakenFromEachStandardHandle) {
    OneRun run(false, true);
    run.runtime.startUp();
    EXPECT_FALSE(run.runtime.outputIsConsole());
    EXPECT_TRUE(run.runtime.inputIsConsole());
}

// A failure before start-up has looked at the console: the plain report is
// followed by the prompt even with both handles redirected, and only what
// start-up did is undone.
TEST(StartUp, AFailureBeforeTheConsoleIsKnownGivesThePromptRegardless) {
    OneRun run(false, false);
    run.keys.typedLater = {Key::character('q')};

    // The body throws without calling startUp, so the runtime has to write its report while it
    // knows nothing of the console.
    const int status =
        runGuarded(run.runtime, [&] { throw RuntimeError(err::kOutOfMemoryAtStart, {}); });

    EXPECT_EQ(status, exitStatus::kAfterError);
    EXPECT_EQ(run.out.written(), std::string("\r\nOut of memory\r\n\r\n") + kHitAnyKey + "\r\n");
    EXPECT_TRUE(run.logged("readKey"));
    // Start-up never installed the disk failure handling, so there is nothing to remove, and
    // releasing the console is the last step.
    EXPECT_FALSE(run.logged("removeDiskFailureHandling"));
    EXPECT_EQ(run.log.back(), "releaseConsole");
}

// Memory running out during start-up is error 7, located, like anywhere else.
TEST(StartUp, NoMemoryDuringStartUpGivesOutOfMemory) {
    OneRun run(false, true);

    const int status = runGuarded(run.runtime, [&] {
        run.runtime.startUp();
        throw std::bad_alloc();
    });

    EXPECT_EQ(status, exitStatus::kAfterError);
    EXPECT_EQ(run.runtime.recordedError(), err::kOutOfMemory);
    // Finding the text at position 0 is a test for a prefix. The address after it is left open,
    // since bad_alloc brings no site from the test.
    EXPECT_EQ(run.out.written().rfind("\r\nOut of memory in module DAVAVEDA at address ", 0), 0u);
    EXPECT_FALSE(run.logged("readKey"));  // standard output is redirected
    EXPECT_EQ(run.log.back(), "removeDiskFailureHandling");
}

// --- the report, console and redirected ----------------------------------

TEST(Report, RedirectedOutputGetsTheExactBytesAndTheScreenNothing) {
    OneRun run(false, true);
    run.host.startCursor = {3, 7};
    const int status = run.reportAfterStart(err::kDiskNotReady);

    EXPECT_EQ(status, exitStatus::kAfterError);
    EXPECT_EQ(run.out.written(), "\r\n" + kDiskNotReadyLine + "\r\n");
    EXPECT_FALSE(run.screen.used());
    EXPECT_EQ(run.runtime.recordedError(), err::kDiskNotReady);
}

TEST(Report, ConsoleOutputGoesThroughTheScreenThenThePromptWaitsForAKey) {
    OneRun run;  // cursor at row 10, column 1
    run.keys.typedLater = {Key::character('x')};
    const int status = run.reportAfterStart(err::kDiskNotReady);

    EXPECT_EQ(status, exitStatus::kAfterError);
    EXPECT_EQ(run.out.written(), "");
    // The report begins with a line break, so row 10 stays blank and the message lands on row 11.
    // A further break leaves row 12 blank, the prompt takes row 13, and the cursor ends on row 14.
    EXPECT_EQ(run.row(10), "");
    EXPECT_EQ(run.row(11), kDiskNotReadyLine);
    EXPECT_EQ(run.row(12), "");
    EXPECT_EQ(run.row(13), kHitAnyKey);
    EXPECT_EQ(run.screen.cursorRow(), 14);
    EXPECT_EQ(run.screen.cursorColumn(), 1);
    EXPECT_EQ(run.keys.taken, std::vector<Key>{Key::character('x')});
}

TEST(Report, UnprintableErrorForANumberWithoutText) {
    OneRun run(false, false);
    run.reportAfterStart(1, {0x0001, 0x0203});
    EXPECT_EQ(run.out.written(),
              "\r\nUnprintable error in module DAVAVEDA at address 0001:0203\r\n");
}

// The bottom row of the scroll area stays the bottom row; the key-label row
// is not touched.
TEST(Report, ReportAtTheBottomScrollsTheScrollArea) {
    OneRun run(true, false);
    run.host.startCursor = {24, 1};
    run.runtime.startUp();
    run.screen.locate(TextScreen::kHeight, 1);
    run.screen.writeText("label row");
    run.screen.locate(24, 1);
    run.screen.writeText("last answer");

    run.runtime.reportError(RuntimeError(err::kDiskNotReady, {0x1234, 0x00AB}));

    // The report's two line breaks each scroll the area by one row: "last answer" moves from 24 to
    // 23 and then to 22, and the message moves from 24 to 23. The cursor stays on row 24.
    EXPECT_EQ(run.row(22), "last answer");
    EXPECT_EQ(run.row(23), kDiskNotReadyLine);
    EXPECT_EQ(run.row(24), "");
    EXPECT_EQ(run.row(25), "label row");
    EXPECT_EQ(run.screen.cursorRow(), 24);
}

// No colour is set: each character takes the colours its cell already has,
// and the dialogue's current colours are as they were afterwards.
TEST(Report, ConsoleOutputKeepsTheColorsOfTheCells) {
    struct ColorCase {
        int cellForeground, cellBackground;
        std::uint8_t cellAttribute;
    };
    // The attribute holds the foreground in the low four bits and the background in the next
    // three; a foreground of 16 or more sets the top bit. So 30 on 9 gives 14, background 1 and
    // 0x80, together 0x9E.
    const ColorCase cases[] = {{14, 1, 0x1E}, {30, 9, 0x9E}, {7, 0, 0x07}};
    for (const ColorCase& c : cases) {
        OneRun run(true, false);
        run.runtime.startUp();
        run.screen.setColors(c.cellForeground, c.cellBackground);
        run.screen.clearScreen();
        // Current colours that differ from those of the cells, so that a report written in them
        // would show up in the attributes.
        run.screen.setColors(2, 12);

        run.runtime.reportError(RuntimeError(err::kDiskFull, {}));

        // "Disk full" is nine characters long, and after the screen is cleared the report's
        // leading line break puts it on row 2.
        for (int column = 1; column <= 9; ++column) {
            EXPECT_EQ(run.screen.cell(2, column).attr, c.cellAttribute) << "column " << column;
        }
        EXPECT_EQ(run.screen.foreground(), 2);
        EXPECT_EQ(run.screen.background(), 12);
    }
}

// --- the wait -------------------------------------------------------------

TEST(ReturnPrompt, ShownOnlyWhenBothStandardHandlesAreTheConsole) {
    struct Case {
        bool stdoutConsole, stdinConsole, prompt;
    };
    const Case cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        OneRun run(c.stdoutConsole, c.stdinConsole);
        run.reportAfterStart(err::kDiskFull);
        // The prompt goes to the screen or to standard output depending on the handle, so both
        // places are searched.
        const bool shown =
            run.out.written().find(kHitAnyKey) != std::string::npos || run.row(13) == kHitAnyKey;
        EXPECT_EQ(shown, c.prompt) << c.stdoutConsole << c.stdinConsole;
        EXPECT_EQ(run.logged("readKey"), c.prompt) << c.stdoutConsole << c.stdinConsole;
    }
}

TEST(ReturnPrompt, DiscardsTypeAheadAfterThePromptAndTakesOneWholeKey) {
    OneRun run;
    // The typed-ahead keys must be dropped, not taken as the answer. Of the later keys F1 ends the
    // wait, and 'x' must stay in the queue because the wait reads a single key.
    run.keys.typedAhead = {Key::character('a'), Key::control(13)};
    run.keys.typedLater = {Key::function(1), Key::character('x')};
    run.reportAfterStart(err::kDiskFull);

    const CallLog wait = run.logFrom("prompt shown");
    // Discarding has to come after the prompt is shown and before the read; otherwise a key typed
    // before the prompt could end the wait unseen.
    EXPECT_EQ(CallLog(wait.begin(), wait.begin() + 3),
              (CallLog{"prompt shown", "discardTypeAhead", "readKey"}));
    EXPECT_EQ(run.keys.taken, std::vector<Key>{Key::function(1)});
    EXPECT_EQ(run.keys.typedLater, std::deque<Key>{Key::character('x')});
}

TEST(ReturnPrompt, EndOfInputEndsTheWait) {
    OneRun run;  // no key will ever come
    EXPECT_EQ(run.reportAfterStart(err::kDiskFull), exitStatus::kAfterError);
    EXPECT_EQ(run.screen.cursorRow(), 14);
    EXPECT_EQ(run.screen.cursorColumn(), 1);
}

// --- the end-of-run sequence ------------------------------------------------

TEST(FinishRun, NormalEndRunsEveryStepInOrderWithoutPrompt) {
    OneRun run;
    run.runtime.startUp();
    run.runtime.atEnd([&] { run.log.push_back("end action 1"); });
    run.runtime.atEnd([&] { run.log.push_back("end action 2"); });
    run.screen.locate(5, 20);
    run.screen.writeText("dialogue");
    // Kept from before the end, to show that giving the screen back changes neither the text nor
    // its colours.
    const std::uint8_t dialogueAttribute = run.screen.cell(5, 20).attr;

    EXPECT_EQ(run.runtime.endProgram(), exitStatus::kNormal);
    // The end actions run in the order they were registered, and the console is released before
    // the disk failure handling that start-up installed is removed.
    EXPECT_EQ(run.logFrom("end action 1"),
              (CallLog{"end action 1", "end action 2", "cursor shown", "releaseConsole",
                       "removeDiskFailureHandling"}));
    EXPECT_EQ(run.row(5), std::string(19, ' ') + "dialogue");
    EXPECT_EQ(run.screen.cell(5, 20).attr, dialogueAttribute);
    EXPECT_EQ(run.screen.cursorRow(), 5);
    // "dialogue" is eight characters from column 20, so the cursor is left at column 28.
    EXPECT_EQ(run.screen.cursorColumn(), 28);
    EXPECT_TRUE(run.runtime.ended());
}

TEST(FinishRun, AfterAnErrorTheEndActionsComeBeforeThePromptAndTheScreenAfter) {
    OneRun run;
    run.runtime.atEnd([&] { run.log.push_back("closeAll"); });
    run.reportAfterStart(err::kDiskFull);
    // Files are closed before the wait, so they are complete even if the user leaves the prompt
    // standing. The cursor comes back only after the key has been read.
    EXPECT_EQ(run.logFrom("closeAll"),
              (CallLog{"closeAll", "prompt shown", "discardTypeAhead", "readKey", "cursor shown",
                       "releaseConsole", "removeDiskFailureHandling"}));
}

TEST(FinishRun, RunsOnceLaterEndingsOnlyReturnTheStatus) {
    OneRun run(false, false);
    int actionRuns = 0;
    run.runtime.atEnd([&] { ++actionRuns; });
    EXPECT_EQ(run.reportAfterStart(err::kDiskFull), exitStatus::kAfterError);
    const std::string bytes = run.out.written();

    // Once the run has ended, a normal end, a break and a second error all return the first
    // status; none of them may write more bytes or run the action again.
    EXPECT_EQ(run.runtime.endProgram(), exitStatus::kAfterError);
    EXPECT_EQ(run.runtime.breakProgram(), exitStatus::kAfterError);
    EXPECT_EQ(run.runtime.reportError(RuntimeError(err::kDiskNotReady, {})),
              exitStatus::kAfterError);
    EXPECT_EQ(actionRuns, 1);
    EXPECT_EQ(run.out.written(), bytes);
}

// Channels as the sequential files keep them: closing releases a channel
// before a failure is raised, so each channel fails at most once.
struct Channels {
    std::vector<int> open;
    int failing = 0;
    std::vector<int> closed;

    // Closes from the front and can be called again after a failure. With channels 1, 2, 3 and 2
    // failing, the first call closes 1, drops 2 and raises; the second call finds just 3 and
    // closes it.
    void closeAll() {
        while (!open.empty()) {
            const int channel = open.front();
            open.erase(open.begin());
            if (channel == failing) {
                failing = 0;
                raise(err::kDiskFull);
            }
            closed.push_back(channel);
        }
    }
};

TEST(FinishRun, AFailingEndActionIsReportedAndTheSequenceBeginsAgain) {
    OneRun run(false, false);
    Channels channels{{1, 2, 3}, 2, {}};
    int laterActionRuns = 0;
    run.runtime.startUp();
    run.runtime.atEnd([&] { channels.closeAll(); });
    run.runtime.atEnd([&] { ++laterActionRuns; });

    // The first pass stops at channel 2, before the later action. After the report the second pass
    // closes channel 3 and reaches the later action, which is why that one runs once. The status
    // changes from normal to after an error.
    const int status = run.runtime.endProgram();

    EXPECT_EQ(status, exitStatus::kAfterError);
    EXPECT_EQ(channels.closed, (std::vector<int>{1, 3}));
    EXPECT_EQ(laterActionRuns, 1);
    EXPECT_EQ(run.runtime.recordedError(), err::kDiskFull);
    EXPECT_EQ(run.out.written().rfind("\r\nDisk full in module DAVAVEDA at address ", 0), 0u);
    // The failure came before the console was released, so beginning again must not release it
    // twice.
    EXPECT_EQ(std::count(run.log.begin(), run.log.end(), "releaseConsole"), 1);
}

// After a normal end the failure's report makes the prompt due.
TEST(FinishRun, AFailingEndActionAfterANormalEndBringsThePrompt) {
    OneRun run;
    Channels channels{{1}, 1, {}};
    run.runtime.startUp();
    run.runtime.atEnd([&] { channels.closeAll(); });
    // A normal end shows no prompt by itself; the wait here comes from the failure raised while
    // closing.
    run.runtime.endProgram();
    EXPECT_EQ(run.row(11).rfind("Disk full in module DAVAVEDA", 0), 0u);
    EXPECT_EQ(run.row(13), kHitAnyKey);
    EXPECT_TRUE(run.logged("readKey"));
}

TEST(FinishRun, AnEndActionThatAlwaysFailsCannotKeepTheRunFromEnding) {
    OneRun run(false, false);
    int laterActionRuns = 0;
    run.runtime.startUp();
    // Raises on each call, unlike Channels, which runs out of failures. Beginning again without a
    // limit would loop here, yet the action after it must still get its one turn.
    run.runtime.atEnd([] { raise(err::kDeviceIoError); });
    run.runtime.atEnd([&] { ++laterActionRuns; });

    EXPECT_EQ(run.runtime.endProgram(), exitStatus::kAfterError);
    EXPECT_EQ(laterActionRuns, 1);
    EXPECT_TRUE(run.runtime.ended());
    EXPECT_EQ(run.log.back(), "removeDiskFailureHandling");
}

// --- break ----------------------------------------------------------------

TEST(Break, StarBreakRightAfterTheTypedTextThenThePromptOnTheNextLine) {
    OneRun run;
    run.keys.typedAhead = {Key::character('z')};
    run.keys.typedLater = {Key::character('k')};
    run.runtime.startUp();
    run.screen.locate(7, 19);
    run.screen.writeText("File #1 path ? c:\\fi");

    EXPECT_EQ(run.runtime.breakProgram(), exitStatus::kAfterBreak);
    // The text starts at column 19, hence the 18 blanks. *Break* follows without a line break of
    // its own, and the prompt starts on the next row.
    EXPECT_EQ(run.row(7), std::string(18, ' ') + "File #1 path ? c:\\fi*Break*");
    EXPECT_EQ(run.row(8), kHitAnyKey);
    EXPECT_EQ(run.runtime.recordedError(), 0x800D);
    // 'z' was typed before the break and is discarded, so 'k' answers the prompt.
    EXPECT_EQ(run.keys.taken, std::vector<Key>{Key::character('k')});
    EXPECT_EQ(run.log.at(1), "discardTypeAhead");  // the first thing after start-up
}

TEST(Break, RedirectedOutputGetsStarBreakAlone) {
    OneRun run(false, true);
    run.runtime.startUp();
    EXPECT_EQ(run.runtime.breakProgram(), exitStatus::kAfterBreak);
    // Unlike an error report, the break text has no line break before or after it in redirected
    // output.
    EXPECT_EQ(run.out.written(), "*Break*");
    EXPECT_FALSE(run.logged("readKey"));
}

// --- how a run comes out, and the status ------------------------------------

TEST(RunGuarded, EachWayOutHasItsStatus) {
    struct Case {
        const char* name;
        std::function<void()> body;
        int status;
        std::string bytes;
    };
    // A stop signal gives 128 plus its number: 143 for 15 and 129 for 1. Running out of memory has
    // no site of its own here, so its address prints as 0000:0000.
    const Case cases[] = {
        {"return", [] {}, exitStatus::kNormal, ""},
        {"break", [] { throw BreakRequest{}; }, exitStatus::kAfterBreak, "*Break*"},
        {"error",
         [] {
             throw RuntimeError(err::kDiskFull, {0x0102, 0x0304});
         },
         exitStatus::kAfterError, "\r\nDisk full in module DAVAVEDA at address 0102:0304\r\n"},
        {"memory", [] { throw std::bad_alloc(); }, exitStatus::kAfterError,
         "\r\nOut of memory in module DAVAVEDA at address 0000:0000\r\n"},
        {"SIGTERM", [] { throw SignalStop{15}; }, 143, ""},
        {"SIGHUP", [] { throw SignalStop{1}; }, 129, ""},
    };
    for (const Case& c : cases) {
        OneRun run(false, false);
        int actionRuns = 0;
        // Registered before start-up, so that one count shows the end actions running once for
        // each way out.
        run.runtime.atEnd([&] { ++actionRuns; });
        const int status = runGuarded(run.runtime, [&] {
            run.runtime.startUp();
            c.body();
        });
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(run.out.written(), c.bytes) << c.name;
        EXPECT_EQ(actionRuns, 1) << c.name;
        EXPECT_EQ(run.log.back(), "removeDiskFailureHandling") << c.name;
    }
}

// --- stop signals -------------------------------------------------------------

TEST(SignalStop, EndsWithoutPromptButGivesEverythingBack) {
    OneRun run;
    run.runtime.startUp();
    run.runtime.atEnd([&] { run.log.push_back("closeAll"); });
    run.screen.writeText("typing");

    EXPECT_EQ(run.runtime.stopOnSignal(15), 143);
    // Both handles are the console here, yet no prompt or key read stands between closing and
    // giving the screen back.
    EXPECT_EQ(run.logFrom("closeAll"),
              (CallLog{"closeAll", "cursor shown", "releaseConsole", "removeDiskFailureHandling"}));
}

TEST(SignalStop, DuringTheWaitEndsTheWaitAndTheRestStillRuns) {
    OneRun run;
    run.keys.stopOnRead = 15;
    // readKey throws the stop in the middle of the prompt's wait. The signal's status replaces the
    // error's, and the steps after the wait still follow.
    EXPECT_EQ(run.reportAfterStart(err::kDiskFull), 143);
    EXPECT_EQ(run.logFrom("readKey"),
              (CallLog{"readKey", "cursor shown", "releaseConsole", "removeDiskFailureHandling"}));
}

TEST(SignalStop, DeadStandardOutputEndsTheRunWithoutSpinning) {
    OneRun run(false, true);
    run.out.failWith = 1;
    run.runtime.startUp();
    // The report itself cannot be written. Treating that as one more error to report would fail
    // the same way again, so the run ends with 129, the status of stop signal 1.
    EXPECT_EQ(run.runtime.reportError(RuntimeError(err::kDiskFull, {})), 129);
    EXPECT_EQ(run.log.back(), "removeDiskFailureHandling");
}

TEST(SignalStop, AFailingEndActionKeepsTheSignalStatusAndShowsNoPrompt) {
    OneRun run;
    Channels channels{{1}, 1, {}};
    run.runtime.startUp();
    run.runtime.atEnd([&] { channels.closeAll(); });
    // The failure while closing is still reported on the screen, but it must neither replace the
    // signal's status nor bring up the wait.
    EXPECT_EQ(run.runtime.stopOnSignal(1), 129);
    EXPECT_EQ(run.row(11).rfind("Disk full", 0), 0u);
    EXPECT_FALSE(run.logged("readKey"));
}

}  // namespace
}  // namespace tav
