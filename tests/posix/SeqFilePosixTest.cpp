// SeqFile on a real temporary directory, through the POSIX host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/MessageTable.h"
#include "base/RuntimeError.h"
#include "files/ScratchDirectory.h"
#include "files/SeqFile.h"
#include "posix/PosixFileHost.h"
#include "runtime/Report.h"
#include "support/Raised.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

using test::raisedBy;

// Runs each test in a fresh directory of its own, made current.
class PosixSeqFileTest : public ::testing::Test {
protected:
    // Called by gtest before each test, and by hand from the refusals test for a new directory per
    // run. host_ and files_ live on across that, so files_ must have nothing open by then.
    void SetUp() override {
        scratch_.emplace("tav-files");
        ASSERT_TRUE(scratch_->made());
    }
    void TearDown() override { scratch_.reset(); }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // nullopt stands for a missing file or anything not regular, such as a directory or the link
    // to /dev/full, and so differs from an existing empty file.
    static std::optional<std::string> readFile(const std::string& name) {
        if (!fs::is_regular_file(name)) return std::nullopt;
        std::ifstream in(name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::optional<test::ScratchDirectory> scratch_;
    PosixFileHost host_;
    // Takes host_, so host_ must stay declared above it: members are built in the order of
    // declaration.
    SeqFile files_{host_};
};

// One open, its lines and a close. With no lines the file is still opened, which alone empties or
// creates it for output.
struct Step {
    OpenMode mode;
    std::vector<Text> lines;
};

struct DiskCase {
    const char* title;
    std::optional<std::string> before;
    std::vector<Step> steps;
    std::string after;
};

// Must stand above kDiskCases, which copies it while the file's globals are built in order.
const std::string kA511(511, 'a');

// Append looks for a 0x1A byte in the last 128 bytes and writes from the first one found there,
// without shortening the file. With "AB", mark, "CDEFG", the bytes X, CR, LF land on mark, C and
// D, and "EFG" stays. In the 138-byte cases that window starts at offset 10: a mark at 10 is
// overwritten, one at 9 is passed over and X goes to the end. In the last row the three bytes
// cover mark, B and CR, so the old LF remains.
const DiskCase kDiskCases[] = {
    {"empty text is CR LF alone", std::nullopt, {{OpenMode::Output, {""}}}, "\r\n"},
    {"511 bytes stay one line", std::nullopt, {{OpenMode::Output, {kA511}}}, kA511 + "\r\n"},
    {"output replaces a longer file",
     std::string(1000, 'z'),
     {{OpenMode::Output, {"ABC"}}},
     "\x41\x42\x43\x0D\x0A"},
    {"output without a line empties", std::string(1000, 'z'), {{OpenMode::Output, {}}}, ""},
    {"output without a line creates", std::nullopt, {{OpenMode::Output, {}}}, ""},
    {"two lines in one open", std::nullopt, {{OpenMode::Output, {"A", "B"}}}, "A\r\nB\r\n"},
    {"append creates a missing file", std::nullopt, {{OpenMode::Append, {"X"}}}, "X\r\n"},
    {"append to an empty file", "", {{OpenMode::Append, {"X"}}}, "X\r\n"},
    {"append follows the last line", "L1\r\n", {{OpenMode::Append, {"L2"}}}, "L1\r\nL2\r\n"},
    {"append overwrites a trailing mark", "L1\r\n\x1A", {{OpenMode::Append, {"X"}}}, "L1\r\nX\r\n"},
    {"append cuts nothing after the mark",
     "AB\x1A"
     "CDEFG",
     {{OpenMode::Append, {"X"}}},
     "ABX\r\nEFG"},
    {"append starts at the first of several marks",
     "a\x1A"
     "b\x1A",
     {{OpenMode::Append, {"X"}}},
     "aX\r\n"},
    {"a mark 128 bytes from the end counts",
     std::string(10, 'a') + "\x1A" + std::string(127, 'b'),
     {{OpenMode::Append, {"X"}}},
     std::string(10, 'a') + "X\r\n" + std::string(125, 'b')},
    {"a mark 129 bytes from the end is ignored",
     std::string(9, 'a') + "\x1A" + std::string(128, 'b'),
     {{OpenMode::Append, {"X"}}},
     std::string(9, 'a') + "\x1A" + std::string(128, 'b') + "X\r\n"},
    {"a mark in a line is written and found again",
     std::nullopt,
     {{OpenMode::Output,
       {"A\x1A"
        "B"}},
      {OpenMode::Append, {"C"}}},
     "AC\r\n\n"},
};

TEST_F(PosixSeqFileTest, LinesLandOnDiskAsTheyShould) {
    for (const auto& c : kDiskCases) {
        SCOPED_TRACE(c.title);
        if (c.before) {
            writeFile("TAV.DAT", *c.before);
        } else {
            // The cases share one directory, so the file of the previous case must go; removing a
            // missing file is no error.
            fs::remove("TAV.DAT");
        }
        for (const auto& step : c.steps) {
            if (step.mode == OpenMode::Output) {
                files_.openOutput("TAV.DAT", 1);
            } else {
                files_.openAppend("TAV.DAT", 1);
            }
            for (const auto& line : step.lines) files_.printLine(1, line);
            files_.closeAll();
        }
        EXPECT_EQ(readFile("TAV.DAT"), c.after);
        EXPECT_EQ(files_.openCount(), 0u);
    }
}

TEST_F(PosixSeqFileTest, NamesResolveUpperCasedInTheCurrentDirectory) {
    files_.openOutput("tav.dat", 1);
    // A different spelling and a free channel still meet the open file, since both names come out
    // as TAV.DAT.
    const auto other = raisedBy([&] { files_.openAppend("Tav.Dat", 2); });
    ASSERT_TRUE(other);
    EXPECT_EQ(other->code(), err::kFileAlreadyOpen);
    files_.printLine(1, "A");
    files_.closeAll();
    EXPECT_EQ(readFile("TAV.DAT"), "A\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_->path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"TAV.DAT"});
}

TEST_F(PosixSeqFileTest, BusyChannelLeavesItsFileAsItWas) {
    files_.openOutput("TAV.DAT", 1);
    files_.printLine(1, "A");
    for (const bool append : {false, true}) {
        const auto error = raisedBy([&] {
            if (append) {
                files_.openAppend("TAV.CFG", 1);
            } else {
                files_.openOutput("TAV.CFG", 1);
            }
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), err::kFileAlreadyOpen);
    }
    // Channel 1 still writes to TAV.DAT after the two refusals. TAV.CFG must not exist afterwards,
    // so a busy channel has to be noticed before the file is created.
    files_.printLine(1, "B");
    files_.closeAll();
    EXPECT_EQ(readFile("TAV.DAT"), "A\r\nB\r\n");
    EXPECT_FALSE(fs::exists("TAV.CFG"));
}

// What the host refuses on a real file system, and the report each gives.
struct RealFailure {
    const char* title;
    void (*prepare)(const fs::path& directory);
    std::uint16_t code;
};

// Root passes the system's permission check on a 0444 file, so there the refusal has to come from
// looking at the mode bits. /dev/full opens normally and fails writes with ENOSPC, so that error
// comes after the open.
const RealFailure kRealFailures[] = {
    {"a directory under the name", [](const fs::path&) { fs::create_directory("TAV.DAT"); },
     err::kPathFileAccessError},
    {"a read-only file, also for root",
     [](const fs::path&) {
         std::ofstream("TAV.DAT", std::ios::binary) << "OLD\r\n";
         ::chmod("TAV.DAT", 0444);
     },
     err::kPathFileAccessError},
    {"a full device", [](const fs::path&) { fs::create_symlink("/dev/full", "TAV.DAT"); },
     err::kDiskFull},
    {"a deleted current directory",
     [](const fs::path& directory) {
         fs::create_directory(directory / "gone");
         fs::current_path(directory / "gone");
         fs::remove(directory / "gone");
     },
     err::kDeviceUnavailable},
};

TEST_F(PosixSeqFileTest, HostRefusalsRaiseTheirNumbersAndReports) {
    for (const auto& c : kRealFailures) {
        for (const OpenMode mode : {OpenMode::Output, OpenMode::Append}) {
            SCOPED_TRACE(std::string(c.title) +
                         (mode == OpenMode::Output ? " (output)" : " (append)"));
            // Four cases in two modes need eight fresh directories: what prepare made would be in
            // the way of the next run, and the last case leaves the current directory deleted.
            TearDown();
            SetUp();
            c.prepare(scratch_->path());
            const auto before = readFile("TAV.DAT");
            const auto error = raisedBy([&] {
                if (mode == OpenMode::Output) {
                    files_.openOutput("TAV.DAT", 1);
                } else {
                    files_.openAppend("TAV.DAT", 1);
                }
                files_.printLine(1, "NEW");
                files_.closeAll();
            });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.code);
            EXPECT_EQ(reportLine(*error).substr(0, errorText(c.code).size()), errorText(c.code));
            EXPECT_EQ(files_.openCount(), 0u);
            // Compares content just for this code: the read-only file keeps OLD, and the directory
            // gives nullopt before and after.
            if (c.code == err::kPathFileAccessError) {
                EXPECT_EQ(readFile("TAV.DAT"), before);
            }
        }
    }
}

TEST_F(PosixSeqFileTest, ErrorCarriesTheCallersSite) {
    const auto here = std::source_location::current();
    // The location is handed over as the third argument, so the expected site is this exact value
    // and not the line of the call in the lambda.
    const auto error = raisedBy([&] { files_.openOutput("", 1, here); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), err::kBadFileNameOrNumber);
    EXPECT_EQ(error->site(), Site::of(here));
}

}  // namespace
}  // namespace tav
