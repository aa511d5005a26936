#pragma once

#include "files/FileHost.h"

namespace tav {

// The file host on a POSIX system. It carries bytes and sorts errno values into
// the file layer's failure kinds; it decides nothing else.
//
// A regular file whose permission bits grant writing to nobody is refused as
// access denied, also to root, so that a read-only file stays untouched
// whoever runs the program.
class PosixFileHost final : public FileHost {
public:
    HostResult<std::string> currentDirectory() override;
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

    HostResult<FileHandle> openNoFollow(const std::string& path, FileAccess access) override;
    HostResult<EntryInfo> inspect(const std::string& path) override;
    HostResult<std::string> linkTarget(const std::string& path) override;
    std::uint32_t runningUser() override;
    std::string runTag() override;
    HostResult<FileHandle> createExclusive(const std::string& path) override;
    HostResult<FileHandle> reopenCreated(const std::string& path, FileHandle created,
                                         FileAccess access) override;
    HostStatus setPermissions(FileHandle handle, const EntryInfo* like) override;
    HostStatus rename(const std::string& from, const std::string& to) override;
    HostStatus syncDirectory(const std::string& path) override;
    HostStatus remove(const std::string& path) override;

private:
    HostResult<FileHandle> openWith(const std::string& path, FileAccess access, int extraFlags);
};

// The failure kind of an errno value; `path` tells a missing file from a
// missing directory for ENOENT.
HostFailure failureOfErrno(int error, const std::string& path = {});

}  // namespace tav
