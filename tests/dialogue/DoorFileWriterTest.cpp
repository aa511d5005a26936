#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "dialogue/DialoguePages.h"
#include "dialogue/DoorFileWriter.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"
#include "support/DialogueFixture.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::HostCall;

const test::DialogueFixture& fixture() {
    return test::dialogueFixture();
}

// The settings that hold the stored answers, each put where the page table
// keeps its prompt's answer.
DoorSettings settingsOf(const std::vector<std::string>& stored) {
    DoorSettings settings;
    const std::vector<PromptOnPage> prompts = dialoguePrompts();
    for (std::size_t i = 0; i < prompts.size() && i < stored.size(); ++i) {
        answerIn(settings, *prompts[i].step) = stored[i];
    }
    return settings;
}

// The answers of doc/answers.example as the dialogue stores them.
std::vector<std::string> exampleAnswers() {
    return fixture().stored(fixture().answers);
}

DoorSettings exampleSettings() {
    return settingsOf(exampleAnswers());
}

class DoorFileWriterTest : public ::testing::Test {
protected:
    FakeFileHost host_;
    WholeFileHost whole_{host_, host_};
    SeqFile files_{whole_};
    DoorFileWriter writer_{files_, whole_};
};

TEST_F(DoorFileWriterTest, ExampleAnswersGiveTheDoorsLines) {
    writer_.write(DoorFile::Data, exampleSettings());
    writer_.write(DoorFile::Config, exampleSettings());
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), fixture().exampleFile("TAV.DAT"));
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), fixture().exampleFile("TAV.CFG"));
}

TEST_F(DoorFileWriterTest, AllAnswersEmpty) {
    writer_.writeDataFile({});
    writer_.writeConfigFile({});
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), fixture().emptyFile("TAV.DAT"));
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), fixture().emptyFile("TAV.CFG"));
}

struct ComposedCase {
    const char* title;
    Text directory;
    Text name;
    Text line7;
};

const ComposedCase kComposedCases[] = {
    {"a trailing backslash is doubled", "C:\\FILES\\", "A.ZIP", "C:\\FILES\\\\A.ZIP"},
    {"a directory with its file name names it twice", "C:\\FILES\\A.ZIP", "A.ZIP",
     "C:\\FILES\\A.ZIP\\A.ZIP"},
    {"255 and 255 bytes make one line of 511", Text(255, 'D'), Text(255, 'N'),
     Text(255, 'D') + "\\" + Text(255, 'N')},
};

TEST_F(DoorFileWriterTest, ComposedLinesArePlainConcatenations) {
    for (const auto& c : kComposedCases) {
        SCOPED_TRACE(c.title);
        DoorSettings settings;
        settings.files[0] = {c.name, "", c.directory};
        writer_.writeDataFile(settings);
        const std::string& bytes = host_.bytesOf("TAV.DAT");
        const std::string expectedStart = c.name + "\r\n\r\n\r\n\r\n\r\n\r\n" + c.line7 + "\r\n";
        EXPECT_EQ(bytes.substr(0, expectedStart.size()), expectedStart);
    }
}

TEST_F(DoorFileWriterTest, ExistingLongerFileKeepsOnlyTheNewLines) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "OLD LINE " + std::to_string(i) + "\r\n";
    host_.put("TAV.DAT", twenty);
    writer_.writeDataFile(exampleSettings());
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), fixture().exampleFile("TAV.DAT"));
}

// Each line opened, written and closed alone, into the one temporary file,
// which is flushed once and renamed over the door file.
TEST_F(DoorFileWriterTest, EachLineIsOpenedWrittenAndClosedAloneAndTheFileFlushedOnce) {
    writer_.writeDataFile(exampleSettings());
    EXPECT_EQ(host_.mostOpenAtOnce, 2u);  // the temporary file and the line's channel
    EXPECT_EQ(host_.calls(HostCall::CreateExclusive), 1);
    EXPECT_EQ(host_.calls(HostCall::Create), 0);
    const auto lines = static_cast<int>(fixture().linesIn("TAV.DAT"));
    EXPECT_EQ(host_.calls(HostCall::ReopenCreated), lines);
    EXPECT_EQ(host_.calls(HostCall::Truncate), 1);  // the one open for output
    EXPECT_EQ(host_.calls(HostCall::Sync), 1);
    EXPECT_EQ(host_.calls(HostCall::Close), lines + 1);
    EXPECT_EQ(host_.calls(HostCall::Rename), 1);
    EXPECT_EQ(host_.calls(HostCall::SyncDirectory), 1);
    EXPECT_EQ(host_.writeSizes.size(), fixture().linesIn("TAV.DAT"));
    EXPECT_EQ(host_.openHandles(), 0u);
    EXPECT_EQ(files_.openCount(), 0u);
}

TEST_F(DoorFileWriterTest, AnswersNamingOtherDirectoriesDoNotMoveTheFiles) {
    writer_.writeDataFile(exampleSettings());
    writer_.writeConfigFile(exampleSettings());
    std::vector<std::string> paths;
    for (const auto& [path, file] : host_.files) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/door/TAV.CFG", "/door/TAV.DAT"}));
}

// The end of the run closes the channels and discards what was not put in place.
TEST_F(DoorFileWriterTest, FailureWhileWritingTheDataFileLeavesBothDoorFilesAsTheyWere) {
    host_.put("TAV.DAT", "OLD DAT\r\n");
    host_.put("TAV.CFG", "OLD\r\n");
    host_.refuse({HostCall::Write, HostFailure::AccessDenied, 5});
    try {
        writer_.writeDataFile(exampleSettings());
        ADD_FAILURE() << "nothing raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kPathFileAccessError);
    }
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), "OLD DAT\r\n");
    files_.closeAll();
    whole_.discard();
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), "OLD DAT\r\n");
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), "OLD\r\n");
    EXPECT_EQ(host_.hiddenFiles(), std::vector<std::string>{});
    EXPECT_EQ(host_.openHandles(), 0u);
}

// The door reads byte 26 as the end of its file, and appending resumes at it:
// it is left out so that every line stays whole and in order.
TEST_F(DoorFileWriterTest, EndOfFileMarkInAnswersIsLeftOut) {
    const Text z(1, '\x1A');
    std::vector<std::string> answers = exampleAnswers();
    answers[1] = "Games" + z + " for all";
    answers[4] = z;
    answers[9] = "5" + z + "0" + z;
    answers[answers.size() - 2] = z + "The Board";
    writer_.writeDataFile(settingsOf(answers));
    writer_.writeConfigFile(settingsOf(answers));

    for (auto& answer : answers) std::erase(answer, '\x1A');
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), fixture().doorFile("TAV.DAT", answers));
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), fixture().doorFile("TAV.CFG", answers));
    EXPECT_EQ(host_.bytesOf("TAV.DAT").find('\x1A'), std::string::npos);
}

// The screen's collected output goes out before each door file: once per
// file, before anything of it touches the disk.
TEST(DoorFileWriterDisk, BeforeEachFileTheWaitForTheDiskIsAnnounced) {
    FakeFileHost host;
    WholeFileHost whole{host, host};
    SeqFile files{whole};
    std::vector<int> writesSeen;
    DoorFileWriter writer{files, whole, [&] { writesSeen.push_back(host.calls(HostCall::Write)); }};
    writer.writeDataFile(exampleSettings());
    EXPECT_EQ(writesSeen, std::vector<int>{0});
    const int afterData = host.calls(HostCall::Write);
    writer.writeConfigFile(exampleSettings());
    EXPECT_EQ(writesSeen, (std::vector<int>{0, afterData}));
}

}  // namespace
}  // namespace tav
