#include "posix/DoorFileReading.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

constexpr std::size_t kMostRead = std::size_t{1} << 20;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

DoorFileRead unreadable(int error) {
    return {DoorFileRead::State::Unreadable, {}, std::strerror(error)};
}

DoorFileRead refused() {
    return {DoorFileRead::State::Unreadable,
            {},
            "a link or second name that others could have put there"};
}

// The rule for replacing a door file: a link is followed only in a directory
// writable by nobody but its owner, or when it belongs to the running user
// or to the directory's owner; a second name of a file, in a directory others
// may write to, only when the file belongs to the running user who is not root.
bool mayUse(const char* name, const struct stat& entry) {
    struct stat directory {};
    if (::stat(".", &directory) != 0) return false;
    const uid_t user = ::geteuid();
    const bool othersMayWrite =
        (directory.st_mode & kWritableByOthers) != 0 || directory.st_uid != user;
    if (S_ISLNK(entry.st_mode)) {
        if ((directory.st_mode & kWritableByOthers) != 0 && entry.st_uid != user &&
            entry.st_uid != directory.st_uid) {
            return false;
        }
        struct stat target {};
        if (::stat(name, &target) != 0) return true;  // the open says what is wrong
        return target.st_nlink <= 1 || !othersMayWrite || (target.st_uid == user && user != 0);
    }
    return entry.st_nlink <= 1 || !othersMayWrite || (entry.st_uid == user && user != 0);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

DoorFileRead readDoorFile(PosixFileHost&, const char* name) {
    struct stat entry {};
    if (::lstat(name, &entry) != 0) {
        if (errno == ENOENT) return {};
        return unreadable(errno);
    }
    if (!mayUse(name, entry)) return refused();
    // Not blocking: a pipe under the name must not hold the run at the open.
    const Descriptor file(::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd() < 0) return errno == ENOENT ? DoorFileRead{} : unreadable(errno);
    struct stat opened {};
    if (::fstat(file.fd(), &opened) != 0) return unreadable(errno);
    if (S_ISDIR(opened.st_mode)) return unreadable(EISDIR);
    DoorFileRead read{DoorFileRead::State::Read, {}, {}};
    if (!S_ISREG(opened.st_mode)) return read;
    std::array<char, 65536> chunk{};
    while (read.bytes.size() < kMostRead) {
        const ssize_t got = ::read(file.fd(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unreadable(errno);
        if (got == 0) break;
        read.bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return read;
}

}  // namespace tav
