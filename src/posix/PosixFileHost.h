#pragma once

#include <cerrno>
#include <string>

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
    HostResult<bool> isRegularFile(FileHandle handle) override;
    HostResult<std::uint64_t> length(FileHandle handle) override;
    HostStatus seek(FileHandle handle, std::uint64_t offset) override;
    HostResult<std::size_t> read(FileHandle handle, std::span<char> into) override;
    HostResult<std::size_t> write(FileHandle handle, std::span<const char> bytes) override;
    HostStatus truncate(FileHandle handle, std::uint64_t length) override;
    HostStatus sync(FileHandle handle) override;
};

// The failure kind of an errno value; `path` tells a missing file from a
// missing directory for ENOENT.
HostFailure failureOfErrno(int error, const std::string& path = {});

// The refusal for an errno value: its kind, the stage, and the system's words.
HostRefusal refusalOfErrno(int error, HostStage stage = HostStage::Unnamed,
                           const std::string& path = {});

// Opens a file that exists (never creating it) for writing or for reading and
// writing, relative to the directory `directory` (or the current one for
// AT_FDCWD), with `extraFlags` added; a read-only regular file is refused.
HostResult<FileHandle> openForWriting(int directory, const std::string& name, FileAccess access,
                                      int extraFlags);

// Whether the file system cannot hold a mode, an owner or an attribute: such a
// refusal is carried on past.
bool isUnsupported(int error);

// A system call made again while a signal interrupts it (EINTR), so that a
// signal never fails a file step.
template <class Call>
auto resumed(const Call& call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace tav
