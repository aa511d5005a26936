// The Windows file host: its sorting of system error codes, and the door
// files' rules on a real directory through it (under Wine in CI).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <windows.h>

#include "base/RuntimeError.h"
#include "files/ScratchDirectory.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"
#include "support/Raised.h"
#include "windows/WindowsFileHost.h"
#include "windows/WindowsReplaceHost.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

using test::codeRaisedBy;

struct SystemErrorCase {
    std::uint32_t code;
    HostFailure kind;
    std::uint16_t numberAtFirstOpen;  // what `openOutput` raises for it
};

// The numbers are written out from the table of error numbers, not looked up.
const SystemErrorCase kSystemErrorCases[] = {
    {ERROR_FILE_NOT_FOUND, HostFailure::NotFound, 67},
    {ERROR_PATH_NOT_FOUND, HostFailure::PathNotFound, 76},
    {ERROR_TOO_MANY_OPEN_FILES, HostFailure::NoFreeHandle, 67},
    {ERROR_ACCESS_DENIED, HostFailure::AccessDenied, 75},
    {ERROR_INVALID_DRIVE, HostFailure::InvalidUnit, 68},
    {ERROR_WRITE_PROTECT, HostFailure::WriteProtected, 70},
    {ERROR_BAD_UNIT, HostFailure::InvalidUnit, 68},
    {ERROR_NOT_READY, HostFailure::DriveNotReady, 71},
    {ERROR_CRC, HostFailure::OtherDiskFailure, 57},
    {ERROR_SEEK, HostFailure::OtherDiskFailure, 57},
    {ERROR_NOT_DOS_DISK, HostFailure::UnknownMedium, 72},
    {ERROR_SECTOR_NOT_FOUND, HostFailure::OtherDiskFailure, 57},
    {ERROR_WRITE_FAULT, HostFailure::WriteFault, 25},
    {ERROR_READ_FAULT, HostFailure::OtherDiskFailure, 57},
    {ERROR_GEN_FAILURE, HostFailure::OtherDiskFailure, 57},
    {ERROR_SHARING_VIOLATION, HostFailure::SharingViolation, 70},
    {ERROR_LOCK_VIOLATION, HostFailure::SharingViolation, 70},
    {ERROR_HANDLE_DISK_FULL, HostFailure::NoSpace, 67},
    {ERROR_DISK_FULL, HostFailure::NoSpace, 67},
    {ERROR_UNRECOGNIZED_MEDIA, HostFailure::UnknownMedium, 72},
    {ERROR_NO_MEDIA_IN_DRIVE, HostFailure::DriveNotReady, 71},
    {ERROR_INVALID_PARAMETER, HostFailure::OtherDiskFailure, 57},
    {ERROR_NOT_ENOUGH_MEMORY, HostFailure::OtherDiskFailure, 57},
};

TEST(WindowsFileHostErrors, EachSystemErrorHasItsKindAndNumber) {
    for (const auto& c : kSystemErrorCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(failureOfSystemError(c.code), c.kind);
        EXPECT_EQ(errorNumberFor(FileStep::FirstOpen, OpenMode::Output, c.kind),
                  c.numberAtFirstOpen);
    }
}

// Runs each test in a fresh directory of its own, made current.
class WindowsSeqFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("tav-files");
        ASSERT_TRUE(scratch_->made());
    }
    void TearDown() override { scratch_.reset(); }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::optional<std::string> readFile(const std::string& name) {
        if (!fs::is_regular_file(name)) return std::nullopt;
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void setReadOnly(const std::string& name, bool on) {
        const std::wstring wide = widened((fs::current_path() / name).string()).value();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        ::SetFileAttributesW(wide.c_str(), on ? (attributes | FILE_ATTRIBUTE_READONLY)
                                              : (attributes & ~FILE_ATTRIBUTE_READONLY));
    }

    std::optional<test::ScratchDirectory> scratch_;
    WindowsFileHost host_;
    SeqFile files_{host_};
};

TEST_F(WindowsSeqFileTest, CurrentDirectoryIsAbsoluteWithBackslashes) {
    const auto directory = host_.currentDirectory();
    ASSERT_TRUE(directory);
    ASSERT_GE(directory.value().size(), 3u);
    EXPECT_EQ((*directory)[1], ':');
    EXPECT_EQ((*directory)[2], '\\');
    EXPECT_NE(directory.value().back(), '\\');
    EXPECT_EQ(directory.value().find('/'), std::string::npos);
}

TEST_F(WindowsSeqFileTest, OutputEmptiesAndAppendFollowsTheEndMark) {
    writeFile("TAV.DAT", std::string(1000, 'x'));
    files_.openOutput("tav.dat", 1);
    files_.printLine(1, "ABC");
    files_.closeAll();
    EXPECT_EQ(readFile("TAV.DAT"), "ABC\r\n");

    writeFile("TAV.CFG", std::string("AB\x1A"
                                     "CDEFG",
                                     8));
    files_.openAppend("TAV.CFG", 1);
    files_.printLine(1, "X");
    files_.closeAll();
    EXPECT_EQ(readFile("TAV.CFG"), "ABX\r\nEFG");
}

TEST_F(WindowsSeqFileTest, MissingFileIsCreatedEmptyAndWritable) {
    files_.openAppend("NEW.DAT", 1);
    files_.closeAll();
    EXPECT_EQ(readFile("NEW.DAT"), "");
    const DWORD attributes =
        ::GetFileAttributesW(widened((fs::current_path() / "NEW.DAT").string())->c_str());
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

// Read-only is the file's attribute: refused with 75 and left as it was.
TEST_F(WindowsSeqFileTest, ReadOnlyFileIsRefusedUntouched) {
    writeFile("TAV.DAT", "keep\r\n");
    setReadOnly("TAV.DAT", true);
    EXPECT_EQ(codeRaisedBy([&] { files_.openOutput("TAV.DAT", 1); }), err::kPathFileAccessError);
    EXPECT_EQ(codeRaisedBy([&] { files_.openAppend("TAV.DAT", 1); }), err::kPathFileAccessError);
    EXPECT_EQ(files_.openCount(), 0u);
    setReadOnly("TAV.DAT", false);
    EXPECT_EQ(readFile("TAV.DAT"), "keep\r\n");
}

TEST_F(WindowsSeqFileTest, DirectoryUnderTheNameIsRefused) {
    fs::create_directory("TAV.DAT");
    EXPECT_EQ(codeRaisedBy([&] { files_.openOutput("TAV.DAT", 1); }), err::kPathFileAccessError);
    EXPECT_EQ(codeRaisedBy([&] { files_.openAppend("tav.dat", 2); }), err::kPathFileAccessError);
    EXPECT_TRUE(fs::is_directory("TAV.DAT"));
}

// Names differing in letter case are one file, on another channel too.
TEST_F(WindowsSeqFileTest, SameFileIsToldWithoutRegardToCase) {
    files_.openOutput("Tav.Dat", 1);
    EXPECT_EQ(codeRaisedBy([&] { files_.openAppend("TAV.DAT", 2); }), err::kFileAlreadyOpen);
    EXPECT_EQ(codeRaisedBy([&] { files_.openOutput("tav.dat", 3); }), err::kFileAlreadyOpen);
    files_.closeAll();
}

// A separator in a name is never resolved against another directory.
TEST_F(WindowsSeqFileTest, NamesWithASeparatorAreRefused) {
    EXPECT_EQ(codeRaisedBy([&] { files_.openOutput("SUB\\TAV.DAT", 1); }),
              err::kBadFileNameOrNumber);
    EXPECT_EQ(codeRaisedBy([&] { files_.openOutput("SUB/TAV.DAT", 1); }),
              err::kBadFileNameOrNumber);
}

// A name that is not UTF-8 has no UTF-16 form: refused as a bad file name at
// the open, with a reason that says so, never opened or made under another
// name (a shortened or replaced one).
TEST_F(WindowsSeqFileTest, ANameWithoutAUtf16FormIsABadFileName) {
    const std::string names[] = {"TAV\xff.DAT", "TAV\xc3.DAT", "\xed\xa0\x80.DAT"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(widened(name));
        const auto opened = host_.openExisting(name, FileAccess::WriteOnly);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.refusal().kind, HostFailure::BadName);
        EXPECT_NE(opened.refusal().reason.find("not UTF-8"), std::string::npos)
            << opened.refusal().reason;
        const auto made = host_.create(name);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.refusal().kind, HostFailure::BadName);
        EXPECT_EQ(codeRaisedBy([&] { files_.openOutput(name, 1); }), err::kBadFileNameOrNumber);
        EXPECT_EQ(codeRaisedBy([&] { files_.openAppend(name, 1); }), err::kBadFileNameOrNumber);

        WindowsReplaceHost replace;
        WholeFileHost whole(host_, replace);
        SeqFile files(whole);
        whole.replaceWhole(name);
        EXPECT_EQ(codeRaisedBy([&] { files.openOutput(name, 1); }), err::kBadFileNameOrNumber);
        whole.discard();
        ASSERT_TRUE(whole.trouble());
        EXPECT_EQ(whole.trouble()->stage, HostStage::LookAtName);
        EXPECT_NE(whole.trouble()->reason.find("not UTF-8"), std::string::npos)
            << whole.trouble()->reason;
    }
    EXPECT_TRUE(fs::is_empty(fs::current_path())) << "a file was made under another name";
}

TEST_F(WindowsSeqFileTest, FilesHoldHandlesOnlyWhileOpen) {
    files_.openOutput("TAV.DAT", 1);
    // Open for writing, the file can still be read by others.
    std::ifstream reader("TAV.DAT", std::ios::binary);
    EXPECT_TRUE(reader.good());
    reader.close();
    // A handle still open would keep the file from being removed.
    files_.closeAll();
    std::error_code failed;
    EXPECT_TRUE(fs::remove("TAV.DAT", failed)) << failed.message();
}

// A door file replaced whole through the replace host: the lines in a new file
// beside it, renamed over it at the end, its hidden attribute kept, nothing
// left beside it.
TEST_F(WindowsSeqFileTest, ADoorFileIsReplacedWholeAndKeepsItsAttributes) {
    writeFile("TAV.DAT", "old\r\n");
    const std::wstring wide = widened((fs::current_path() / "TAV.DAT").string()).value();
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    WindowsReplaceHost replace;
    WholeFileHost whole(host_, replace);
    SeqFile files(whole);
    whole.replaceWhole("TAV.DAT");
    files.openOutput("TAV.DAT", 1);
    files.printLine(1, "ONE");
    files.closeAll();
    files.openAppend("TAV.DAT", 1);
    files.printLine(1, "TWO");
    files.closeAll();
    EXPECT_EQ(readFile("TAV.DAT"), "old\r\n");
    whole.commit();
    EXPECT_EQ(readFile("TAV.DAT"), "ONE\r\nTWO\r\n");
    EXPECT_NE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    std::size_t names = 0;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        static_cast<void>(entry);
        ++names;
    }
    EXPECT_EQ(names, 1u);
}

// A failure before the rename leaves the old file and no new one; the
// refusal says which file and which step.
TEST_F(WindowsSeqFileTest, AReadOnlyDoorFileIsRefusedBeforeAnythingIsMade) {
    writeFile("TAV.DAT", "keep\r\n");
    setReadOnly("TAV.DAT", true);
    WindowsReplaceHost replace;
    WholeFileHost whole(host_, replace);
    SeqFile files(whole);
    whole.replaceWhole("TAV.DAT");
    EXPECT_EQ(codeRaisedBy([&] { files.openOutput("TAV.DAT", 1); }), err::kPathFileAccessError);
    whole.discard();
    ASSERT_TRUE(whole.trouble());
    EXPECT_EQ(whole.trouble()->stage, HostStage::OpenOld);
    setReadOnly("TAV.DAT", false);
    EXPECT_EQ(readFile("TAV.DAT"), "keep\r\n");
}

TEST_F(WindowsSeqFileTest, ADoorFileIsReadWholeOrFoundMissing) {
    WindowsReplaceHost replace;
    EXPECT_EQ(*replace.readDoorFile("TAV.DAT"), std::nullopt);
    writeFile("TAV.DAT", "A\r\nB\r\n");
    EXPECT_EQ(*replace.readDoorFile("TAV.DAT"), "A\r\nB\r\n");
    fs::create_directory("TAV.CFG");
    const auto directory = replace.readDoorFile("TAV.CFG");
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.refusal().reason, "it is a directory");
}

}  // namespace
}  // namespace tav
