#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "dialogue/DoorFileWriter.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::HostCall;

std::string joined(const std::vector<Text>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

DoorSettings exampleSettings() {
    DoorSettings s;
    s.files[0] = {"GAMES.ZIP", "Games for all", "C:\\FILES"};
    s.files[1] = {"DOCS.ZIP", "The docs", "C:\\FILES"};
    s.files[2] = {"TOOLS.ZIP", "Handy tools", "C:\\FILES"};
    s.securityLevel = "50";
    s.dszComPort = "2";
    s.userInfoDir = "C:\\BBS";
    s.activityLogPath = "C:\\BBS\\ACTIVITY.LOG";
    s.doorSysDir = "C:\\BBS";
    s.bbsName = "The Board";
    s.sysopFirstName = "Ann";
    s.sysopLastName = "Smith";
    return s;
}

class DoorFileWriterTest : public ::testing::Test {
protected:
    FakeFileHost host_;
    WholeFileHost whole_{host_};
    SeqFile files_{whole_};
    DoorFileWriter writer_{files_, whole_};
};

TEST_F(DoorFileWriterTest, ExampleAnswersGiveTheDoorsLines) {
    writer_.writeDataFile(exampleSettings());
    writer_.writeConfigFile(exampleSettings());
    EXPECT_EQ(
        host_.bytesOf("TAV.DAT"),
        joined({"GAMES.ZIP", "DOCS.ZIP", "TOOLS.ZIP", "Games for all", "The docs", "Handy tools",
                "C:\\FILES\\GAMES.ZIP", "C:\\FILES\\DOCS.ZIP", "C:\\FILES\\TOOLS.ZIP", "50", "2",
                "C:\\BBS\\USERINFO.DAT", "C:\\BBS\\ACTIVITY.LOG"}));
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), joined({"C:\\BBS\\DOOR.SYS", "The Board", "Ann", "Smith"}));
}

TEST_F(DoorFileWriterTest, AllAnswersEmpty) {
    writer_.writeDataFile({});
    writer_.writeConfigFile({});
    EXPECT_EQ(host_.bytesOf("TAV.DAT"),
              joined({"", "", "", "", "", "", "\\", "\\", "\\", "", "", "\\USERINFO.DAT", ""}));
    EXPECT_EQ(host_.bytesOf("TAV.DAT").size(), 42u);
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), joined({"\\DOOR.SYS", "", "", ""}));
    EXPECT_EQ(host_.bytesOf("TAV.CFG").size(), 17u);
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
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), joined(dataFileLines(exampleSettings())));
}

// Each line opened, written and closed alone, into the one temporary file,
// which is flushed once and renamed over the door file.
TEST_F(DoorFileWriterTest, EachLineIsOpenedWrittenAndClosedAloneAndTheFileFlushedOnce) {
    writer_.writeDataFile(exampleSettings());
    EXPECT_EQ(host_.mostOpenAtOnce, 2u);  // the temporary file and the line's channel
    EXPECT_EQ(host_.calls(HostCall::CreateExclusive), 1);
    EXPECT_EQ(host_.calls(HostCall::Create), 0);
    EXPECT_EQ(host_.calls(HostCall::ReopenCreated), 13);
    EXPECT_EQ(host_.calls(HostCall::Truncate), 1);  // the one open for output
    EXPECT_EQ(host_.calls(HostCall::Sync), 1);
    EXPECT_EQ(host_.calls(HostCall::Close), 14);
    EXPECT_EQ(host_.calls(HostCall::Rename), 1);
    EXPECT_EQ(host_.calls(HostCall::SyncDirectory), 1);
    EXPECT_EQ(host_.writeSizes.size(), 13u);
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
    DoorSettings settings = exampleSettings();
    settings.files[0].description = "Games" + z + " for all";
    settings.files[1].description = z;
    settings.securityLevel = "5" + z + "0" + z;
    settings.bbsName = z + "The Board";
    writer_.writeDataFile(settings);
    writer_.writeConfigFile(settings);

    const auto expected = dataFileLines(exampleSettings());
    std::vector<Text> data = expected;
    data[4] = "";
    EXPECT_EQ(host_.bytesOf("TAV.DAT"), joined(data));
    EXPECT_EQ(host_.bytesOf("TAV.CFG"), joined(configFileLines(exampleSettings())));
}

// The screen's collected output goes out before each door file: once per
// file, before anything of it touches the disk.
TEST(DoorFileWriterDisk, BeforeEachFileTheWaitForTheDiskIsAnnounced) {
    FakeFileHost host;
    WholeFileHost whole{host};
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
