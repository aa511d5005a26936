#include "posix/PosixFileHost.h"

#include <array>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

struct ErrnoKind {
    int error;
    HostFailure kind;
};

// Everything not listed is a disk-level failure of no particular kind.
constexpr std::array kErrnoKinds{
    ErrnoKind{ENOENT, HostFailure::NotFound},
    ErrnoKind{ENOTDIR, HostFailure::PathNotFound},
    ErrnoKind{EACCES, HostFailure::AccessDenied},
    ErrnoKind{EPERM, HostFailure::AccessDenied},
    ErrnoKind{EISDIR, HostFailure::AccessDenied},
    ErrnoKind{EAGAIN, HostFailure::SharingViolation},
    ErrnoKind{EBUSY, HostFailure::SharingViolation},
    ErrnoKind{ETXTBSY, HostFailure::SharingViolation},
    ErrnoKind{EROFS, HostFailure::WriteProtected},
    ErrnoKind{ENOSPC, HostFailure::NoSpace},
    ErrnoKind{EDQUOT, HostFailure::NoSpace},
    ErrnoKind{EMFILE, HostFailure::NoFreeHandle},
    ErrnoKind{ENFILE, HostFailure::NoFreeHandle},
    ErrnoKind{ENOMEDIUM, HostFailure::DriveNotReady},
    ErrnoKind{EMEDIUMTYPE, HostFailure::UnknownMedium},
    ErrnoKind{ENXIO, HostFailure::InvalidUnit},
    ErrnoKind{ENODEV, HostFailure::InvalidUnit},
};

bool directoryOfExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat info {};
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

HostFailure lastFailure(const std::string& path = {}) {
    return failureOfErrno(errno, path);
}

bool isReadOnlyFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool noSpaceLeft(int error) {
    return error == ENOSPC || error == EDQUOT;
}

}  // namespace

HostFailure failureOfErrno(int error, const std::string& path) {
    for (const auto& entry : kErrnoKinds) {
        if (entry.error != error) continue;
        if (entry.kind == HostFailure::NotFound && !path.empty() && !directoryOfExists(path)) {
            return HostFailure::PathNotFound;
        }
        return entry.kind;
    }
    return HostFailure::OtherDiskFailure;
}

HostResult<std::string> PosixFileHost::currentDirectory() {
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return lastFailure();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

HostResult<FileHandle> PosixFileHost::openExisting(const std::string& path, FileAccess access) {
    if (isReadOnlyFile(path)) return HostFailure::AccessDenied;
    const int mode = access == FileAccess::WriteOnly ? O_WRONLY : O_RDWR;
    // Non-blocking only while opening, so that a pipe without a reader refuses
    // instead of hanging.
    const int fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return lastFailure(path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const HostFailure failure = lastFailure();
        ::close(fd);
        return failure;
    }
    return fd;
}

HostStatus PosixFileHost::create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return lastFailure(path);
    // A new file is an ordinary writable one whatever the umask takes away:
    // a read-only new file would refuse its own first line and stay empty.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR)) {
        ::fchmod(fd, (info.st_mode & 07777) | S_IWUSR);
    }
    return close(fd);
}

HostStatus PosixFileHost::close(FileHandle handle) {
    // After EINTR the descriptor is gone all the same on this system.
    if (::close(handle) != 0 && errno != EINTR) return lastFailure();
    return Done{};
}

bool PosixFileHost::isRegularFile(FileHandle handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

HostResult<std::uint64_t> PosixFileHost::length(FileHandle handle) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return lastFailure();
    return static_cast<std::uint64_t>(info.st_size);
}

HostStatus PosixFileHost::seek(FileHandle handle, std::uint64_t offset) {
    if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return lastFailure();
    return Done{};
}

HostResult<std::size_t> PosixFileHost::read(FileHandle handle, std::span<char> into) {
    for (;;) {
        const ssize_t got = ::read(handle, into.data(), into.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return lastFailure();
    }
}

// Stores as much as the device takes; a full disk shows as fewer bytes stored.
HostResult<std::size_t> PosixFileHost::write(FileHandle handle, std::span<const char> bytes) {
    std::size_t stored = 0;
    while (stored < bytes.size()) {
        const ssize_t put = ::write(handle, bytes.data() + stored, bytes.size() - stored);
        if (put > 0) {
            stored += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put == 0 || noSpaceLeft(errno) || stored > 0) return stored;
        return lastFailure();
    }
    return stored;
}

HostStatus PosixFileHost::truncate(FileHandle handle, std::uint64_t newLength) {
    if (::ftruncate(handle, static_cast<off_t>(newLength)) != 0) return lastFailure();
    return Done{};
}

HostStatus PosixFileHost::sync(FileHandle handle) {
    if (::fsync(handle) != 0) return lastFailure();
    return Done{};
}

}  // namespace tav
