#include "posix/StandardStreams.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "base/RuntimeError.h"
#include "posix/Signals.h"

namespace tav {

bool isConsoleHandle(int fd) {
    // tcgetsid answers only for the terminal that controls our session.
    return ::isatty(fd) == 1 && ::tcgetsid(fd) != -1;
}

void openClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

PosixStandardOutput::PosixStandardOutput() : console_(isConsoleHandle(STDOUT_FILENO)) {}

void PosixStandardOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a reader that went away: nothing left to tell it
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

PipedKeys::PipedKeys(SignalWatch& signals, std::function<void()> beforeWait,
                     std::function<void()> serveSignals)
    : signals_(signals),
      beforeWait_(std::move(beforeWait)),
      serveSignals_(std::move(serveSignals)) {}

bool PipedKeys::fill(bool wait) {
    if (next_ < buffer_.size()) return true;
    if (ended_) return false;
    for (;;) {
        if (serveSignals_) serveSignals_();
        if (const auto stop = signals_.pendingStop()) throw SignalStop{*stop};
        if (wait && beforeWait_) beforeWait_();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
        if (::poll(fds, 2, wait ? -1 : 0) <= 0 && !wait) return false;
        if (fds[1].revents != 0) signals_.drainWake();
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            if (!wait) return false;
            continue;
        }
        char chunk[4096];
        const auto got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            ended_ = true;
            buffer_ = encoding_.finish();
            next_ = 0;
            return !buffer_.empty();
        }
        buffer_ = encoding_.decode(std::string_view(chunk, static_cast<std::size_t>(got)));
        next_ = 0;
        if (!buffer_.empty()) return true;  // else a character or the mark goes on in the next read
    }
}

namespace {

constexpr std::uint8_t kLineFeed = 10;

}  // namespace

Key PipedKeys::readKey() {
    for (;;) {
        if (!fill(true)) return lineEnds_.atEnd();
        if (const auto key = lineEnds_.keyFor(static_cast<std::uint8_t>(buffer_[next_++]))) {
            return *key;
        }
    }
}

// The LF of a CR LF is no key: it is taken here so that a key is waiting only
// when readKey has one to give without a wait.
bool PipedKeys::keyWaiting() {
    for (;;) {
        if (!fill(false)) return ended_ && lineEnds_.endFinishesLine();
        const auto byte = static_cast<std::uint8_t>(buffer_[next_]);
        if (byte != kLineFeed) return true;
        PipedLineEnds probe = lineEnds_;
        if (probe.keyFor(byte)) return true;
        lineEnds_ = probe;
        ++next_;
    }
}

}  // namespace tav
