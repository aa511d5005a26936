// The Windows file host: its sorting of system error codes, and the door
// files' rules on a real directory through it (under Wine in CI).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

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

// A directory name that is not valid UTF-16 (a lone surrogate, which NTFS
// allows) is refused as a bad name: its UTF-8 with U+FFFD in the surrogate's
// place, widened again for the door paths, would be another directory's name.
// Wine makes no such directory (its names are Unix ones, and invalid bytes
// there read as U+FFFD), so the name is given at the seam.
TEST(WindowsDirectoryNames, ANameThatIsNotUtf16IsRefusedNotMended) {
    const std::wstring bad[] = {
        L"C:\\BBS\\A\xD800",
        L"C:\\BBS\\\xDC00Z",
        L"C:\\\xDC00\xD800\\DOOR",
        L"C:\\BBS\\\xD800\xD800\xDC00",
    };
    for (const std::wstring& directory : bad) {
        SCOPED_TRACE(narrowed(directory));
        EXPECT_FALSE(narrowedExactly(directory));
        const auto name = nameOfDirectory(directory, HostStage::OpenDirectory);
        ASSERT_FALSE(name);
        EXPECT_EQ(name.refusal().kind, HostFailure::BadName);
        EXPECT_EQ(name.refusal().stage, HostStage::OpenDirectory);
        EXPECT_NE(name.refusal().reason.find("not valid UTF-16"), std::string::npos);
    }
    // A pair, and a name with no character outside the first plane, come
    // back as they were.
    const std::wstring good[] = {L"C:\\", L"C:\\BBS\\\xD83D\xDE00", L"D:\\T\x00C4V"};
    for (const std::wstring& directory : good) {
        const auto name = nameOfDirectory(directory, HostStage::OpenDirectory);
        ASSERT_TRUE(name);
        EXPECT_EQ(widened(*name), directory);
    }
}

// What a door name holds, as the replace host sorts it. A reparse point that
// stands for another name is never followed (nothing tells who made it) nor
// written through in place; any other reparse point is the file or directory
// it is. Wine shows no reparse point under a file's name, so the attributes
// and tags are given here.
TEST(WindowsDoorNames, LinksAndJunctionsAreRefusedOtherReparsePointsAreWhatTheyAre) {
    constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr DWORD kDirectory = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD kLxSymlink = 0xA000001D;  // a link made by the Linux subsystem
    const struct {
        const char* title;
        DWORD attributes;
        DWORD tag;
        std::optional<PlaceKind> kind;
    } cases[] = {
        {"a file", FILE_ATTRIBUTE_ARCHIVE, 0, PlaceKind::Regular},
        {"a hidden read-only file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, 0,
         PlaceKind::Regular},
        {"a directory", kDirectory, 0, PlaceKind::Other},
        {"a device", FILE_ATTRIBUTE_DEVICE, 0, PlaceKind::Other},
        {"a symbolic link to a file", kReparse | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK,
         std::nullopt},
        {"a symbolic link to a directory", kReparse | kDirectory, IO_REPARSE_TAG_SYMLINK,
         std::nullopt},
        {"a junction", kReparse | kDirectory, IO_REPARSE_TAG_MOUNT_POINT, std::nullopt},
        {"a Linux subsystem link", kReparse, kLxSymlink, std::nullopt},
        {"a file kept in the cloud", kReparse | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_CLOUD,
         PlaceKind::Regular},
        {"a deduplicated file", kReparse, IO_REPARSE_TAG_DEDUP, PlaceKind::Regular},
        {"a compressed file", kReparse, IO_REPARSE_TAG_WOF, PlaceKind::Regular},
        {"a directory kept in the cloud", kReparse | kDirectory, IO_REPARSE_TAG_CLOUD,
         PlaceKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(placeKindOf(c.attributes, c.tag), c.kind);
    }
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

// The access list of a file as text ("D:..."); empty where it has none.
std::wstring accessListOf(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"";
    }
    wchar_t* text = nullptr;
    std::wstring list;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        list = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return list;
}

// The owner of a file, as a string security identifier.
std::wstring ownerOf(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"";
    }
    wchar_t* text = nullptr;
    std::wstring sid;
    if (::ConvertSidToStringSidW(owner, &text)) {
        sid = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return sid;
}

bool giveAccessList(const std::wstring& path, const std::wstring& list) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(list.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        return false;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
    const DWORD code =
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, acl, nullptr);
    ::LocalFree(descriptor);
    return code == ERROR_SUCCESS;
}

// The new door file is given the old one's access list before it takes the
// old one's name: whoever the old file let in or kept out (the door, a
// reader, the other accounts) finds the same. Wine keeps an access list as
// the Unix file's mode and reads a mode back as a list without the entry that
// keeps others out, so the list here is one that grants: everyone may write,
// which a new file in the directory is not given.
TEST_F(WindowsSeqFileTest, ADoorFileReplacedKeepsItsAccessList) {
    writeFile("TAV.DAT", "old\r\n");
    const std::wstring path = widened((fs::current_path() / "TAV.DAT").string()).value();
    const std::wstring owner = ownerOf(path);
    ASSERT_FALSE(owner.empty());
    ASSERT_TRUE(giveAccessList(path, L"D:P(A;;FA;;;SY)(A;;FA;;;" + owner + L")(A;;FA;;;WD)"));
    const std::wstring was = accessListOf(path);
    ASSERT_FALSE(was.empty());
    writeFile("MADE.TXT", "");
    ASSERT_NE(accessListOf(widened((fs::current_path() / "MADE.TXT").string()).value()), was)
        << "a new file would have it anyway";
    fs::remove("MADE.TXT");

    WindowsReplaceHost replace;
    WholeFileHost whole(host_, replace);
    SeqFile files(whole);
    whole.replaceWhole("TAV.DAT");
    files.openOutput("TAV.DAT", 1);
    files.printLine(1, "NEW");
    files.closeAll();
    whole.commit();
    EXPECT_EQ(readFile("TAV.DAT"), "NEW\r\n");
    EXPECT_EQ(accessListOf(path), was);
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
