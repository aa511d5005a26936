// The terminal layer against a real pseudo-terminal: the start-up question
// about the cursor, and what is left in the terminal's input for the shell. Each case runs in a
// child that has the pseudo-terminal as its controlling terminal, as the program has its /dev/tty.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/Pause.h"
#include "posix/Signals.h"
#include "posix/StandardStreams.h"
#include "posix/Terminal.h"
#include "posix/TerminalKeys.h"
#include "support/ProgramWaits.h"

namespace tav {
namespace {

// A pseudo-terminal pair: the master end stays with the test.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            if (const char* name = ::ptsname(master)) slaveName = name;
        }
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (master >= 0) ::ioctl(master, TIOCSWINSZ, &size);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master >= 0 && !slaveName.empty(); }

    // Bytes the child sent, read until `wanted` has come or the time is up.
    std::string readUntil(const std::string& wanted, int milliseconds = 3000) const {
        std::string got;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd probe{master, POLLIN, 0};
            if (::poll(&probe, 1, 50) > 0) {
                char buffer[256];
                const auto n = ::read(master, buffer, sizeof buffer);
                if (n <= 0) break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return got;
    }
    void send(const std::string& bytes) const {
        [[maybe_unused]] const auto written = ::write(master, bytes.data(), bytes.size());
    }

    int master = -1;
    std::string slaveName;
};

// Runs `child` in a new session whose controlling terminal is the pty's slave,
// while `parent` talks to the master end. Returns the child's exit code (0 is
// success; anything else names the check that failed).
int runWithControllingTerminal(
    Pty& pty, const std::function<int()>& child, const std::function<void()>& parent = [] {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pty.master);
        ::setsid();
        const int slave =
            ::open(pty.slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        if (slave < 0) ::_exit(90);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::_exit(child());
    }
    if (pid < 0) return 91;
    parent();
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 92;
}

// Polls until the terminal's input queue holds `count` bytes (or gives up).
bool waitForPendingInput(const Terminal& terminal, std::size_t count) {
    for (int i = 0; i < 300 && terminal.pendingInputBytes() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return terminal.pendingInputBytes() >= count;
}

// A child for runWithControllingTerminal: its terminal in raw mode and the
// keys read from it, as the program has them, handed to `body`. The child's
// exit code is what `body` returns; 10 when the child has no terminal.
std::function<int()> withRawTerminalKeys(std::function<int(Terminal&, TerminalKeys&)> body) {
    return [body = std::move(body)] {
        Terminal terminal;
        if (!terminal.attached()) return 10;
        SignalWatch signals(terminal.fd(), terminal.savedSettings(), "");
        TerminalKeys keys(terminal, signals, {});
        terminal.enterRawMode();
        return body(terminal, keys);
    };
}

// The start-up question about the cursor: the answer is taken, and keys typed
// before and after it are kept in their order.
TEST(FrameAuditStart, CursorAnswerIsTakenAndKeysAroundItKeptInOrder) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const int result = runWithControllingTerminal(
        pty, withRawTerminalKeys([](Terminal& terminal, TerminalKeys& keys) {
            terminal.writeFrame(keys.startQueries());
            const auto cursor = keys.cursorAtStart();
            int code = 0;
            if (!cursor || cursor->row != 12 || cursor->column != 7) {
                code = 1;
            } else if (keys.readKey() != Key::character('a') ||
                       keys.readKey() != Key::character('b') ||
                       keys.readKey() != Key::character('c')) {
                code = 2;
            }
            terminal.restore({});
            return code;
        }),
        [&] {
            pty.readUntil("\x1b[6n");
            pty.send("ab\x1b[12;7Rc");
        });
    EXPECT_EQ(result, 0) << "1: cursor answer not taken; 2: keys around it lost or out of order";
}

// The terminal's own key sequences are asked for once, when its first bytes
// come, and every sequence is read with them: here a string the built-in
// forms take for F1 is this terminal's Delete.
TEST(FrameAuditStart, TheTerminalsOwnKeysAreAskedForWhenItsFirstBytesCome) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const int result = runWithControllingTerminal(
        pty,
        [] {
            Terminal terminal;
            if (!terminal.attached()) return 10;
            SignalWatch signals(terminal.fd(), terminal.savedSettings(), "");
            int asked = 0;
            TerminalKeys keys(terminal, signals, {}, [&asked] {
                ++asked;
                return std::vector<KeyRow>{{"\x1b[P", Key::named(KeyCode::Delete)}};
            });
            terminal.enterRawMode();
            terminal.writeFrame(keys.startQueries());
            int code = 0;
            if (asked != 0) {
                code = 1;
            } else if (keys.readKey() != Key::named(KeyCode::Delete) ||
                       keys.readKey() != Key::character('x') ||
                       keys.readKey() != Key::named(KeyCode::Delete)) {
                code = 2;
            } else if (asked != 1) {
                code = 3;
            }
            terminal.restore({});
            return code;
        },
        [&] {
            pty.readUntil("\x1b[6n");
            pty.send("\x1b[Px\x1b[P");
        });
    EXPECT_EQ(result, 0) << "1: asked before any byte came; 2: a sequence read without them; "
                            "3: asked more than once";
}

// The key that ends the closing pause stays whole in the terminal's input,
// also after the saved settings are back, for the shell to read.
TEST(FrameAuditPause, KeyThatEndsThePauseIsLeftWholeForTheShell) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int result = runWithControllingTerminal(
        pty, withRawTerminalKeys([&](Terminal& terminal, TerminalKeys& keys) {
            const pid_t self = ::getpid();
            [[maybe_unused]] const auto w = ::write(ready[1], &self, sizeof self);
            // A limit, so the test cannot hang if the key came before the pause.
            pause(1, keys);
            if (!waitForPendingInput(terminal, 3)) return 1;
            terminal.restore({});
            terminal.enterRawMode();
            const std::size_t left = terminal.pendingInputBytes();
            terminal.restore({});
            return left == 3 ? 0 : 2;
        }),
        [&] {
            pid_t child = 0;
            [[maybe_unused]] const auto r = ::read(ready[0], &child, sizeof child);
            // Inside the pause: asleep in its wait, which has a time limit.
            for (int i = 0;
                 i < 3000 && program_waits::placeOf(child) != program_waits::Place::TimedWait;
                 ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            pty.send("\x1b[A");
        });
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(result, 0)
        << "1: the key was taken by the pause; 2: giving the terminal back dropped it";
}

// Raw mode: no output translation either, so a line feed the display sends
// reaches the terminal as one line feed, not as CR LF.
TEST(FrameAuditRawMode, LeavesNoOutputTranslation) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const int result = runWithControllingTerminal(pty, [] {
        Terminal terminal;
        if (!terminal.attached()) return 10;
        terminal.enterRawMode();
        termios now{};
        ::tcgetattr(terminal.fd(), &now);
        const bool translates = (now.c_oflag & OPOST) != 0 && (now.c_oflag & ONLCR) != 0;
        terminal.restore({});
        return translates ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << "1: OPOST and ONLCR still on in raw mode";
}

// Only the controlling terminal is the console; another terminal device on a
// standard handle is "any other device".
TEST(FrameAuditConsole, OnlyTheControllingTerminalIsTheConsole) {
    Pty other;
    ASSERT_TRUE(other.ok());
    const int otherSlave = ::open(other.slaveName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(otherSlave, 0);
    EXPECT_FALSE(isConsoleHandle(otherSlave)) << "a terminal that is not this process's /dev/tty";
    ::close(otherSlave);

    Pty own;
    ASSERT_TRUE(own.ok());
    const int result = runWithControllingTerminal(own, [&] {
        const int handle = ::open(own.slaveName.c_str(), O_RDWR | O_NOCTTY);
        return handle >= 0 && isConsoleHandle(handle) ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: the controlling terminal itself is not taken as the console";
}

// The wait after "Hit any key to return to system" takes one whole key; keys
// typed after it are not the program's and stay for the shell.
TEST(FrameAuditReturnPrompt, KeysAfterTheOneThatEndsTheWaitStayForTheShell) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const int result = runWithControllingTerminal(
        pty, withRawTerminalKeys([](Terminal& terminal, TerminalKeys& keys) {
            if (!waitForPendingInput(terminal, 5)) return 1;
            if (keys.readKeyLeavingRest() != Key::named(KeyCode::Up)) return 2;
            const std::size_t left = terminal.pendingInputBytes();
            terminal.restore({});
            return left == 2 ? 0 : 3;
        }),
        [&] { pty.send("\x1b[Ayz"); });
    EXPECT_EQ(result, 0)
        << "2: not the whole cursor key; 3: the keys after it were taken from the terminal";
}

// A frame far larger than the terminal takes at once, written while signals
// keep coming (a timer every millisecond) and the other end reads slowly: with
// no signal mask around the write, every interrupted or short write must be
// resumed where it stopped, so every byte arrives once and in order.
TEST(FrameAuditWrite, InterruptedAndShortWritesAreResumedWhereTheyStopped) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    std::string frame;
    for (int i = 0; frame.size() < 256 * 1024; ++i) frame += "line " + std::to_string(i) + "\r\n";
    std::string got;
    const int result = runWithControllingTerminal(
        pty,
        [&frame] {
            Terminal terminal;
            if (!terminal.attached()) return 10;
            SignalWatch signals(terminal.fd(), terminal.savedSettings(), "");
            // Handled from the start, as every frame after the first is.
            signals.listen();
            terminal.enterRawMode();
            itimerval every{{0, 1000}, {0, 1000}};
            ::setitimer(ITIMER_REAL, &every, nullptr);
            terminal.writeFrame(frame);
            itimerval off{};
            ::setitimer(ITIMER_REAL, &off, nullptr);
            const bool gone = terminal.gone();
            terminal.restore({});
            return gone ? 1 : 0;
        },
        [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (got.size() < frame.size() && std::chrono::steady_clock::now() < until) {
                pollfd probe{pty.master, POLLIN, 0};
                if (::poll(&probe, 1, 50) <= 0) continue;
                char buffer[4096];
                const auto n = ::read(pty.master, buffer, sizeof buffer);
                if (n <= 0) break;
                got.append(buffer, static_cast<std::size_t>(n));
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    EXPECT_EQ(result, 0) << "1: the terminal was taken for gone";
    EXPECT_EQ(got.size(), frame.size());
    EXPECT_TRUE(got == frame) << "bytes lost, repeated or out of order";
}

}  // namespace
}  // namespace tav
