// Side-by-side figures for tavconfig, `dialog --form` and bash's readline, each
// run in an 80x25 pseudo-terminal of our own. Not a test: it prints a table.
//
//   tav_pty_bench --ours PATH [--other [NAME=]PATH]... [--floor PATH] [--runs N] [--dialog PATH]
//                 [--bash PATH] [--whiptail PATH] [--strace PATH]
//
// --other [NAME=]PATH is another build of tavconfig (the one before a change,
// say), run beside the first in the same rounds, and may be given more than
// once; --floor is the static C floor program.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tav::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr unsigned short kScreenRows = 25;
constexpr unsigned short kColumns = 80;
constexpr std::string_view kAskCursor = "\x1b[6n";
constexpr std::string_view kCursorAnswer = "\x1b[1;1R";
constexpr std::string_view kAskShape = "\x1bP$q q\x1b\\";
constexpr std::string_view kShapeAnswer = "\x1bP1$r2 q\x1b\\";

// How the terminal takes the start-up queries: answered at once, as a local
// emulator does, or never, as a serial line or a plain emulator.
enum class Answers { AtOnce, Never };
// Output that stops for this long counts as a finished picture.
constexpr Millis kDrawnQuiet{200.0};
// A key's echo is over when nothing more comes for this long.
constexpr Millis kEchoQuiet{40.0};
constexpr Millis kStartLimit{5000.0};

// The thirteen prompts of page 1, in the order they are asked.
constexpr std::array<std::string_view, 13> kPage1Prompts = {
    "File name #1 ",         "File description ",
    "File #1 path ",         "File name #2 ",
    "File description ",     "File #2 path ",
    "File name #3",          "File description ",
    "File #3 path ",         "Upgrade to what security level ",
    "Com Port for DSZ ",     "Path to USERINFO.DAT ",
    "Path to Activity log ",
};
constexpr std::string_view kLastHint = "(Include filename)";

// One program running in a pseudo-terminal; every byte it writes is kept with
// the time it arrived, and its cursor-position queries are answered.
class PtySession {
public:
    PtySession(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
               Answers answers = Answers::AtOnce)
        : answers_(answers) {
        program_ = argv.front();
        start_ = Clock::now();
        winsize size{kScreenRows, kColumns, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) fail("forkpty");
        if (pid_ == 0) execChild(argv, workDir);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession() {
        dumpOutput();
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            reap();
        }
        if (master_ >= 0) close(master_);
    }

    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }
    Millis sinceStart(Clock::time_point t) const { return t - start_; }
    // When the first byte came: the cost of starting the process, before any drawing.
    std::optional<Clock::time_point> firstByteAt() const { return firstByte_; }

    void send(std::string_view keys) {
        while (!keys.empty()) {
            const ssize_t n = write(master_, keys.data(), keys.size());
            if (n < 0 && errno == EINTR) continue;
            // The program's input queue is full: take its output meanwhile.
            if (n < 0 && errno == EAGAIN) {
                pump(Clock::now() + std::chrono::milliseconds(1));
                continue;
            }
            if (n < 0) fail("write to pty");
            keys.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads until `done` holds for the output, or `limit` passes. True when it held.
    bool waitFor(const std::function<bool(const std::string&)>& done, Millis limit) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        while (!done(output_)) {
            if (Clock::now() >= until || !pump(until)) return done(output_);
        }
        return true;
    }

    bool waitForText(std::string_view text, std::size_t from, Millis limit) {
        return waitFor(
            [&](const std::string& out) { return out.find(text, from) != std::string::npos; },
            limit);
    }

    // Reads until nothing has come for `quiet`; gives back the time of the last byte.
    Clock::time_point waitQuiet(Millis quiet, Millis limit) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        while (Clock::now() < until) {
            const auto quietEnd = lastByte_ + std::chrono::duration_cast<Clock::duration>(quiet);
            const auto now = Clock::now();
            if (now >= quietEnd) break;
            if (!pump(std::min(quietEnd, until))) break;
        }
        return lastByte_;
    }

    // Sends a key and counts the bytes of its echo.
    std::size_t echoBytes(std::string_view key) {
        const std::size_t before = output_.size();
        send(key);
        waitFor([before](const std::string& out) { return out.size() > before; }, Millis{500.0});
        waitQuiet(kEchoQuiet, Millis{1000.0});
        return output_.size() - before;
    }

    // Left arrow as the terminal sends it: SS3 form once the program has
    // switched on application cursor keys (DECCKM), CSI form otherwise.
    std::string_view leftKey() const {
        const auto on = output_.rfind("\x1b[?1h"), off = output_.rfind("\x1b[?1l");
        const bool application = on != std::string::npos && (off == std::string::npos || off < on);
        return application ? "\x1bOD" : "\x1b[D";
    }

    // Peak resident set so far, in kB, from /proc.
    long peakResidentKb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        }
        return -1;
    }

    // Minor page faults so far, from /proc (the tenth field after the name).
    long minorFaults() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int i = 0; i < 7 && fields >> field; ++i) {
        }
        return fields >> field ? std::strtol(field.c_str(), nullptr, 10) : -1;
    }

    // CPU time the process has used so far, in ms, from /proc/PID/schedstat
    // (nanoseconds on the CPU): unlike the wall clock, a busy machine leaves
    // it nearly as it is.
    double cpuMs() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
        double nanoseconds = -1;
        stat >> nanoseconds;
        return nanoseconds < 0 ? -1 : nanoseconds / 1e6;
    }

    // Sends `signo` and waits (on a pidfd, so the end is seen when it comes)
    // until the process is reaped; the time from the kill to the reaping. The
    // program's last bytes are read meanwhile, so no write of its can block.
    std::optional<double> endAfterSignal(int signo, Millis limit) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0) return std::nullopt;
        const auto sent = Clock::now();
        kill(pid_, signo);
        const auto until = sent + std::chrono::duration_cast<Clock::duration>(limit);
        std::optional<double> ms;
        while (Clock::now() < until) {
            pollfd fds[2] = {{pidfd, POLLIN, 0}, {master_, POLLIN, 0}};
            const timespec slice{0, 1000000};
            if (ppoll(fds, 2, &slice, nullptr) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) {
                std::array<char, 4096> buffer{};
                const ssize_t n = read(master_, buffer.data(), buffer.size());
                if (n > 0) output_.append(buffer.data(), static_cast<std::size_t>(n));
            }
            if (fds[0].revents & POLLIN) {
                int status = 0;
                if (waitpid(pid_, &status, 0) == pid_) {
                    ms = Millis(Clock::now() - sent).count();
                    reaped_ = true;
                }
                break;
            }
        }
        close(pidfd);
        return ms;
    }

    // Waits for the program to end by itself; kills it after `limit`.
    bool waitExit(Millis limit) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        while (Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return true;
            }
            pump(std::min(until, Clock::now() + std::chrono::milliseconds(20)));
        }
        return false;
    }

private:
    [[noreturn]] static void execChild(const std::vector<std::string>& argv,
                                       const std::filesystem::path& workDir) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("INPUTRC", "/dev/null", 1);
        unsetenv("COLORTERM");
        unsetenv("TMUX");
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    // With TAV_PTY_DUMP set to a directory, each session's bytes are kept there
    // for looking at by hand (the last session of each program wins).
    void dumpOutput() const {
        const char* dir = std::getenv("TAV_PTY_DUMP");
        if (!dir) return;
        std::ofstream(std::filesystem::path(dir) /
                          (std::filesystem::path(program_).filename().string() + ".out"),
                      std::ios::binary)
            << output_;
    }

    [[noreturn]] static void fail(const char* what) {
        std::perror(what);
        std::exit(3);
    }

    // One poll and read; false once the program has closed its side.
    bool pump(Clock::time_point until) {
        // ppoll, not poll: a wait rounded to whole milliseconds would spin
        // through the last one or stretch every quiet period.
        const auto wait = std::max(Clock::duration::zero(), until - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec timeout{
            static_cast<time_t>(seconds.count()),
            static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count())};
        pollfd pfd{master_, POLLIN, 0};
        const int ready = ppoll(&pfd, 1, &timeout, nullptr);
        if (ready < 0) return errno == EINTR;
        if (ready == 0) return true;
        std::array<char, 65536> buffer{};
        const ssize_t n = read(master_, buffer.data(), buffer.size());
        if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
        lastByte_ = Clock::now();
        if (!firstByte_) firstByte_ = lastByte_;
        output_.append(buffer.data(), static_cast<std::size_t>(n));
        answerCursorQueries();
        return true;
    }

    // Queries cut between two reads are found on the next read: each search
    // starts just before the unsearched tail.
    void answerCursorQueries() {
        if (answers_ == Answers::Never) return;
        answerEach(kAskCursor, kCursorAnswer, cursorSearchedTo_);
        answerEach(kAskShape, kShapeAnswer, shapeSearchedTo_);
    }

    void answerEach(std::string_view query, std::string_view answer, std::size_t& searchedTo) {
        std::size_t from = searchedTo >= query.size() ? searchedTo - (query.size() - 1) : 0;
        for (auto at = output_.find(query, from); at != std::string::npos;
             at = output_.find(query, from)) {
            if (at + query.size() > searchedTo) send(answer);
            from = at + query.size();
        }
        searchedTo = output_.size();
    }

    void reap() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

    std::string program_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    Clock::time_point start_;
    Clock::time_point lastByte_ = Clock::now();
    std::optional<Clock::time_point> firstByte_;
    std::string output_;
    Answers answers_;
    std::size_t cursorSearchedTo_ = 0;
    std::size_t shapeSearchedTo_ = 0;
};

// ---- figures ---------------------------------------------------------------

struct Spread {
    double median = 0, min = 0, max = 0;
    bool present = false;
};

Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back(), true};
}

// One program's samples, by figure name.
using Samples = std::map<std::string, std::vector<double>>;

// A scratch directory for one run; the door files land there, not in the tree.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tav-pty-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(3);
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Our editor starts every answer in overwrite mode; Insert switches. The
// others insert from the start and are sent nothing for it.
constexpr std::string_view kOursInsertKey = "\x1b[2~";
constexpr std::string_view kAlreadyInserting = "";

void countKeys(PtySession& session, std::string_view keys, std::vector<double>& into) {
    for (char c : keys) into.push_back(static_cast<double>(session.echoBytes(std::string(1, c))));
}

// Types a word, moves into its middle, types three letters there in the
// editor's starting mode and three in insert mode, and takes three back with
// Backspace; each key's echo is counted on its own.
void measureEditing(PtySession& session, std::string_view insertKey, Samples& into) {
    countKeys(session, "BCDEFGHIJ", into["echo at end"]);
    for (int i = 0; i < 5; ++i) session.echoBytes(session.leftKey());
    countKeys(session, "xyz", into["echo in middle"]);
    if (!insertKey.empty()) session.echoBytes(insertKey);
    countKeys(session, "uvw", into["insert in middle"]);
    countKeys(session, "\x7f\x7f\x7f", into["backspace in middle"]);
}

// The first key of a word also starts the edit; typed first, not counted.
void typeFirstKey(PtySession& session) {
    session.echoBytes("A");
}

// Start-up cost and drawing time of a finished picture, kept apart.
void recordDrawn(const PtySession& session, Clock::time_point drawn, const char* key,
                 Samples& into) {
    into[std::string(key) + " ms"].push_back(session.sinceStart(drawn).count());
    into[std::string(key) + " bytes"].push_back(static_cast<double>(session.output().size()));
    if (const auto first = session.firstByteAt()) {
        into["first byte ms"].push_back(session.sinceStart(*first).count());
        into[std::string(key) + " after first byte ms"].push_back(Millis(drawn - *first).count());
    }
}

// ---- tavconfig ----

std::vector<std::string> oursArgv(const std::string& ours) {
    return {ours};
}

// Answers each prompt of page 1 with Enter as soon as it shows, until the last
// prompt and its hint are on the screen and the output is quiet.
void runOursPage(const std::string& ours, Samples& into) {
    ScratchDir dir;
    PtySession session(oursArgv(ours), dir.path());
    std::size_t from = 0;
    for (std::size_t i = 0; i < kPage1Prompts.size(); ++i) {
        const std::string shown = std::string(kPage1Prompts[i]) + "? ";
        if (!session.waitForText(shown, from, kStartLimit)) {
            std::fprintf(stderr, "tavconfig: prompt %zu (%s) did not show\n", i + 1, shown.c_str());
            return;
        }
        from = session.output().find(shown, from) + shown.size();
        if (i + 1 < kPage1Prompts.size()) session.send("\r");
    }
    session.waitForText(kLastHint, 0, kStartLimit);
    recordDrawn(session, session.waitQuiet(kDrawnQuiet, kStartLimit), "page 1", into);
    into["peak kB"].push_back(static_cast<double>(session.peakResidentKb()));
    // The last answer of page 1, the four of page 2, then a key ends the pause.
    session.send("\r\r\r\r\r");
    session.waitForText("From the Kel System", 0, kStartLimit);
    session.send(" ");
    session.waitExit(Millis{5000.0});
}

void runOursEditing(const std::string& ours, Samples& into) {
    ScratchDir dir;
    PtySession session(oursArgv(ours), dir.path());
    if (!session.waitForText("File name #1 ? ", 0, kStartLimit)) return;
    const auto ready = session.waitQuiet(kEchoQuiet, kStartLimit);
    into["first prompt ms"].push_back(session.sinceStart(ready).count());
    into["first prompt bytes"].push_back(static_cast<double>(session.output().size()));
    if (const auto first = session.firstByteAt())
        into["first prompt after first byte ms"].push_back(Millis(ready - *first).count());
    typeFirstKey(session);
    measureEditing(session, kOursInsertKey, into);
}

// ---- dialog --form ----

std::vector<std::string> dialogArgv(const std::string& dialog) {
    // Sized by dialog itself: at 25 rows it would show only eight fields.
    std::vector<std::string> argv = {dialog, "--form", "TAV Configuration", "0", "0", "0"};
    int row = 1;
    for (std::string_view label : kPage1Prompts) {
        const std::string y = std::to_string(row++);
        for (const std::string& part : {std::string(label), y, std::string("1"), std::string(""), y,
                                        std::string("34"), std::string("40"), std::string("255")}) {
            argv.push_back(part);
        }
    }
    return argv;
}

bool waitDialogDrawn(PtySession& session) {
    return session.waitForText("Path to Activity", 0, kStartLimit);
}

void runDialogPage(const std::string& dialog, Samples& into) {
    ScratchDir dir;
    PtySession session(dialogArgv(dialog), dir.path());
    if (!waitDialogDrawn(session)) {
        std::fprintf(stderr, "dialog: the form did not show\n");
        return;
    }
    recordDrawn(session, session.waitQuiet(kDrawnQuiet, kStartLimit), "page 1", into);
    into["peak kB"].push_back(static_cast<double>(session.peakResidentKb()));
    session.send("\r");
    session.waitExit(Millis{5000.0});
}

void runDialogEditing(const std::string& dialog, Samples& into) {
    ScratchDir dir;
    PtySession session(dialogArgv(dialog), dir.path());
    if (!waitDialogDrawn(session)) return;
    session.waitQuiet(kDrawnQuiet, kStartLimit);
    typeFirstKey(session);
    measureEditing(session, kAlreadyInserting, into);
}

// ---- bash read -e ----

std::vector<std::string> readlineArgv(const std::string& bash) {
    return {bash, "-c", "read -e -p \"File name #1 ? \" x"};
}

void runReadline(const std::string& bash, Samples& into) {
    ScratchDir dir;
    PtySession session(readlineArgv(bash), dir.path());
    if (!session.waitForText("File name #1 ? ", 0, kStartLimit)) {
        std::fprintf(stderr, "bash: the prompt did not show\n");
        return;
    }
    recordDrawn(session, session.waitQuiet(kEchoQuiet, kStartLimit), "first prompt", into);
    into["peak kB"].push_back(static_cast<double>(session.peakResidentKb()));
    typeFirstKey(session);
    measureEditing(session, kAlreadyInserting, into);
    session.send("\r");
    session.waitExit(Millis{5000.0});
}

// ---- time to the first picture ready for a key ----

// Output that stops for this long after the picture's text counts as drawn.
constexpr Millis kPictureQuiet{100.0};

struct Contender {
    std::string name;
    std::vector<std::string> argv;
    std::string shown;  // text on the picture once it is drawn
};

// What one session shows about a contender: the first picture ready for a
// key (tavconfig's page 1 with its first prompt, readline's prompt,
// whiptail's box, dialog's form), the page faults and peak memory then, and
// how long the end takes after SIGTERM from there.
struct PictureRun {
    double ms = 0;
    double cpuMs = -1;
    long faults = -1;
    long peakKb = -1;
    std::optional<double> endMs;
};

std::optional<PictureRun> firstPicture(const Contender& c, Answers answers) {
    ScratchDir dir;
    PtySession session(c.argv, dir.path(), answers);
    if (!session.waitForText(c.shown, 0, kStartLimit)) {
        std::fprintf(stderr, "%s: the picture did not show\n", c.name.c_str());
        return std::nullopt;
    }
    PictureRun run;
    run.ms = session.sinceStart(session.waitQuiet(kPictureQuiet, kStartLimit)).count();
    run.faults = session.minorFaults();
    run.cpuMs = session.cpuMs();
    run.peakKb = session.peakResidentKb();
    run.endMs = session.endAfterSignal(SIGTERM, Millis{2000.0});
    return run;
}

// Per figure and contender: the values, and each round's ratio to readline's
// and to the floor's value in the same round.
struct PictureSamples {
    std::map<std::string, std::vector<double>> values, toReadline, toFloor;
};

constexpr const char* kReadline = "bash read -e";
constexpr const char* kFloor = "floor (static C)";

std::string pictureKey(const std::string& name, Answers answers) {
    return name + (answers == Answers::AtOnce ? " answers" : " silent");
}

void addRound(const std::map<std::string, double>& round, const std::string& figure,
              PictureSamples& into) {
    const auto readline = round.find(kReadline);
    const auto floor = round.find(kFloor);
    for (const auto& [name, value] : round) {
        const std::string key = figure + "|" + name;
        into.values[key].push_back(value);
        if (readline != round.end() && readline->second > 0)
            into.toReadline[key].push_back(value / readline->second);
        if (floor != round.end() && floor->second > 0)
            into.toFloor[key].push_back(value / floor->second);
    }
}

void runPictureRound(const std::vector<Contender>& all, PictureSamples& into) {
    for (const Answers answers : {Answers::AtOnce, Answers::Never}) {
        std::map<std::string, double> ms, cpu, faults, peak, end;
        for (const Contender& c : all) {
            const auto run = firstPicture(c, answers);
            if (!run) continue;
            ms[c.name] = run->ms;
            if (answers != Answers::AtOnce) continue;
            if (run->faults >= 0) faults[c.name] = static_cast<double>(run->faults);
            if (run->cpuMs >= 0) cpu[c.name] = run->cpuMs;
            if (run->peakKb >= 0) peak[c.name] = static_cast<double>(run->peakKb);
            if (run->endMs) end[c.name] = *run->endMs;
        }
        addRound(ms, pictureKey("picture", answers), into);
        if (answers != Answers::AtOnce) continue;
        addRound(faults, "faults", into);
        addRound(cpu, "cpu", into);
        addRound(peak, "peak", into);
        addRound(end, "end", into);
    }
}

// ---- a run with the answers piped in and no terminal ----

constexpr std::string_view kPipedAnswers =
    "GAMES.ZIP\nGames\nC:\\FILES\nDOCS.ZIP\nDocs\nC:\\FILES\nTOOLS.ZIP\nTools\nC:\\FILES\n"
    "50\n2\nC:\\BBS\nC:\\BBS\\ACTIVITY.LOG\nC:\\BBS\nThe BBS\nJo\nDoe\n";

// Start to the end of a run in its own session (so no controlling terminal),
// standard input the 17 answers in a file, output to /dev/null.
std::optional<double> pipedRun(const std::vector<std::string>& argv) {
    ScratchDir dir;
    const auto answers = dir.path() / "answers.txt";
    std::ofstream(answers) << kPipedAnswers;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        const int in = open(answers.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double ms = Millis(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: the piped run ended with status %d\n", argv[0].c_str(), status);
        return std::nullopt;
    }
    return ms;
}

void runPipedRound(const std::vector<Contender>& piped, PictureSamples& into) {
    std::map<std::string, double> round;
    for (const Contender& c : piped) {
        if (const auto ms = pipedRun(c.argv)) round[c.name] = *ms;
    }
    addRound(round, "piped", into);
}

// ---- a whole run at the terminal ----

constexpr std::array<std::string_view, 4> kPage2Prompts = {
    "Path to DOOR.SYS ", "Name of BBS ", "SysOp's First name ", "SysOp's Last name "};
constexpr std::array<std::string_view, 17> kTypedAnswers = {"GAMES.ZIP",
                                                            "Games",
                                                            "C:\\FILES",
                                                            "DOCS.ZIP",
                                                            "Docs",
                                                            "C:\\FILES",
                                                            "TOOLS.ZIP",
                                                            "Tools",
                                                            "C:\\FILES",
                                                            "50",
                                                            "2",
                                                            "C:\\BBS",
                                                            "C:\\BBS\\ACTIVITY.LOG",
                                                            "C:\\BBS",
                                                            "The BBS",
                                                            "Jo",
                                                            "Doe"};

// Each answer typed at once (one burst) when its prompt shows, then a key
// ends the closing pause. False when a prompt did not show.
bool typeWholeRun(PtySession& session) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < kTypedAnswers.size(); ++i) {
        const std::string_view prompt =
            i < kPage1Prompts.size() ? kPage1Prompts[i] : kPage2Prompts[i - kPage1Prompts.size()];
        const std::string shown = std::string(prompt) + "? ";
        if (!session.waitForText(shown, from, kStartLimit)) return false;
        from = session.output().find(shown, from) + shown.size();
        session.send(std::string(kTypedAnswers[i]) + "\r");
    }
    if (!session.waitForText("From the Kel System", from, kStartLimit)) return false;
    session.send(" ");
    return session.waitExit(Millis{5000.0});
}

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, long> summaryCounts(const std::string& summary);

// strace -f -c of a whole run typed at the terminal.
std::map<std::string, long> terminalRunCounts(const std::string& strace, const std::string& ours) {
    ScratchDir dir;
    const auto log = dir.path() / "strace.txt";
    PtySession session({strace, "-f", "-c", "-o", log.string(), ours}, dir.path());
    if (!typeWholeRun(session)) {
        std::fprintf(stderr, "tavconfig under strace: the run did not go through\n");
        return {};
    }
    return summaryCounts(readWhole(log));
}

// How many writes to the terminal it takes until the first prompt of page 1
// is out (the start-up queries included): from a trace of the writes.
long writesToFirstPrompt(const std::string& strace, const std::string& ours) {
    ScratchDir dir;
    const auto log = dir.path() / "trace.txt";
    {
        PtySession session(
            {strace, "-f", "-s", "65536", "-e", "trace=openat,write", "-o", log.string(), ours},
            dir.path());
        if (!session.waitForText("File name #1 ? ", 0, kStartLimit)) return -1;
        session.waitQuiet(kPictureQuiet, kStartLimit);
    }
    std::istringstream lines(readWhole(log));
    std::string line, ttyWrite;
    long writes = 0;
    while (std::getline(lines, line)) {
        if (line.find("openat(") != std::string::npos &&
            line.find("\"/dev/tty\"") != std::string::npos) {
            const auto result = line.rfind("= ");
            if (result != std::string::npos)
                ttyWrite = "write(" + std::to_string(std::atol(line.c_str() + result + 2)) + ",";
            continue;
        }
        if (ttyWrite.empty() || line.find(ttyWrite) == std::string::npos) continue;
        ++writes;
        if (line.find("File name #1 ? ") != std::string::npos) return writes;
    }
    return -1;
}

// ---- system calls for the door files ----

// Runs the program under strace with the answers piped in and everything it
// shows sent to /dev/null; gives back strace's output file.
std::string straceRun(const std::string& strace, const std::string& ours,
                      const std::filesystem::path& dir, const std::vector<std::string>& options) {
    const auto answers = dir / "answers.txt";
    std::ofstream(answers) << kPipedAnswers;
    const auto log = dir / "strace.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open(answers.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<std::string> argv = {strace, "-f", "-o", log.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(ours);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "calls" per system call from a `strace -c` summary.
std::map<std::string, long> summaryCounts(const std::string& summary) {
    std::map<std::string, long> counts;
    std::istringstream lines(summary);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() < 5 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
        counts[w.back()] = std::strtol(w[3].c_str(), nullptr, 10);
    }
    return counts;
}

// Counts the calls on descriptors that were opened on a door file, from a
// plain strace log of openat/write/fsync/close.
std::map<std::string, long> doorFileCounts(const std::string& log) {
    std::map<std::string, long> counts;
    std::map<long, bool> doorFd;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const auto call = line.find_first_not_of("0123456789 ");
        if (call == std::string::npos) continue;
        const std::string_view rest(line.c_str() + call);
        const auto paren = rest.find('(');
        if (paren == std::string_view::npos) continue;
        const std::string name(rest.substr(0, paren));
        const auto result = rest.rfind("= ");
        const long value = result == std::string_view::npos
                               ? -1
                               : std::strtol(rest.data() + result + 2, nullptr, 10);
        if (name == "openat") {
            // The door file itself, or the new file beside it that replaces it.
            const bool door = rest.find("TAV.DAT") != std::string_view::npos ||
                              rest.find("TAV.CFG") != std::string_view::npos;
            if (door) {
                ++counts[name];
                if (value >= 0) doorFd[value] = true;
            }
            continue;
        }
        const long fd = std::strtol(rest.data() + paren + 1, nullptr, 10);
        if (!doorFd[fd]) continue;
        ++counts[name];
        if (name == "close") doorFd[fd] = false;
    }
    return counts;
}

// ---- the table ----

std::string formatSpread(const Spread& s, int decimals) {
    if (!s.present) return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.min,
                  decimals, s.max);
    return text;
}

std::string formatRatio(const Spread& ours, const Spread& theirs) {
    if (!ours.present || !theirs.present || theirs.median == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ours.median / theirs.median);
    return text;
}

struct Row {
    const char* label;
    const char* key;
    int decimals;
};

constexpr std::array<Row, 12> kRows = {{
    {"start to first byte (process start-up), ms", "first byte ms", 2},
    {"start to first prompt ready, ms", "first prompt ms", 2},
    {"first byte to first prompt ready, ms", "first prompt after first byte ms", 2},
    {"bytes to first prompt", "first prompt bytes", 0},
    {"start to page 1 drawn, ms", "page 1 ms", 2},
    {"first byte to page 1 drawn, ms", "page 1 after first byte ms", 2},
    {"bytes for page 1", "page 1 bytes", 0},
    {"bytes per echoed key, end of answer", "echo at end", 0},
    {"bytes per echoed key, middle, starting mode", "echo in middle", 0},
    {"bytes per echoed key, middle, insert mode", "insert in middle", 0},
    {"bytes per Backspace, middle of answer", "backspace in middle", 0},
    {"peak resident (VmHWM), kB", "peak kB", 0},
}};

void printTable(const Samples& ours, const Samples& dialog, const Samples& readline, int runs) {
    const auto spread = [](const Samples& s, const char* key) {
        const auto found = s.find(key);
        return found == s.end() ? Spread{} : spreadOf(found->second);
    };
    std::printf(
        "Runs: %d each; median (min-max). Ratios are ours / theirs, medians of the same run.\n\n",
        runs);
    std::printf(
        "| figure | tavconfig | dialog --form | ours/dialog | bash read -e | ours/readline |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& row : kRows) {
        const Spread o = spread(ours, row.key), d = spread(dialog, row.key),
                     r = spread(readline, row.key);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.label,
                    formatSpread(o, row.decimals).c_str(), formatSpread(d, row.decimals).c_str(),
                    formatRatio(o, d).c_str(), formatSpread(r, row.decimals).c_str(),
                    formatRatio(o, r).c_str());
    }
}

void printSystemCalls(const std::string& strace, const std::string& ours) {
    ScratchDir summaryDir, logDir;
    const auto summary = summaryCounts(straceRun(strace, ours, summaryDir.path(), {"-c"}));
    if (summary.empty()) {
        std::printf("\nSystem calls: strace gave no summary (is ptrace allowed here?)\n");
        return;
    }
    const auto door = doorFileCounts(
        straceRun(strace, ours, logDir.path(), {"-e", "trace=openat,write,fsync,fdatasync,close"}));
    const auto count = [](const std::map<std::string, long>& m, const char* name) {
        const auto found = m.find(name);
        return found == m.end() ? 0L : found->second;
    };
    std::printf("\nSystem calls, one run with the 17 answers piped in (strace -f):\n\n");
    std::printf(
        "| call | whole run (strace -c) | on TAV.DAT / TAV.CFG descriptors |\n|---|---|---|\n");
    for (const char* name : {"openat", "write", "fsync", "fdatasync", "close"}) {
        std::printf("| %s | %ld | %ld |\n", name, count(summary, name), count(door, name));
    }
    std::printf("| all calls | %ld | |\n", count(summary, "total"));
}

// One figure for each contender: median (min-max), and the medians of the
// per-round ratios to readline and to the floor.
void printFigure(const char* title, const std::string& figure, const std::vector<Contender>& all,
                 const PictureSamples& samples, int decimals) {
    const auto cell = [](const std::map<std::string, std::vector<double>>& m,
                         const std::string& key, int places) {
        const auto found = m.find(key);
        return found == m.end() ? std::string("-") : formatSpread(spreadOf(found->second), places);
    };
    const auto rounds = [&](const std::string& key) {
        const auto found = samples.values.find(key);
        return found == samples.values.end() ? 0 : static_cast<int>(found->second.size());
    };
    std::printf("\n%s:\n\n", title);
    std::printf("| program | median (min-max) | x floor | x readline | rounds |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Contender& c : all) {
        const std::string key = figure + "|" + c.name;
        if (!samples.values.count(key)) continue;
        std::printf("| %s | %s | %s | %s | %d |\n", c.name.c_str(),
                    cell(samples.values, key, decimals).c_str(),
                    cell(samples.toFloor, key, 2).c_str(), cell(samples.toReadline, key, 2).c_str(),
                    rounds(key));
    }
}

void printPictureTables(const std::vector<Contender>& all, const std::vector<Contender>& piped,
                        const PictureSamples& samples) {
    std::printf(
        "\nEach ratio is the median of the per-round ratios to the floor's (or bash's) value "
        "in the same round.\n");
    printFigure(
        "Start to the first picture ready for a key (tavconfig: page 1 with its first prompt), "
        "ms, terminal answers the queries",
        pictureKey("picture", Answers::AtOnce), all, samples, 2);
    printFigure("The same, terminal never answers", pictureKey("picture", Answers::Never), all,
                samples, 2);
    printFigure("SIGTERM at the first picture to the process reaped, ms", "end", all, samples, 2);
    printFigure(
        "CPU time (schedstat) from exec to the first picture, ms, terminal answers (exec "
        "included; the first picture's wait for a key too, so idle work after it counts)",
        "cpu", all, samples, 3);
    printFigure("Minor page faults up to the first picture", "faults", all, samples, 0);
    printFigure("Peak resident (VmHWM) at the first picture, kB", "peak", all, samples, 0);
    printFigure(
        "A whole run with the 17 answers piped in, no terminal (own session), output to "
        "/dev/null: start to exit, ms (bash reads the 17 lines)",
        "piped", piped, samples, 2);
}

// A 64 KB paste onto a full answer (255 bytes typed first): nothing on the
// screen changes, so what the terminal gets is the cost of the refusals. The
// bytes that come after the paste, and how many of them are bells.
std::optional<std::pair<long, long>> pasteOntoFullAnswer(const std::vector<std::string>& argv) {
    ScratchDir dir;
    PtySession session(argv, dir.path());
    if (!session.waitForText("File name #1 ? ", 0, kStartLimit)) return std::nullopt;
    session.waitQuiet(kEchoQuiet, kStartLimit);
    session.send(std::string(255, 'a'));
    session.waitQuiet(Millis{200.0}, kStartLimit);
    const std::size_t before = session.output().size();
    const std::string paste(65536, 'p');
    for (std::size_t at = 0; at < paste.size(); at += 4096) {
        session.send(std::string_view(paste).substr(at, 4096));
        session.waitQuiet(Millis{5.0}, kStartLimit);
    }
    session.waitQuiet(Millis{300.0}, Millis{20000.0});
    const std::string after = session.output().substr(before);
    return std::pair<long, long>{static_cast<long>(after.size()),
                                 static_cast<long>(std::count(after.begin(), after.end(), '\a'))};
}

void printPasteCost(const std::vector<Contender>& all) {
    std::printf(
        "\nA 64 KB paste (in 4 KB writes) onto a full answer of 255 bytes: bytes sent back "
        "after it, and how many of them are bells (one per refused group):\n\n");
    std::printf("| program | bytes | bells |\n|---|---|---|\n");
    for (const Contender& c : all) {
        if (c.name.rfind("tavconfig", 0) != 0) continue;
        if (const auto cost = pasteOntoFullAnswer(c.argv))
            std::printf("| %s | %ld | %ld |\n", c.name.c_str(), cost->first, cost->second);
    }
}

// System calls from exec to the write that holds page 1's first prompt, from
// a full trace (strace -f); the handlers installed among them counted apart.
std::pair<long, long> callsBeforeFirstPrompt(const std::string& strace,
                                             const std::vector<std::string>& program) {
    ScratchDir dir;
    const auto log = dir.path() / "trace.txt";
    {
        std::vector<std::string> argv = {strace, "-f", "-s", "65536", "-o", log.string()};
        argv.insert(argv.end(), program.begin(), program.end());
        PtySession session(argv, dir.path());
        if (!session.waitForText("File name #1 ? ", 0, kStartLimit)) return {-1, -1};
        session.waitQuiet(kPictureQuiet, kStartLimit);
    }
    std::istringstream lines(readWhole(log));
    std::string line;
    long calls = 0, handlers = 0;
    bool exec = false;
    while (std::getline(lines, line)) {
        if (!exec) {
            exec = line.find("execve(") != std::string::npos;
            if (!exec) continue;
        }
        if (line.find("resumed>") != std::string::npos || line.find("+++") != std::string::npos ||
            line.find("---") != std::string::npos)
            continue;
        ++calls;
        if (line.find("rt_sigaction(") != std::string::npos) ++handlers;
        if (line.find("write(") != std::string::npos &&
            line.find("File name #1 ? ") != std::string::npos)
            return {calls, handlers};
    }
    return {-1, -1};
}

void printCallsBeforeFirstPrompt(const std::string& strace, const std::vector<Contender>& all) {
    std::printf(
        "\nSystem calls from exec to the write holding page 1's first prompt (strace -f):\n\n");
    std::printf("| program | calls | of them rt_sigaction |\n|---|---|---|\n");
    for (const Contender& c : all) {
        if (c.shown != "File name #1 ? " || c.name == kReadline) continue;
        const auto [calls, handlers] = callsBeforeFirstPrompt(strace, c.argv);
        std::printf("| %s | %ld | %ld |\n", c.name.c_str(), calls, handlers);
    }
}

void printTerminalRun(const std::string& strace, const std::string& ours) {
    const auto counts = terminalRunCounts(strace, ours);
    if (counts.empty()) return;
    const auto count = [&](const char* name) {
        const auto found = counts.find(name);
        return found == counts.end() ? 0L : found->second;
    };
    std::printf(
        "\nSystem calls of a whole run at the terminal (strace -f -c), the 17 answers typed, "
        "one burst per prompt, a key to end the pause:\n\n");
    std::printf("| call | calls |\n|---|---|\n");
    std::vector<std::pair<long, std::string>> byCount;
    for (const auto& [name, calls] : counts) {
        if (name != "total") byCount.emplace_back(calls, name);
    }
    std::sort(byCount.rbegin(), byCount.rend());
    for (std::size_t i = 0; i < byCount.size() && i < 10; ++i) {
        std::printf("| %s | %ld |\n", byCount[i].second.c_str(), byCount[i].first);
    }
    std::printf("| all calls | %ld |\n", count("total"));
    std::printf("\nWrites to the terminal until page 1's first prompt is out: %ld\n",
                writesToFirstPrompt(strace, ours));
}

struct Options {
    std::string ours, floor, dialog = "dialog", bash = "bash", strace = "strace",
                             whiptail = "whiptail";
    // Other builds of tavconfig, each with the name its rows get.
    std::vector<std::pair<std::string, std::string>> others;
    int runs = 15;
};

std::vector<Contender> contenders(const Options& o) {
    std::vector<Contender> all = {{"tavconfig", {o.ours}, "File name #1 ? "}};
    for (const auto& [name, path] : o.others) all.push_back({name, {path}, "File name #1 ? "});
    if (!o.floor.empty()) all.push_back({kFloor, {o.floor}, "File name #1 ? "});
    all.insert(all.end(), {
                              {kReadline, readlineArgv(o.bash), "File name #1 ? "},
                              {"whiptail --inputbox",
                               {o.whiptail, "--inputbox", "File name #1", "8", "40"},
                               "File name #1"},
                              {"dialog --form", dialogArgv(o.dialog), "Path to Activity"},
                          });
    return all;
}

// The piped run: ours (and the other build), the floor, and bash reading the
// 17 lines.
std::vector<Contender> pipedContenders(const Options& o) {
    std::vector<Contender> all = {{"tavconfig", {o.ours}, ""}};
    for (const auto& [name, path] : o.others) all.push_back({name, {path}, ""});
    if (!o.floor.empty()) all.push_back({kFloor, {o.floor}, ""});
    all.push_back({"bash, 17 x read -r",
                   {o.bash, "-c", "i=0; while [ $i -lt 17 ]; do read -r x; i=$((i + 1)); done"},
                   ""});
    return all;
}

// --other [NAME=]PATH: a second build, named "tavconfig NAME" (or by its place).
std::pair<std::string, std::string> otherBuild(const std::string& value) {
    const auto equals = value.find('=');
    const std::string path = equals == std::string::npos ? value : value.substr(equals + 1);
    const std::string name = equals == std::string::npos ? path : value.substr(0, equals);
    return {"tavconfig " + name, std::filesystem::absolute(path).string()};
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const std::string value = argv[i + 1];
        // The runs start in scratch directories, so a relative path is made whole.
        if (flag == "--ours")
            options.ours = std::filesystem::absolute(value).string();
        else if (flag == "--other")
            options.others.push_back(otherBuild(value));
        else if (flag == "--floor")
            options.floor = std::filesystem::absolute(value).string();
        else if (flag == "--dialog")
            options.dialog = value;
        else if (flag == "--bash")
            options.bash = value;
        else if (flag == "--strace")
            options.strace = value;
        else if (flag == "--whiptail")
            options.whiptail = value;
        else if (flag == "--runs")
            options.runs = std::max(1, std::atoi(value.c_str()));
    }
    if (options.ours.empty()) {
        std::fprintf(
            stderr,
            "usage: tav_pty_bench --ours PATH [--other [NAME=]PATH]... [--floor PATH] [--runs N] "
            "[--dialog PATH] [--bash PATH] [--whiptail PATH] [--strace PATH]\n");
        std::exit(2);
    }
    return options;
}

}  // namespace
}  // namespace tav::bench

int main(int argc, char** argv) {
    using namespace tav::bench;
    const Options options = parseOptions(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    Samples ours, dialog, readline;
    PictureSamples pictures;
    const std::vector<Contender> all = contenders(options);
    const std::vector<Contender> piped = pipedContenders(options);
    // Interleaved, so a slow moment of the machine falls on all alike.
    for (int run = 0; run < options.runs; ++run) {
        runPictureRound(all, pictures);
        runPipedRound(piped, pictures);
        runOursPage(options.ours, ours);
        runDialogPage(options.dialog, dialog);
        runOursEditing(options.ours, ours);
        runDialogEditing(options.dialog, dialog);
        runReadline(options.bash, readline);
    }
    printTable(ours, dialog, readline, options.runs);
    printPictureTables(all, piped, pictures);
    printCallsBeforeFirstPrompt(options.strace, all);
    printPasteCost(all);
    printTerminalRun(options.strace, options.ours);
    printSystemCalls(options.strace, options.ours);
    return 0;
}
