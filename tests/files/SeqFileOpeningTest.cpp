// What SeqFile asks the host for when it opens: the resolved path, the access
// of each open, and how much of the file appending reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "files/FakeFileHost.h"
#include "files/SeqFile.h"
#include "support/Raised.h"

namespace tav {
namespace {

using test::FakeFileHost;
using test::HostCall;

using test::codeRaisedBy;

// Lists all files the host holds, so comparing with a single path also shows that no second file
// appeared under the name as it was typed.
std::vector<std::string> pathsOf(const FakeFileHost& host) {
    std::vector<std::string> paths;
    for (const auto& entry : host.files) paths.push_back(entry.first);
    return paths;
}

// The path is the key expected in the host: directory, one separator, then the changed name.
struct NameCase {
    const char* title;
    std::string directory;
    Text name;
    std::string path;
};

// Only a to z change; the bytes next to them in the code page and every byte
// above 127 stay as they are.
const NameCase kNameCases[] = {
    {"letters a to z upper-cased", "/door", "tav.dat", "/door/TAV.DAT"},
    {"the bytes around a to z unchanged", "/door", "`az{~.@AZ[", "/door/`AZ{~.@AZ["},
    {"bytes above 127 unchanged", "/door", "t\x82\xE1z.dat", "/door/T\x82\xE1Z.DAT"},
    {"digits and signs unchanged", "/door", "a-1_b$.c!", "/door/A-1_B$.C!"},
    {"the root gives a single separator", "/", "tav.cfg", "/TAV.CFG"},
};

TEST(SeqFileNames, ResolveToTheCurrentDirectoryAndTheUpperCasedName) {
    // Both modes run through all the names, since each opening call has to resolve its name alike.
    for (const bool append : {false, true}) {
        for (const auto& c : kNameCases) {
            SCOPED_TRACE(std::string(c.title) + (append ? " (append)" : " (output)"));
            FakeFileHost host;
            host.directory = c.directory;
            SeqFile files(host);
            if (append) {
                files.openAppend(c.name, 1);
            } else {
                files.openOutput(c.name, 1);
            }
            files.printLine(1, "A");
            files.closeAll();
            EXPECT_EQ(pathsOf(host), std::vector<std::string>{c.path});
        }
    }
}

// Output asks for writing only, appending for reading and writing; a refused
// open for output is not asked again.
struct AccessCase {
    const char* title;
    bool readable;
    bool writable;
    bool append;
    // Nothing means the open must succeed.
    std::optional<std::uint16_t> code;
    // Counts refused attempts too, which is how a second try becomes visible.
    int openCalls;
};

// Append tries again after a refusal, hence 2 calls, yet it fails even where writing alone is
// allowed: a file it cannot read is no file it can append to.
const AccessCase kAccessCases[] = {
    {"output to a file that cannot be read", false, true, false, std::nullopt, 1},
    {"append to a file that cannot be read", false, true, true, err::kPathFileAccessError, 2},
    {"output to a read-only file", true, false, false, err::kPathFileAccessError, 1},
    {"append to a read-only file", true, false, true, err::kPathFileAccessError, 2},
};

TEST(SeqFileAccess, OutputWritesOnlyAppendReadsAndWrites) {
    for (const auto& c : kAccessCases) {
        SCOPED_TRACE(c.title);
        FakeFileHost host;
        host.put("TAV.DAT", "OLD\r\n");
        // Files are stored under their resolved path, so the flags must be set through pathOf and
        // not under the plain name.
        host.files[host.pathOf("TAV.DAT")].readable = c.readable;
        host.files[host.pathOf("TAV.DAT")].writable = c.writable;
        SeqFile files(host);
        EXPECT_EQ(codeRaisedBy([&] {
                      if (c.append) {
                          files.openAppend("TAV.DAT", 1);
                      } else {
                          files.openOutput("TAV.DAT", 1);
                      }
                  }),
                  c.code);
        EXPECT_EQ(host.calls(HostCall::OpenExisting), c.openCalls);
        // A refusal must not be mistaken for a missing file, which would lead to creating one.
        EXPECT_EQ(host.calls(HostCall::Create), 0);
        files.closeAll();
        EXPECT_EQ(host.openHandles(), 0u);
        // Only a refused open has to keep the old bytes; an output that succeeds is closed by now
        // and may have replaced them.
        if (c.code) {
            EXPECT_EQ(host.bytesOf("TAV.DAT"), "OLD\r\n");
        }
    }
}

// A host that counts the bytes appending reads.
class ReadCountingHost : public FakeFileHost {
public:
    std::size_t bytesRead = 0;
    // The size of a request, not of its result: asking for 5000 bytes of a 1-byte file would
    // return just 1 and go unnoticed in bytesRead.
    std::size_t largestAsk = 0;

    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override {
        // Noted before the call, so a read that fails is measured as well.
        largestAsk = std::max(largestAsk, into.size());
        const auto got = FakeFileHost::read(handle, into);
        // Only a successful read holds a count to add.
        if (got) bytesRead += *got;
        return got;
    }
};

// Length of the existing file, and the bytes appending may read of it in total.
struct TailCase {
    std::size_t length;
    std::size_t read;
};

// The smaller of the length and 128, tested on both sides of the limit: 128 bytes are read whole,
// of 129 the first is left out.
const TailCase kTailCases[] = {{1, 1}, {127, 127}, {128, 128}, {129, 128}, {5000, 128}};

TEST(SeqFileAppend, ReadsAtMostTheLast128Bytes) {
    for (const auto& c : kTailCases) {
        SCOPED_TRACE(c.length);
        ReadCountingHost host;
        host.put("TAV.DAT", std::string(c.length, 'a'));
        SeqFile files(host);
        files.openAppend("TAV.DAT", 1);
        files.printLine(1, "X");
        files.closeAll();
        EXPECT_EQ(host.bytesRead, c.read);
        EXPECT_LE(host.largestAsk, 128u);
        // Reading only the tail must not move the place of writing: 5000 bytes become 5003, with
        // the new line right after the old ones.
        EXPECT_EQ(host.bytesOf("TAV.DAT"), std::string(c.length, 'a') + "X\r\n");
    }
}

}  // namespace
}  // namespace tav
