#include "posix/Terminal.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tav {

namespace {

// A call a signal interrupted before it did anything is made again.
template <class Call>
int resumed(Call call) {
    int result = 0;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

Terminal::Terminal() {
    // Non-blocking: a terminal that stops reading must not hold up a signal's
    // end of the run in write(). Ours alone: /dev/tty opened afresh shares
    // the flag with no one.
    fd_ = resumed([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); });
    if (fd_ >= 0 && resumed([&] { return ::tcgetattr(fd_, &saved_); }) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Terminal::~Terminal() {
    restore({});
    if (fd_ >= 0) ::close(fd_);
}

// /dev/tty's own device number is that of /dev/tty; the terminal behind it
// is asked for (Linux), in the kernel's encoding of a device number.
bool Terminal::isThisTerminal(int fd) const {
#ifdef TIOCGDEV
    unsigned int device = 0;
    struct stat other {};
    if (!attached() || ::ioctl(fd_, TIOCGDEV, &device) != 0 || ::fstat(fd, &other) != 0) {
        return false;
    }
    const unsigned int majorNumber = (device & 0xfff00u) >> 8;
    const unsigned int minorNumber = (device & 0xffu) | ((device >> 12) & 0xfff00u);
    return S_ISCHR(other.st_mode) && major(other.st_rdev) == majorNumber &&
           minor(other.st_rdev) == minorNumber;
#else
    (void)fd;
    return false;
#endif
}

unsigned char Terminal::eraseChar() const {
    const unsigned char erase = attached() ? saved_.c_cc[VERASE] : 0x7F;
    return erase == _POSIX_VDISABLE ? 0x7F : erase;
}

std::optional<TerminalSize> Terminal::size() const {
    winsize ws{};
    if (!attached() || ::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return std::nullopt;
    return TerminalSize{ws.ws_row, ws.ws_col};
}

bool Terminal::enterRawMode() {
    if (!attached()) return true;
    termios raw = saved_;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    // No output translation either: every byte of a frame reaches the terminal as sent.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (resumed([&] { return ::tcsetattr(fd_, TCSANOW, &raw); }) == 0) {
        raw_ = true;
        rawSettings_ = raw;
        // Counted once raw: in canonical mode a line not yet ended is not.
        typedAhead_ = pendingInputBytes();
    }
    return raw_;
}

void Terminal::reapplyRawMode() {
    if (attached() && raw_) resumed([&] { return ::tcsetattr(fd_, TCSANOW, &rawSettings_); });
}

void Terminal::restore(std::string_view finalBytes) {
    if (!attached() || !raw_) return;
    if (!finalBytes.empty()) writeFrame(finalBytes);
    // TCSANOW: a key that ended the closing pause stays for the shell.
    resumed([&] { return ::tcsetattr(fd_, TCSANOW, &saved_); });
    raw_ = false;
}

void Terminal::writeFrame(std::string_view bytes) {
    if (!attached() || gone_) return;
    // No signal mask: the handlers only record, and an interrupted or short
    // write is resumed here where it stopped.
    while (!bytes.empty()) {
        const auto written = ::write(fd_, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitForRoom()) return;
        } else if (errno != EINTR) {
            gone_ = true;
            return;
        }
    }
}

bool Terminal::waitForRoom() {
    const int stopFd = stopFd_ ? stopFd_() : -1;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if ((fds[0].revents & POLLOUT) != 0) return true;
        noteHangup(fds[0].revents);
        return false;  // gone, or the run is ending
    }
}

void Terminal::noteHangup(short pollEvents) {
    if ((pollEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0) gone_ = true;
}

std::size_t Terminal::pendingInputBytes() const {
    int count = 0;
    if (!attached() || ::ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
}

ShellLineEnds Terminal::shellLineEnds() const {
    return {(saved_.c_iflag & ICRNL) != 0, (saved_.c_iflag & INLCR) != 0,
            (saved_.c_iflag & IGNCR) != 0};
}

std::size_t Terminal::takeTypedAhead(std::size_t count) {
    const std::size_t ahead = std::min(count, typedAhead_);
    typedAhead_ -= ahead;
    return ahead;
}

long Terminal::readReady(char* buffer, std::size_t size) {
    if (!attached() || gone_) return -1;
    const auto got = ::read(fd_, buffer, size);
    if (got > 0) return got;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    gone_ = true;
    return -1;
}

}  // namespace tav
