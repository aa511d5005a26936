#include "posix/PosixFileHost.h"

#include <array>
#include <cerrno>
#include <string>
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
    ErrnoKind{EFBIG, HostFailure::NoSpace},
    ErrnoKind{EEXIST, HostFailure::AlreadyExists},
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

// A file-size limit stops a file as a full disk does.
bool noSpaceLeft(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFilePermissions = 0666;

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::Regular;
    if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    return EntryKind::Other;
}

// The umask can only be read by setting it; it is put back at once.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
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
    return openWith(path, access, 0);
}

HostResult<FileHandle> PosixFileHost::openNoFollow(const std::string& path, FileAccess access) {
    return openWith(path, access, O_NOFOLLOW);
}

HostResult<FileHandle> PosixFileHost::openWith(const std::string& path, FileAccess access,
                                               int extraFlags) {
    if (isReadOnlyFile(path)) return HostFailure::AccessDenied;
    const int mode = access == FileAccess::WriteOnly ? O_WRONLY : O_RDWR;
    // Non-blocking only while opening, so that a pipe without a reader refuses
    // instead of hanging.
    const int fd = ::open(path.c_str(), mode | extraFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

namespace tav {

HostResult<EntryInfo> PosixFileHost::inspect(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return EntryInfo{};
        return lastFailure(path);
    }
    return EntryInfo{kindOf(info.st_mode),
                     static_cast<std::uint32_t>(info.st_mode & kPermissionBits), info.st_uid,
                     info.st_gid, static_cast<std::uint64_t>(info.st_nlink)};
}

HostResult<std::string> PosixFileHost::linkTarget(const std::string& path) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) return lastFailure(path);
        if (static_cast<std::size_t>(got) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t PosixFileHost::runningUser() {
    return ::geteuid();
}

std::string PosixFileHost::runTag() {
    return std::to_string(::getpid());
}

HostResult<FileHandle> PosixFileHost::createExclusive(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
               S_IRUSR | S_IWUSR);
    if (fd < 0) return lastFailure(path);
    return fd;
}

// By name again, but never through a link, and only the same file.
HostResult<FileHandle> PosixFileHost::reopenCreated(const std::string& path, FileHandle created,
                                                    FileAccess access) {
    const int mode = access == FileAccess::WriteOnly ? O_WRONLY : O_RDWR;
    const int fd = ::open(path.c_str(), mode | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return lastFailure(path);
    struct stat opened {};
    struct stat original {};
    if (::fstat(fd, &opened) != 0 || ::fstat(created, &original) != 0 ||
        opened.st_dev != original.st_dev || opened.st_ino != original.st_ino) {
        ::close(fd);
        return HostFailure::AccessDenied;
    }
    return fd;
}

HostStatus PosixFileHost::setPermissions(FileHandle handle, const EntryInfo* like) {
    if (like == nullptr) {
        // As a new file is created: writable by its owner whatever the umask.
        const mode_t mode = (kNewFilePermissions & ~currentUmask()) | S_IWUSR;
        if (::fchmod(handle, mode) != 0) return lastFailure();
        return Done{};
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0) return lastFailure();
    // Only the superuser may give a file away; an owner change clears the
    // set-user and set-group bits, so the mode comes after it.
    if (::geteuid() == 0 && (info.st_uid != like->owner || info.st_gid != like->group) &&
        ::fchown(handle, like->owner, like->group) != 0) {
        return lastFailure();
    }
    if (::fchmod(handle, static_cast<mode_t>(like->permissions)) != 0) return lastFailure();
    return Done{};
}

HostStatus PosixFileHost::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastFailure(to);
    return Done{};
}

HostStatus PosixFileHost::syncDirectory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastFailure(path);
    // A file system that cannot flush a directory says EINVAL: nothing to do.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const HostFailure failure = synced ? HostFailure::OtherDiskFailure : lastFailure();
    ::close(fd);
    if (!synced) return failure;
    return Done{};
}

HostStatus PosixFileHost::remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return lastFailure(path);
    return Done{};
}

}  // namespace tav
