// The program's run over fake hosts: what the entry does with the console
// before, around and after the dialogue, whichever way the run ends.
#include "dialogue/ProgramMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/FakeStandardOutput.h"
#include "console/ScriptedKeys.h"
#include "console/TextScreen.h"
#include "files/FakeFileHost.h"
#include "runtime/Runtime.h"
#include "support/DialogueFixture.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::FakeStandardOutput;
using test::kEnter;
using test::ScriptedKeys;

// A closing pause that ends at once.
class InstantClock : public PauseHost {
public:
    std::uint64_t ticks() override { return now_ += 1000; }
    std::uint64_t keyDowns() override { return 0; }
    void waitForTickOrKey() override {}

private:
    std::uint64_t now_ = 0;
};

class FakeConsole : public ConsoleHost {
public:
    explicit FakeConsole(bool stdoutIsConsole = true) : out(stdoutIsConsole) {}

    std::optional<int> stopAtTakeOver;
    std::optional<std::string> tooSmall;
    std::vector<std::string> log;
    std::string errors;  // what the run wrote to standard error
    ScriptedKeys keys;
    FakeStandardOutput out;
    InstantClock clock;
    TextScreen* attached = nullptr;

    std::optional<int> takeOver() override {
        log.push_back("takeOver");
        return stopAtTakeOver;
    }
    std::optional<std::string> sizeProblem() override { return tooSmall; }
    void attach(TextScreen& screen) override {
        log.push_back("attach");
        attached = &screen;
    }
    void detach() override {
        log.push_back("detach");
        attached = nullptr;
    }
    StandardOutput& standardOutput() override { return out; }
    void writeError(std::string_view line) override {
        log.push_back("writeError");
        errors += line;
    }
    KeySource& keyboard() override { return keys; }
    PauseHost& pauseHost() override { return clock; }
    KeySource& answerKeys() override { return keys; }

    void installDiskFailureHandling() override { log.push_back("installDiskFailureHandling"); }
    void removeDiskFailureHandling() override { log.push_back("removeDiskFailureHandling"); }
    CursorPosition cursorAtStart() override { return {}; }
    bool inputIsConsole() override { return true; }
    void releaseConsole() override { log.push_back("releaseConsole"); }
};

TEST(ProgramMain, AWholeRunTakesTheConsoleWritesBothFilesAndGivesTheConsoleBack) {
    FakeConsole console;
    FakeFileHost files;
    for (std::size_t answer = 0; answer < test::dialogueFixture().prompts(); ++answer) {
        console.keys.typed("x").typed({kEnter});
    }

    EXPECT_EQ(runDialogue(console, files, files), exitStatus::kNormal);
    EXPECT_EQ(console.log,
              (std::vector<std::string>{"takeOver", "attach", "installDiskFailureHandling",
                                        "releaseConsole", "removeDiskFailureHandling", "detach"}));
    EXPECT_TRUE(files.has("TAV.DAT"));
    EXPECT_TRUE(files.has("TAV.CFG"));
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(console.attached, nullptr);
}

TEST(ProgramMain, ATooSmallDisplayIsToldOnStandardErrorAndNothingIsDrawnOrWritten) {
    FakeConsole console;
    console.tooSmall = "tavconfig: too small\n";
    FakeFileHost files;

    ::testing::internal::CaptureStderr();
    const int status = runDialogue(console, files, files);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(console.errors, "tavconfig: too small\n");
    EXPECT_EQ(status, exitStatus::kAfterError);
    EXPECT_EQ(console.log, (std::vector<std::string>{"takeOver", "releaseConsole", "writeError"}));
    EXPECT_FALSE(files.has("TAV.DAT"));
    EXPECT_EQ(console.out.written(), "");
}

TEST(ProgramMain, AStopDuringTheTakeOverEndsWithItsStatusBeforeAnythingElse) {
    FakeConsole console;
    console.stopAtTakeOver = 15;
    FakeFileHost files;
    EXPECT_EQ(runDialogue(console, files, files), exitStatus::afterSignal(15));
    EXPECT_EQ(console.log, std::vector<std::string>{"takeOver"});
    EXPECT_FALSE(files.has("TAV.DAT"));
}

// A failure in the dialogue: the report, and every open file closed by the
// end of the run before the console is given back.
TEST(ProgramMain, AFailingDataFileIsReportedAndTheConsoleStillGivenBack) {
    FakeConsole console(false);  // the report lands in the bytes
    FakeFileHost files;
    // The fifth line of the data file fails: the new file beside it is gone at
    // the end, and no data file was made.
    files.refuse({test::HostCall::Write, HostFailure::DriveNotReady, 5});
    for (std::size_t answer = 0; answer < test::dialogueFixture().pages[0].prompts(); ++answer) {
        console.keys.typed("x").typed({kEnter});
    }

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runDialogue(console, files, files), exitStatus::kAfterError);
    EXPECT_NE(console.out.written().find("\r\nDisk not ready in module DAVAVEDA at address "),
              std::string::npos);
    // Which file failed goes to the console's standard error, as one line,
    // once the console is given back; nothing around it to the process's own.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(console.errors.starts_with("tavconfig: ")) << console.errors;
    EXPECT_NE(console.errors.find("TAV.DAT"), std::string::npos) << console.errors;
    EXPECT_EQ(console.errors.find('\n'), console.errors.size() - 1) << console.errors;
    const auto released = std::find(console.log.begin(), console.log.end(), "releaseConsole");
    EXPECT_LT(released, std::find(console.log.begin(), console.log.end(), "writeError"));
    EXPECT_EQ(console.log.back(), "detach");
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(files.hiddenFiles(), std::vector<std::string>{});
    EXPECT_FALSE(files.has("TAV.DAT"));
}

}  // namespace
}  // namespace tav
