// The channel each door file is written under: a busy channel refuses the
// file's first open with "File already open".
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/RuntimeError.h"
#include "dialogue/DoorFileWriter.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"

namespace tav {
namespace {

using test::FakeFileHost;

struct ChannelCase {
    const char* title;
    int busyChannel;
    std::function<void(DoorFileWriter&)> write;
    // Empty when the write must go through, otherwise the code of the error it must raise.
    std::optional<std::uint16_t> code;
};

// Each file is tried with its own channel busy and then with the other file's, so a pass fixes the
// exact number.
const ChannelCase kChannelCases[] = {
    {"TAV.DAT on channel 1", 1, [](DoorFileWriter& w) { w.writeDataFile({}); },
     err::kFileAlreadyOpen},
    {"TAV.DAT not on channel 2", 2, [](DoorFileWriter& w) { w.writeDataFile({}); }, std::nullopt},
    {"TAV.CFG on channel 2", 2, [](DoorFileWriter& w) { w.writeConfigFile({}); },
     err::kFileAlreadyOpen},
    {"TAV.CFG not on channel 1", 1, [](DoorFileWriter& w) { w.writeConfigFile({}); }, std::nullopt},
};

TEST(DoorFileChannels, EachFileHasItsOwnChannel) {
    for (const auto& c : kChannelCases) {
        SCOPED_TRACE(c.title);
        FakeFileHost host;
        WholeFileHost whole(host, host);
        SeqFile files(whole);
        DoorFileWriter writer(files, whole);
        // The name differs from both door files, so a refusal can be put down to the channel
        // number.
        files.openOutput("OTHER", c.busyChannel);
        std::optional<std::uint16_t> code;
        try {
            c.write(writer);
        } catch (const RuntimeError& error) {
            code = error.code();
        }
        // Comparing the optionals fails the case both when an expected error stays away and when
        // an unexpected one is raised.
        EXPECT_EQ(code, c.code);
        // "OTHER" is still open here, so it has to be closed before the handles are counted.
        files.closeAll();
        EXPECT_EQ(host.openHandles(), 0u);
    }
}

}  // namespace
}  // namespace tav
