#pragma once

#include <cstdint>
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
    bool isRegularFile(FileHandle handle) override;
    HostResult<std::uint64_t> length(FileHandle handle) override;
    HostStatus seek(FileHandle handle, std::uint64_t offset) override;
    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override;
    HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override;
    HostStatus truncate(FileHandle handle, std::uint64_t length) override;
    HostStatus sync(FileHandle handle) override;

    // A whole replacement: links and owners are not this system's, so a name
    // is a file, a directory or something else (in place), and every file is
    // the running user's with one name.
    HostResult<FileHandle> openNoFollow(const std::string& path, FileAccess access) override {
        return openExisting(path, access);
    }
    HostResult<EntryInfo> inspect(const std::string& path) override;
    HostResult<std::string> linkTarget(const std::string& path) override;
    std::uint32_t runningUser() override { return 0; }
    std::string runTag() override;
    HostResult<FileHandle> createExclusive(const std::string& path) override;
    HostResult<FileHandle> reopenCreated(const std::string& path, FileHandle created,
                                         FileAccess access) override;
    HostStatus setPermissions(FileHandle handle, const EntryInfo* like) override;
    HostStatus rename(const std::string& from, const std::string& to) override;
    HostStatus syncDirectory(const std::string& path) override;
    HostStatus remove(const std::string& path) override;
};

// The failure kind of a system error code (GetLastError).
HostFailure failureOfSystemError(std::uint32_t code);

// UTF-8 and the system's UTF-16, both ways; an invalid sequence becomes
// U+FFFD.
std::wstring widened(const std::string& utf8);
std::string narrowed(const std::wstring& utf16);

}  // namespace tav
