// A terminal of the test tree: runs a program in a pseudo-terminal of its own,
// keeps every byte it writes, answers the start-up queries as told (at once
// like xterm, late, or never) and plays a script of steps. Unlike a shell it
// survives a hang-up itself, so a hang-up reaches the program only as a
// terminal that is gone, not as a SIGHUP.
//
//   pty_terminal [--log FILE] [--cursor now|late|never] [--shape N|never]
//                [--late-after TEXT] [--stdin-closed] [--size COLUMNSxROWS] [--grow]
//                -- STEP... -- PROGRAM [ARGS...]
//
// The terminal is 80x25 unless --size says otherwise; with --grow it takes
// the size a program asks for with CSI 8 ; rows ; columns t, as a window
// that can grow does.
//
// Steps: "expect:TEXT" (waits for TEXT after the last one found), "send:BYTES"
// (\r \n \e \xHH \\ understood), "kill:SIGNAL" (a number),
// "settings" (prints "settings same" or "settings differ": the terminal's
// settings against those before the program), "hangup" (closes the
// terminal; once the program has ended prints "waits after hangup N": how
// many times it slept in a poll again before it ended),
// "end" (waits for the end, prints "status N": 128+n after a signal),
// "stall" (the terminal stops taking output, as a paused one does, and
// nothing more is read from it: the program's next write finds no room),
// "touch:FILE" (creates FILE, for a program that watches for it),
// "dialogue:FILE" (answers every prompt, a "?" drawn on the screen, with the
// next line of FILE and Enter, presses a key at "Hit any key" until one
// counts, and returns when the program has ended or stops answering),
// "idle" (waits until the program sleeps in its wait for a key: a poll
// without a time limit), "asleep" (until it sleeps in any poll, the closing
// pause's timed ones too), "waits" (prints "timed waits N": how many
// separate sleeps in a poll with a time limit the steps above saw while
// they waited).
// Exit status 0, or 3 with a message on standard error when a step failed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/ProgramWaits.h"

namespace {

using program_waits::Place;

using Clock = std::chrono::steady_clock;
constexpr auto kStepLimit = std::chrono::seconds(10);
constexpr std::string_view kAskCursor = "\x1b[6n";
constexpr std::string_view kAskShape = "\x1bP$q q\x1b\\";

enum class When { Now, Late, Never };

struct Options {
    std::string log;
    When cursor = When::Now;
    std::string shape;  // empty: never answered
    std::string lateAfter = "? ";
    bool stdinClosed = false;
    unsigned short rows = 25;
    unsigned short columns = 80;
    bool grow = false;
    std::vector<std::string> steps;
    std::vector<std::string> program;
};

// What the program wrote so far, kept in the log also when a step fails.
std::string gLogPath;
const std::string* gOutput = nullptr;

void writeLog() {
    if (!gLogPath.empty() && gOutput) std::ofstream(gLogPath, std::ios::binary) << *gOutput;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "pty_terminal: %s\n", what.c_str());
    writeLog();
    std::exit(3);
}

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 'e':
                out += '\x1b';
                break;
            case 'x':
                out += static_cast<char>(
                    std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
                i += 2;
                break;
            default:
                out += next;
        }
    }
    return out;
}

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--stdin-closed") {
            o.stdinClosed = true;
            continue;
        }
        if (flag == "--grow") {
            o.grow = true;
            continue;
        }
        if (i + 1 >= argc) fail("missing value for " + std::string(flag));
        const std::string value = argv[++i];
        if (flag == "--log")
            o.log = value;
        else if (flag == "--cursor")
            o.cursor = value == "now" ? When::Now : value == "late" ? When::Late : When::Never;
        else if (flag == "--shape")
            o.shape = value == "never" ? "" : value;
        else if (flag == "--late-after")
            o.lateAfter = value;
        else if (flag == "--size" && value.find('x') != std::string::npos) {
            o.columns = static_cast<unsigned short>(std::stoi(value.substr(0, value.find('x'))));
            o.rows = static_cast<unsigned short>(std::stoi(value.substr(value.find('x') + 1)));
        } else
            fail("unknown option " + std::string(flag));
    }
    for (++i; i < argc && std::string_view(argv[i]) != "--"; ++i) o.steps.emplace_back(argv[i]);
    for (++i; i < argc; ++i) o.program.emplace_back(argv[i]);
    if (o.program.empty()) fail("no program");
    return o;
}

class Session {
public:
    explicit Session(const Options& options) : options_(options) {
        winsize size{options.rows, options.columns, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
        tcgetattr(slave_, &before_);
        int report[2];
        if (pipe(report) != 0) fail("pipe");
        leader_ = fork();
        if (leader_ == 0) {
            close(report[0]);
            runLeader(report[1]);
        }
        close(report[1]);
        report_ = report[0];
        // The program's pid comes first.
        if (read(report_, &program_, sizeof program_) != sizeof program_) fail("no program pid");
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        gLogPath = options.log;
        gOutput = &output_;
    }

    ~Session() { writeLog(); }

    void run() {
        for (const std::string& step : options_.steps) {
            const auto colon = step.find(':');
            const std::string name = step.substr(0, colon);
            const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
            if (name == "expect")
                expect(unescape(arg));
            else if (name == "send")
                send(unescape(arg));
            else if (name == "kill")
                kill(program_, std::atoi(arg.c_str()));
            else if (name == "settings")
                settings();
            else if (name == "hangup")
                hangup();
            else if (name == "end")
                end();
            else if (name == "stall")
                stall();
            else if (name == "dialogue")
                dialogue(arg);
            else if (name == "idle")
                waitForPlace({Place::KeyWait}, "its wait for a key");
            else if (name == "asleep")
                waitForPlace({Place::KeyWait, Place::TimedWait}, "a wait");
            else if (name == "waits")
                std::printf("timed waits %d\n", timedWaits_);
            else if (name == "touch")
                std::ofstream(arg).put('\n');
            else
                fail("unknown step " + step);
        }
    }

private:
    [[noreturn]] void runLeader(int report) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        // The leader stays through a hang-up, as a supervisor or nohup'd shell would.
        signal(SIGHUP, SIG_IGN);
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGHUP, SIG_DFL);
            close(master_);
            close(report);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            if (slave_ > 2) close(slave_);
            if (options_.stdinClosed) close(0);
            std::vector<char*> args;
            for (const auto& a : options_.program) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(master_);
        close(slave_);
        [[maybe_unused]] auto w = write(report, &child, sizeof child);
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
        }
        const long code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        w = write(report, &code, sizeof code);
        _exit(0);
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto n = write(master_, bytes.data(), bytes.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) fail("write to the terminal");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Output stopped as a paused terminal stops it (nothing more goes out,
    // whatever room there is), and nothing more read.
    void stall() {
        stalled_ = true;
        if (tcflow(slave_, TCOOFF) != 0) fail("stop the terminal's output");
    }

    // One poll and read of the terminal, at most until `until`.
    void pumpOnce(Clock::time_point until) {
        if (stalled_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            poll(nullptr, 0, static_cast<int>(std::max<long>(0, left.count())));
            return;
        }
        if (master_ < 0) return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return;
        char buffer[4096];
        const auto n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        output_.append(buffer, static_cast<std::size_t>(n));
        answer();
    }

    // Queries are answered in the order they came, as terminals do.
    void answer() {
        for (;;) {
            const auto cursorAt = output_.find(kAskCursor, cursorSearched_);
            const auto shapeAt = output_.find(kAskShape, shapeSearched_);
            if (cursorAt == std::string::npos && shapeAt == std::string::npos) break;
            if (shapeAt < cursorAt) {
                shapeSearched_ = shapeAt + kAskShape.size();
                if (!options_.shape.empty()) queue("\x1bP1$r" + options_.shape + " q\x1b\\");
            } else {
                cursorSearched_ = cursorAt + kAskCursor.size();
                if (options_.cursor != When::Never) queue("\x1b[3;5R");
            }
        }
        growIfAsked();
        if (!held_.empty() && (options_.cursor != When::Late ||
                               output_.find(options_.lateAfter) != std::string::npos)) {
            send(held_);
            held_.clear();
        }
    }
    void queue(const std::string& answer) { held_ += answer; }

    // CSI 8 ; rows ; columns t: a window that can grow takes that size, and
    // the kernel tells the program with SIGWINCH.
    void growIfAsked() {
        for (;;) {
            const auto at = output_.find("\x1b[8;", growSearched_);
            if (at == std::string::npos) return;
            const auto end = output_.find('t', at);
            if (end == std::string::npos) return;
            growSearched_ = end + 1;
            const std::string body = output_.substr(at + 4, end - at - 4);
            const auto separator = body.find(';');
            if (!options_.grow || separator == std::string::npos) continue;
            winsize size{static_cast<unsigned short>(std::stoi(body.substr(0, separator))),
                         static_cast<unsigned short>(std::stoi(body.substr(separator + 1))), 0, 0};
            ioctl(master_, TIOCSWINSZ, &size);
        }
    }

    void expect(const std::string& text) {
        const auto until = Clock::now() + kStepLimit;
        for (;;) {
            const auto at = output_.find(text, expectFrom_);
            if (at != std::string::npos) {
                expectFrom_ = at + text.size();
                return;
            }
            if (Clock::now() >= until) fail("timed out waiting for: " + text);
            pumpOnce(until);
        }
    }

    // Looks often enough that a wait of a few milliseconds is seen; what the
    // program wrote before it got there is read meanwhile.
    void waitForPlace(std::initializer_list<Place> wanted, const std::string& what) {
        const auto until = Clock::now() + kStepLimit;
        for (;;) {
            const Place place = program_waits::placeOf(program_);
            if (place == Place::TimedWait && lastPlace_ != Place::TimedWait) ++timedWaits_;
            lastPlace_ = place;
            if (std::find(wanted.begin(), wanted.end(), place) != wanted.end()) break;
            if (place == Place::Gone) fail("the program ended before " + what);
            if (Clock::now() >= until) fail("timed out waiting for " + what);
            pumpOnce(Clock::now() + std::chrono::milliseconds(1));
        }
        // Its last frame went out before it slept.
        while (master_ >= 0 && !stalled_) {
            const auto size = output_.size();
            pumpOnce(Clock::now());
            if (output_.size() == size) break;
        }
    }

    void settings() {
        termios now{};
        tcgetattr(slave_, &now);
        const bool same = now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
                          now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
                          std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
        std::printf("settings %s\n", same ? "same" : "differ");
    }

    // Waits for the leader's report of the program's end.
    void waitForEnd() {
        if (ended_) return;
        const auto until = Clock::now() + kStepLimit;
        for (;;) {
            pollfd fd{report_, POLLIN, 0};
            if (poll(&fd, 1, 5) > 0) break;
            if (Clock::now() >= until) fail("the program did not end");
            pumpOnce(Clock::now() + std::chrono::milliseconds(5));
        }
        if (read(report_, &status_, sizeof status_) != sizeof status_) fail("no report of the end");
        while (master_ >= 0) {
            const auto size = output_.size();
            pumpOnce(Clock::now() + std::chrono::milliseconds(20));
            if (output_.size() == size) break;
        }
        int status = 0;
        waitpid(leader_, &status, 0);
        ended_ = true;
    }

    // The terminal closed; until the program has ended, each time it is seen
    // asleep in a poll again (not the sleep it may still be in) is counted.
    void hangup() {
        close(master_);
        master_ = -1;
        int waits = 0;
        bool awake = false;
        const auto until = Clock::now() + kStepLimit;
        for (Place place = program_waits::placeOf(program_); place != Place::Gone;
             place = program_waits::placeOf(program_)) {
            const bool asleep = place == Place::TimedWait || place == Place::KeyWait;
            if (asleep && awake) ++waits;
            awake = !asleep;
            if (Clock::now() >= until) fail("the program did not end");
            pollfd fd{report_, POLLIN, 0};
            poll(&fd, 1, 1);
        }
        waitForEnd();
        std::printf("waits after hangup %d\n", waits);
    }

    void dialogue(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> answers;
        for (std::string line; std::getline(in, line);) answers.push_back(line);
        std::size_t answered = 0;
        std::size_t promptsFrom = 0;
        auto lastKey = Clock::now();
        const auto until = Clock::now() + 3 * kStepLimit;
        while (Clock::now() < until) {
            pollfd fd{report_, POLLIN, 0};
            if (poll(&fd, 1, 0) > 0) return;
            pumpOnce(Clock::now() + std::chrono::milliseconds(20));
            // A prompt's "?", never the one of a mode sequence (CSI ?).
            for (auto at = output_.find('?', promptsFrom); at != std::string::npos;
                 at = output_.find('?', promptsFrom)) {
                promptsFrom = at + 1;
                if (at > 0 && output_[at - 1] == '[') continue;
                if (answered < answers.size()) send(answers[answered++] + "\r");
            }
            if (output_.find("Hit any key", expectFrom_) != std::string::npos &&
                Clock::now() - lastKey > std::chrono::milliseconds(100)) {
                send("x");
                lastKey = Clock::now();
            }
        }
    }

    void end() {
        waitForEnd();
        std::printf("status %ld\n", status_);
    }

    const Options& options_;
    int master_ = -1;
    int slave_ = -1;
    int report_ = -1;
    pid_t leader_ = -1;
    pid_t program_ = -1;
    termios before_{};
    std::string output_;
    std::string held_;
    std::size_t cursorSearched_ = 0;
    std::size_t growSearched_ = 0;
    std::size_t shapeSearched_ = 0;
    std::size_t expectFrom_ = 0;
    long status_ = 0;
    bool ended_ = false;
    bool stalled_ = false;
    Place lastPlace_ = Place::Elsewhere;
    int timedWaits_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    Session session(options);
    session.run();
    std::fflush(stdout);
    return 0;
}
