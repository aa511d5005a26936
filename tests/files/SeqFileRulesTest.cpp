// SeqFile's rules through the in-memory host: what the host is asked to do,
// and which calls are refused before it is asked anything.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/RuntimeError.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"
#include "support/Raised.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::HostCall;
using test::Refusal;

using test::codeRaisedBy;

// One row of the buffering table, which the test below runs against a fresh host. The text length
// leaves out the CR LF that printLine adds, so 510 makes 512 bytes. Both lists are cumulative,
// because the host's record of write sizes is not reset between the line and the close: the second
// list begins with whatever the first one holds.
struct BufferCase {
    std::size_t textLength;
    std::vector<std::size_t> writesAfterLine;
    std::vector<std::size_t> writesAfterClose;
};

// One host write per 512 bytes buffered and one at close.
const BufferCase kBufferCases[] = {
    {0, {}, {2}},
    {510, {}, {512}},
    {511, {512}, {512, 1}},
    {1100, {512, 512}, {512, 512, 78}},
};

TEST(SeqFileBuffer, HostSeesOneWritePer512BytesAndOneAtClose) {
    for (const auto& c : kBufferCases) {
        SCOPED_TRACE(c.textLength);
        FakeFileHost host;
        // The old content is longer than the shortest new one (2 bytes for an empty line), so
        // leftover 'z' bytes would show in the final comparison if the file were not cut.
        host.put("TAV.DAT", std::string(1000, 'z'));
        SeqFile files(host);
        files.openOutput("TAV.DAT", 1);
        EXPECT_EQ(host.bytesOf("TAV.DAT").size(), 1000u) << "cut before the first write-out";
        files.printLine(1, std::string(c.textLength, 'a'));
        // A buffer that is exactly full is not written yet: 510 + 2 = 512 bytes give no write
        // here, while 511 + 2 = 513 give one of 512 and leave 1 byte for the close. With 1100 the
        // total is 1102 = 512 + 512 + 78.
        EXPECT_EQ(host.writeSizes, c.writesAfterLine);
        files.closeAll();
        EXPECT_EQ(host.writeSizes, c.writesAfterClose);
        EXPECT_EQ(host.calls(HostCall::Truncate), 1);
        EXPECT_EQ(host.calls(HostCall::Sync), 1);
        EXPECT_EQ(host.bytesOf("TAV.DAT"), std::string(c.textLength, 'a') + "\r\n");
    }
}

// Runs both ways of opening against an entry marked as not regular. The line must still arrive, as
// a single write at the latest by the close.
TEST(SeqFileBuffer, DeviceIsNeitherCutNorFlushedNorPositioned) {
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "output");
        FakeFileHost host;
        host.files[host.pathOf("TAV.DAT")].regular = false;
        SeqFile files(host);
        if (append) {
            files.openAppend("TAV.DAT", 1);
        } else {
            files.openOutput("TAV.DAT", 1);
        }
        files.printLine(1, "A");
        files.closeAll();
        // "A" plus CR LF is 3 bytes.
        EXPECT_EQ(host.writeSizes, std::vector<std::size_t>{3});
        for (const HostCall call :
             {HostCall::Truncate, HostCall::Sync, HostCall::Length, HostCall::Seek}) {
            EXPECT_EQ(host.calls(call), 0);
        }
    }
}

// One sequence of calls and its expected outcome. An empty code means that nothing may be raised.
// The open count is checked in SeqFile and again as handles on the host, so a refused open must
// neither occupy a channel nor leave a handle behind.
struct CallCase {
    const char* title;
    std::function<void(SeqFile&)> calls;
    std::optional<std::uint16_t> code;
    std::size_t openAfter;
};

const CallCase kCallCases[] = {
    {"output on channel 0", [](SeqFile& f) { f.openOutput("TAV.DAT", 0); },
     err::kBadFileNameOrNumber, 0},
    {"output on channel 256", [](SeqFile& f) { f.openOutput("TAV.DAT", 256); },
     err::kBadFileNameOrNumber, 0},
    {"append on channel 0", [](SeqFile& f) { f.openAppend("TAV.DAT", 0); },
     err::kBadFileNameOrNumber, 0},
    {"append on channel 256", [](SeqFile& f) { f.openAppend("TAV.DAT", 256); },
     err::kBadFileNameOrNumber, 0},
    {"channels 1 and 255 are valid",
     [](SeqFile& f) {
         // The two ends of the valid channel range, with different names because a name that is
         // already open is refused even on another channel.
         f.openOutput("A", 1);
         f.openAppend("B", 255);
     },
     std::nullopt, 2},
    {"empty name for output", [](SeqFile& f) { f.openOutput("", 1); }, err::kBadFileNameOrNumber,
     0},
    {"empty name for append", [](SeqFile& f) { f.openAppend("", 1); }, err::kBadFileNameOrNumber,
     0},
    {"a name with a directory part", [](SeqFile& f) { f.openOutput("X/TAV.DAT", 1); },
     err::kBadFileNameOrNumber, 0},
    {"line to a channel never opened", [](SeqFile& f) { f.printLine(1, "A"); },
     err::kBadFileNameOrNumber, 0},
    {"line to channel 0", [](SeqFile& f) { f.printLine(0, "A"); }, err::kBadFileNameOrNumber, 0},
    {"line to channel 256", [](SeqFile& f) { f.printLine(256, "A"); }, err::kBadFileNameOrNumber,
     0},
    {"line to a channel already closed",
     [](SeqFile& f) {
         f.openOutput("TAV.DAT", 1);
         f.closeAll();
         f.printLine(1, "A");
     },
     err::kBadFileNameOrNumber, 0},
    {"output on a busy channel",
     [](SeqFile& f) {
         f.openOutput("TAV.DAT", 1);
         // A different name, so only the busy channel can cause the refusal. The first file stays
         // open, hence the expected count of 1.
         f.openOutput("TAV.CFG", 1);
     },
     err::kFileAlreadyOpen, 1},
    {"append on a busy channel",
     [](SeqFile& f) {
         f.openOutput("TAV.DAT", 1);
         f.openAppend("TAV.CFG", 1);
     },
     err::kFileAlreadyOpen, 1},
    {"the same name in other letter case",
     [](SeqFile& f) {
         f.openOutput("TAV.DAT", 1);
         // Channel 2 is free here, so the error can come only from the name, which is compared
         // without regard to letter case.
         f.openAppend("tav.Dat", 2);
     },
     err::kFileAlreadyOpen, 1},
    {"the name is checked before the channel", [](SeqFile& f) { f.openOutput("", 0); },
     err::kBadFileNameOrNumber, 0},
    {"closing with nothing open", [](SeqFile& f) { f.closeAll(); }, std::nullopt, 0},
    {"closing twice",
     [](SeqFile& f) {
         f.openOutput("TAV.DAT", 1);
         f.closeAll();
         f.closeAll();
     },
     std::nullopt, 0},
};

TEST(SeqFileCalls, OutOfOrderCallsRaiseTheirNumbers) {
    for (const auto& c : kCallCases) {
        SCOPED_TRACE(c.title);
        // Each case gets its own host and SeqFile, so channels left open by one row cannot affect
        // the next.
        FakeFileHost host;
        SeqFile files(host);
        EXPECT_EQ(codeRaisedBy([&] { c.calls(files); }), c.code);
        EXPECT_EQ(files.openCount(), c.openAfter);
        EXPECT_EQ(host.openHandles(), c.openAfter);
    }
}

// However the current directory fails to be read, a name the system cannot
// form included, it is the device's.
TEST(SeqFileCalls, UnreadableCurrentDirectoryComesBeforeTheChannelCheck) {
    const std::pair<HostFailure, std::uint16_t> cases[] = {
        {HostFailure::NotFound, err::kDeviceUnavailable},
        {HostFailure::AccessDenied, err::kDeviceUnavailable},
        {HostFailure::BadName, err::kDeviceUnavailable},
    };
    for (const auto& [kind, number] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        FakeFileHost host;
        host.refuse({HostCall::CurrentDirectory, kind});
        SeqFile files(host);
        // Channel 0 is invalid too and would raise kBadFileNameOrNumber by itself. Getting the
        // directory's number instead shows which check runs first.
        EXPECT_EQ(codeRaisedBy([&] { files.openOutput("TAV.DAT", 0); }), number);
        EXPECT_EQ(host.calls(HostCall::OpenExisting), 0);
        EXPECT_EQ(host.calls(HostCall::Create), 0);
    }
}

TEST(SeqFileCalls, ClosingWithNothingOpenAsksTheHostNothing) {
    FakeFileHost host;
    SeqFile files(host);
    files.closeAll();
    for (const HostCall call :
         {HostCall::Close, HostCall::Write, HostCall::Sync, HostCall::CurrentDirectory}) {
        EXPECT_EQ(host.calls(call), 0);
    }
}

// Uses two channels opened in descending order with gaps around them, so closeAll must find the
// open ones wherever they are. Both lines are far below 512 bytes and stay buffered until then, so
// the contents also show that each channel's buffer reaches its own file.
TEST(SeqFileCalls, EveryOpenChannelIsClosed) {
    FakeFileHost host;
    SeqFile files(host);
    files.openOutput("A", 7);
    files.openOutput("B", 3);
    files.printLine(7, "seven");
    files.printLine(3, "three");
    files.closeAll();
    EXPECT_EQ(host.openHandles(), 0u);
    EXPECT_EQ(host.bytesOf("A"), "seven\r\n");
    EXPECT_EQ(host.bytesOf("B"), "three\r\n");
}

}  // namespace
}  // namespace tav
