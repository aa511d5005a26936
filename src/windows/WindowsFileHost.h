#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/FileHost.h"

namespace tav {

// The file host on Windows. It carries bytes and sorts the system's error
// codes into the file layer's failure kinds; it decides nothing else. Paths
// are UTF-8 here and UTF-16 for the system; names are told apart without
// regard to letter case, as the file system does.
//
// A file with the read-only attribute is refused as access denied before the
// system is asked, whoever runs the program.
class WindowsFileHost final : public FileHost {
public:
    HostResult<std::string> currentDirectory() override;
    char separator() const override { return '\\'; }
    bool namesIgnoreCase() const override { return true; }
    HostResult<FileHandle> openExisting(const std::string& path, FileAccess access) override;
    HostStatus create(const std::string& path) override;
    HostStatus close(FileHandle handle) override;
    HostResult<bool> isRegularFile(FileHandle handle) override;
    HostResult<std::uint64_t> length(FileHandle handle) override;
    HostStatus seek(FileHandle handle, std::uint64_t offset) override;
    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override;
    HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override;
    HostStatus truncate(FileHandle handle, std::uint64_t length) override;
    HostStatus sync(FileHandle handle) override;
};

// The failure kind of a system error code (GetLastError).
HostFailure failureOfSystemError(std::uint32_t code);

// The refusal for a system error code: its kind, the stage, and the system's
// own message for it.
HostRefusal refusalOfSystemError(std::uint32_t code, HostStage stage = HostStage::Unnamed);

// Opens an existing file (never creating it) for writing or for reading and
// writing; a directory or a file with the read-only attribute is refused.
// With `Links::Opened`, a reparse point under the name is opened itself, not
// what it leads to.
enum class Links : std::uint8_t { Followed, Opened };
HostResult<FileHandle> openFileForWriting(const std::wstring& path, FileAccess access,
                                          Links links = Links::Followed);

// A name in the system's UTF-16; nothing for one that is not UTF-8, which
// has no such form (never a different name in its place).
std::optional<std::wstring> widened(const std::string& utf8);
// The refusal of a name `widened` has no form of.
HostRefusal refusalOfName(HostStage stage = HostStage::Unnamed);
// The system's UTF-16 as UTF-8, for messages; an invalid sequence (a lone
// surrogate) becomes U+FFFD.
std::string narrowed(const std::wstring& utf16);
// The same, for a name that reaches a file again: nothing for one that is not
// valid UTF-16, whose U+FFFD would name another file.
std::optional<std::string> narrowedExactly(const std::wstring& utf16);

// The process's current directory, absolute, without a separator at its end
// except at a drive's root ("C:\").
HostResult<std::wstring> currentDirectoryWide(HostStage stage);
// The UTF-8 name of a directory; one that is not valid UTF-16 is refused as a
// bad name.
HostResult<std::string> nameOfDirectory(const std::wstring& directory, HostStage stage);

}  // namespace tav
