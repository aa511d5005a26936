/*
 * Turns POSIX file calls into the file layer's results: a value or Done on success, else a refusal
 * holding a failure kind, the stage and the system's words. Failing calls leave their reason in
 * errno, which is read through a table before another call can change it. Opening for writing is
 * shared with the replace host, so its rule about read-only files holds in both. Calls cut short
 * by a signal are made again, close excepted.
 */
#include "posix/PosixFileHost.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

// One row of the table that failureOfErrno searches from the top; the first row with the same
// errno decides.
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
    ErrnoKind{EINVAL, HostFailure::NotPossible},
    ErrnoKind{EOVERFLOW, HostFailure::NotPossible},
    ErrnoKind{ESPIPE, HostFailure::NotPossible},
};

// For ENOENT: a missing directory on the path, a missing file, or, when the
// directory cannot be looked at, that refusal itself (never a guess).
HostFailure missingOf(const std::string& path) {
    // For "data/log.txt" the directory looked at is "data"; for "/log.txt" it is "/", since
    // cutting at slash 0 would leave an empty name. A bare "log.txt" lies in the current
    // directory, so only the file can be missing.
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return HostFailure::NotFound;
    const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat info {};
    if (resumed([&] { return ::stat(directory.c_str(), &info); }) == 0) {
        return S_ISDIR(info.st_mode) ? HostFailure::NotFound : HostFailure::PathNotFound;
    }
    // The directory itself, or one above it, is missing.
    if (errno == ENOENT || errno == ENOTDIR) return HostFailure::PathNotFound;
    // Called without a path, so failureOfErrno cannot come back into this function.
    return failureOfErrno(errno);
}

// Reads errno, so it must run before any call that may change it; create builds its refusal before
// closing the descriptor for this reason.
HostRefusal lastRefusal(HostStage stage = HostStage::Unnamed, const std::string& path = {}) {
    return refusalOfErrno(errno, stage, path);
}

// A file-size limit stops a file as a full disk does.
bool noSpaceLeft(int error) {
    // Lets write report these errors as a short count instead of a refusal.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// All three write bits, 0222: a mode of 0444 leaves nothing under this mask, 0644 leaves 0200.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

// Only the ENOENT row has the kind NotFound, so only ENOENT with a path leads to a second look at
// the disk.
HostFailure failureOfErrno(int error, const std::string& path) {
    for (const auto& entry : kErrnoKinds) {
        if (entry.error != error) continue;
        if (entry.kind == HostFailure::NotFound && !path.empty()) return missingOf(path);
        return entry.kind;
    }
    return HostFailure::OtherDiskFailure;
}

// The look at the directory may change errno, but the words come from `error`, which was passed by
// value.
HostRefusal refusalOfErrno(int error, HostStage stage, const std::string& path) {
    return HostRefusal{failureOfErrno(error, path), stage, std::strerror(error)};
}

// EPERM counts as well, because some file systems without Unix owners answer chown or chmod with
// it. A plain denial with EPERM is therefore passed over too by callers that ask here.
bool isUnsupported(int error) {
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

HostResult<FileHandle> openForWriting(int directory, const std::string& name, FileAccess access,
                                      int extraFlags) {
    const int mode = access == FileAccess::WriteOnly ? O_WRONLY : O_RDWR;
    // Non-blocking only while opening, so that a pipe without a reader refuses
    // instead of hanging.
    const int fd = resumed([&] {
        return ::openat(directory, name.c_str(),
                        mode | extraFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    });
    if (fd < 0) {
        // The path is handed on only for AT_FDCWD: missingOf resolves it against the current
        // directory, which would be the wrong place for a name relative to another descriptor.
        // There ENOENT stays NotFound.
        return refusalOfErrno(errno, HostStage::Unnamed, directory == AT_FDCWD ? name : "");
    }
    // The refusal is built as the argument, before the body runs, so close cannot disturb the
    // errno it was made from.
    const auto give = [fd](HostRefusal refusal) {
        ::close(fd);
        return refusal;
    };
    // Looked at through the open file itself: nothing can be swapped in
    // between, and a look that fails refuses the open.
    struct stat info {};
    if (resumed([&] { return ::fstat(fd, &info); }) != 0)
        return give(lastRefusal(HostStage::Position));
    // The kernel lets the superuser write to a file of mode 0444, so the bits are tested here.
    // Devices and pipes are not held to this.
    if (S_ISREG(info.st_mode) && (info.st_mode & kAnyWrite) == 0) {
        return give(
            HostRefusal{HostFailure::AccessDenied, HostStage::Unnamed, "the file is read-only"});
    }
    // Only O_NONBLOCK is taken away and the other flags are kept, so later reads and writes on the
    // handle wait as usual.
    const int flags = resumed([&] { return ::fcntl(fd, F_GETFL); });
    if (flags < 0 || resumed([&] { return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) < 0) {
        return give(lastRefusal());
    }
    return fd;
}

HostResult<std::string> PosixFileHost::currentDirectory() {
    std::vector<char> buffer(256);
    // ERANGE means the name did not fit: 256 bytes, then 512, then 1024, until it does.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return lastRefusal(HostStage::OpenDirectory);
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

HostResult<FileHandle> PosixFileHost::openExisting(const std::string& path, FileAccess access) {
    return openForWriting(AT_FDCWD, path, access, 0);
}

HostStatus PosixFileHost::create(const std::string& path) {
    const int fd = resumed([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd < 0) return lastRefusal(HostStage::MakeNew, path);
    // A new file is an ordinary writable one whatever the umask takes away:
    // a read-only new file would refuse its own first line and stay empty.
    struct stat info {};
    if (resumed([&] { return ::fstat(fd, &info); }) != 0) {
        const HostRefusal refusal = lastRefusal(HostStage::MakeNew);
        ::close(fd);
        return refusal;
    }
    // With a umask of 0222 the file arrives as 0444 and becomes 0644. Where the file system cannot
    // change modes, the file is kept as it is.
    if (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR) &&
        resumed([&] { return ::fchmod(fd, (info.st_mode & 07777) | S_IWUSR); }) != 0 &&
        !isUnsupported(errno)) {
        const HostRefusal refusal = lastRefusal(HostStage::MakeNew);
        ::close(fd);
        return refusal;
    }
    // This is the member function, so a failing close is reported as a refusal of the Close stage.
    return close(fd);
}

HostStatus PosixFileHost::close(FileHandle handle) {
    // After EINTR the descriptor is gone all the same on this system.
    if (::close(handle) != 0 && errno != EINTR) return lastRefusal(HostStage::Close);
    return Done{};
}

HostResult<bool> PosixFileHost::isRegularFile(FileHandle handle) {
    struct stat info {};
    if (resumed([&] { return ::fstat(handle, &info); }) != 0) {
        return lastRefusal(HostStage::Position);
    }
    return static_cast<bool>(S_ISREG(info.st_mode));
}

HostResult<std::uint64_t> PosixFileHost::length(FileHandle handle) {
    struct stat info {};
    if (resumed([&] { return ::fstat(handle, &info); }) != 0) {
        return lastRefusal(HostStage::Position);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// The offset counts from the start of the file. A pipe cannot be positioned: ESPIPE becomes
// NotPossible.
HostStatus PosixFileHost::seek(FileHandle handle, std::uint64_t offset) {
    if (resumed([&] { return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET); }) < 0) {
        return lastRefusal(HostStage::Position);
    }
    return Done{};
}

// One successful read is enough, so fewer bytes than asked for may come back; 0 for a non-empty
// buffer means the end of the file.
HostResult<std::size_t> PosixFileHost::read(FileHandle handle, std::span<char> into) {
    for (;;) {
        const ssize_t got = ::read(handle, into.data(), into.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return lastRefusal(HostStage::Read);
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
        // Bytes already stored are reported before any error: if 600 of 1000 went out and the next
        // call fails, the result is 600. With nothing stored, a full disk gives 0 and other errors
        // a refusal, so callers must compare the count with what they asked for.
        if (put == 0 || noSpaceLeft(errno) || stored > 0) return stored;
        return lastRefusal(HostStage::Write);
    }
    return stored;
}

// Neither the handle's position nor the bytes before the new end change; a length beyond the old
// end extends the file with zeros.
HostStatus PosixFileHost::truncate(FileHandle handle, std::uint64_t newLength) {
    if (resumed([&] { return ::ftruncate(handle, static_cast<off_t>(newLength)); }) != 0) {
        return lastRefusal(HostStage::Write);
    }
    return Done{};
}

HostStatus PosixFileHost::sync(FileHandle handle) {
    if (resumed([&] { return ::fsync(handle); }) != 0) return lastRefusal(HostStage::Flush);
    return Done{};
}

}  // namespace tav
