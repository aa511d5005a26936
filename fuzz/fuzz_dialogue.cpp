// The whole dialogue from piped answers, its door files on an in-memory file
// system, against an oracle that works TAV.DAT and TAV.CFG out straight from
// the input lines: the line ends, the editor's groups of 16 and its 255-byte
// limit, one item per line ("Redo from start" otherwise, quoted items kept
// whole), upper-casing, the joined paths and suffixes, Ctrl-Z left out, CR LF.
// Some runs make the file system refuse its n-th call of one kind, or run out
// of space: the fuzzer works out which step of writing the door files that
// call is, and the report must carry the one number the failure rules give
// for that step and kind, with status 1; no handle may stay open, each door
// file put in place before the failure must be the new one whole and every
// other left as it was, with no new file left beside it.
//
// Input layout: a flags byte (old door files present, a refusal or a full
// disk), three bytes for the refusal (call, kind, which call), then the bytes
// of standard input.

// Built twice: with piped standard input, and typed at a terminal.
#ifndef TAV_FUZZ_AT_TERMINAL
#define TAV_FUZZ_AT_TERMINAL 0
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LeakedFrames.h"
#include "PipedAnswers.h"
#include "console/TextScreen.h"
#include "dialogue/ProgramMain.h"
#include "files/FakeFileHost.h"
#include "posix/StandardStreams.h"
#include "runtime/ConsoleHost.h"
#include "support/Cp437Chart.h"
#include "support/DialogueFixture.h"
#include "support/VtEmulator.h"
#include "terminal/KeyDecoder.h"
#include "terminal/TerminalDisplay.h"

namespace {

using tav::Key;
using tav::test::FakeFileHost;
using tav::test::HostCall;
using Kind = tav::HostFailure;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "dialogue differs from the oracle: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// ---- The program's side: a console that is no terminal -----------------------

class CapturedOutput : public tav::StandardOutput {
public:
    bool isConsole() const override { return false; }
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

class AnyKey : public tav::KeySource {
public:
    Key readKey() override { return Key::control(13); }
    bool keyWaiting() override { return true; }
    void discardTypeAhead() override {}
};

class SteadyClock : public tav::PauseHost {
public:
    std::uint64_t ticks() override { return ticks_; }
    std::uint64_t keyDowns() override { return 0; }
    void waitForTickOrKey() override { ++ticks_; }

private:
    std::uint64_t ticks_ = 0;
};

class PipedConsole : public tav::ConsoleHost {
public:
    // Room for the prompts and the answers echoed, taken once.
    explicit PipedConsole(std::string input) : answers_(std::move(input)) {
        out.text.reserve(answers_.size() + 4096);
    }
    std::optional<int> takeOver() override { return std::nullopt; }
    std::optional<std::string> sizeProblem() override { return std::nullopt; }
    void attach(tav::TextScreen&) override {}
    void detach() override {}
    tav::StandardOutput& standardOutput() override { return out; }
    void writeError(std::string_view line) override { errors.append(line); }
    tav::KeySource& keyboard() override { return keyboard_; }
    tav::PauseHost& pauseHost() override { return clock_; }
    tav::KeySource& answerKeys() override { return answers_; }
    void installDiskFailureHandling() override {}
    void removeDiskFailureHandling() override {}
    tav::CursorPosition cursorAtStart() override { return {}; }
    bool inputIsConsole() override { return false; }
    void releaseConsole() override {}

    CapturedOutput out;
    std::string errors;

private:
    tav::fuzz::PipedAnswers answers_;
    AnyKey keyboard_;
    SteadyClock clock_;
};

// ---- The program's side at a terminal ---------------------------------------

// What the page shows for each prompt's accepted line, where it can be
// checked: the line was the prompt's first, and nothing refused on the page
// before it has moved the rows.
struct EchoCheck {
    bool checkable = false;
    std::string text;
};

// The prompts in order, with where each is drawn, its label and whether its
// answer is upper-cased, and the door files' lines: the tests' dialogue fixture.
const tav::test::DialogueFixture& fixture() {
    return tav::test::dialogueFixture();
}

struct Prompt {
    std::size_t page;
    int row;
    int column;
    std::string text;
    bool upperCased;
};

const std::vector<Prompt>& prompts() {
    static const std::vector<Prompt> kPrompts = [] {
        std::vector<Prompt> all;
        for (std::size_t page = 0; page < fixture().pages.size(); ++page) {
            for (const tav::test::FixtureStep& step : fixture().pages[page].steps) {
                if (step.isPrompt) {
                    all.push_back(
                        {page, step.row, fixture().pages[page].column, step.text, step.upperCased});
                }
            }
        }
        return all;
    }();
    return kPrompts;
}

// What a terminal sends for a typed byte: the control bytes as they are, the
// rest as the UTF-8 of the glyph the byte shows.
std::string typed(std::uint8_t byte) {
    const char32_t glyph = byte < 32 ? char32_t{byte} : tav::test::shownGlyph(byte);
    std::string out;
    if (glyph < 0x80) {
        out += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        out += static_cast<char>(0xC0 | (glyph >> 6));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (glyph >> 12));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    }
    return out;
}

class TerminalConsole;

// The sysop types one key at a time, each once the screen shows the last:
// nothing is ever typed ahead. When the keys run out the sysop gives up with
// Ctrl-C, and then answers "Hit any key" with Enter.
class TypedKeys : public tav::KeySource {
public:
    TypedKeys(TerminalConsole& console, const std::string& input);
    Key readKey() override;
    bool keyWaiting() override { return false; }
    void discardTypeAhead() override {}
    // No key typed yet, or the last one was Enter: only then can a prompt
    // have been drawn since (typed text may spell one at its place too).
    bool lineBegins() const { return next_ == 0 || keys_[next_ - 1] == Key::control(13); }
    bool gaveUp = false;

private:
    TerminalConsole& console_;
    std::vector<Key> keys_;
    std::size_t next_ = 0;
};

class TerminalConsole : public tav::ConsoleHost, public tav::TerminalOutput {
public:
    explicit TerminalConsole(const std::string& input) : keys_(*this, input) {
        vt.scribble();
        vt.setCursor(1, 1);
        display_.emplace(*this, tav::DisplayOptions{});
    }
    std::optional<int> takeOver() override { return std::nullopt; }
    std::optional<std::string> sizeProblem() override { return std::nullopt; }
    void attach(tav::TextScreen& screen) override {
        screen_ = &screen;
        screen.setPresenter(&display_->presenter());
    }
    void detach() override {
        if (screen_ != nullptr) screen_->setPresenter(nullptr);
        screen_ = nullptr;
    }
    tav::StandardOutput& standardOutput() override { return out_; }
    void writeError(std::string_view line) override { errors.append(line); }
    tav::KeySource& keyboard() override { return keys_; }
    tav::PauseHost& pauseHost() override { return clock_; }
    tav::KeySource& answerKeys() override { return keys_; }
    void installDiskFailureHandling() override {}
    void removeDiskFailureHandling() override {}
    tav::CursorPosition cursorAtStart() override { return {}; }
    bool inputIsConsole() override { return true; }
    void releaseConsole() override {
        flush();
        vt.feed(display_->releaseBytes());
    }
    void beforeWait() override { flush(); }
    // The keys come one at a time: none can be on its way.
    void settleBeforeKey() override {}

    void writeFrame(std::string_view bytes) override { vt.feed(bytes); }
    void flush() { display_->flush(); }
    // Called at each wait for a key, with what the terminal shows then.
    void waiting(bool lineBegins);
    bool gaveUp() const { return keys_.gaveUp; }

    tav::test::VtEmulator vt{25, 80};
    // How many prompts the screen has shown so far, and where the answers
    // typed are expected to stand.
    std::size_t promptsSeen = 0;
    long beeps = 0;
    std::vector<EchoCheck> echoes;
    std::string errors;

private:
    // Reports and "*Break*" go to the terminal after what the screen collected.
    class ConsoleOutput : public tav::StandardOutput {
    public:
        explicit ConsoleOutput(TerminalConsole& console) : console_(console) {}
        bool isConsole() const override { return true; }
        // The beep sounds; it shows nothing.
        void write(std::string_view bytes) override {
            console_.flush();
            std::string shown(bytes);
            console_.beeps += std::erase(shown, '\a');
            console_.vt.feed(shown);
        }

    private:
        TerminalConsole& console_;
    };

    TypedKeys keys_;
    ConsoleOutput out_{*this};
    SteadyClock clock_;
    std::optional<tav::TerminalDisplay> display_;
    tav::TextScreen* screen_ = nullptr;
};

TypedKeys::TypedKeys(TerminalConsole& console, const std::string& input) : console_(console) {
    tav::KeyDecoder decoder(0x7F);
    const auto start = tav::KeyDecoder::Clock::time_point{};
    std::string bytes;
    for (const char c : input) bytes += typed(static_cast<std::uint8_t>(c));
    decoder.feed(bytes, start);
    while (const auto event = decoder.next(start + std::chrono::hours(1))) {
        if (event->kind == tav::InputEvent::Kind::Key) keys_.push_back(event->key);
    }
}

Key TypedKeys::readKey() {
    console_.flush();
    console_.waiting(lineBegins());
    if (next_ < keys_.size()) return keys_[next_++];
    if (!gaveUp) {
        gaveUp = true;
        return Key::control(3);
    }
    return Key::control(13);
}

// What a glyph reads as in the terminal's text: itself, '?' for any outside ASCII.
char textOf(char32_t glyph) {
    return glyph < 0x80 ? static_cast<char>(glyph) : '?';
}

// The terminal's row as text.
std::string rowText(const tav::test::VtEmulator& vt, int row) {
    std::string text;
    for (int column = 1; column <= vt.columns(); ++column) {
        text += textOf(vt.at(row, column).glyph);
    }
    return text;
}

// Whether the row's text holds `text` from `column` on, read in place.
bool rowHolds(const tav::test::VtEmulator& vt, int row, int column, std::string_view text) {
    if (static_cast<std::size_t>(column - 1) + text.size() >
        static_cast<std::size_t>(vt.columns())) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (textOf(vt.at(row, column + static_cast<int>(i)).glyph) != text[i]) return false;
    }
    return true;
}

void checkYellowOnBlue(const tav::test::VtEmulator& vt, int row, int column, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto& cell = vt.at(row, column + static_cast<int>(i));
        // A blank shows only its background.
        check(cell.pen.background == 44 && (cell.glyph == U' ' || cell.pen.foreground == 93),
              "a prompt or answer not yellow on blue");
    }
}

// A prompt counts as shown when, at the first wait of a line, the terminal
// shows it at its place with the cursor right after its "? "; the answer to
// the one before it must stand after that one's "? " by then.
void TerminalConsole::waiting(bool lineBegins) {
    if (!lineBegins || promptsSeen >= prompts().size()) return;
    const Prompt& prompt = prompts()[promptsSeen];
    const std::string label = std::string(prompt.text) + "? ";
    const int after = prompt.column + static_cast<int>(label.size());
    if (vt.row() != prompt.row || vt.column() != after) return;
    if (!rowHolds(vt, prompt.row, prompt.column, label)) return;
    checkYellowOnBlue(vt, prompt.row, prompt.column, label.size());
    const std::size_t before = promptsSeen - 1;
    if (promptsSeen > 0 && prompts()[before].page == prompt.page && before < echoes.size() &&
        echoes[before].checkable) {
        const Prompt& last = prompts()[before];
        const std::string& text = echoes[before].text;
        const int start = last.column + static_cast<int>(last.text.size()) + 2;
        for (std::size_t i = 0; i < text.size(); ++i) {
            check(vt.at(last.row, start + static_cast<int>(i)).glyph ==
                      tav::test::shownGlyph(static_cast<std::uint8_t>(text[i])),
                  "an answer not shown as typed after its prompt");
        }
        checkYellowOnBlue(vt, last.row, start, text.size());
    }
    ++promptsSeen;
}

// Standard input made of what a sysop's answers file holds: text of any byte,
// the control bytes that enter themselves, and line ends. Bytes that act as
// editing keys become quotes, commas, blanks, backslashes and Ctrl-Z instead
// (the editing keys have a target of their own).
std::string answersFrom(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kEnteredControls{"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"};
    constexpr std::string_view kInstead{"\",  \\az\x1aZ"};
    std::string input;
    input.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<char>(data[i]);
        const bool kept = data[i] >= 32 || c == '\r' || c == '\n' ||
                          kEnteredControls.find(c) != std::string_view::npos;
        input += kept ? c : kInstead[data[i] % kInstead.size()];
    }
    return input;
}

// ---- The oracle ---------------------------------------------------------------

// CR, LF and CR LF end a line; input that ends inside a line ends it too.
// The lines are views into the input.
std::vector<std::string_view> linesOf(std::string_view input) {
    std::vector<std::string_view> lines;
    // Room for the most lines the input can hold, taken once.
    lines.reserve(1 +
                  static_cast<std::size_t>(std::count_if(
                      input.begin(), input.end(), [](char c) { return c == '\r' || c == '\n'; })));
    std::size_t start = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(input.substr(start, i - start));
            if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < input.size()) lines.push_back(input.substr(start));
    return lines;
}

// What the editor holds after the line's keys: every byte arrives at once, so
// the bytes go in in groups of 16, each whole or not at all within 255 bytes;
// 253 is no character and ends a group.
// Into `text`, whose storage is kept from line to line.
void editLine(std::string_view line, std::string& text) {
    text.clear();
    std::size_t groupStart = 0;  // the group: the bytes from here to the current one
    const auto enter = [&](std::size_t end) {
        const std::string_view group = line.substr(groupStart, end - groupStart);
        if (text.size() + group.size() <= 255) text += group;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (static_cast<std::uint8_t>(line[i]) == 253) {
            enter(i);
            groupStart = i + 1;
        } else if (i + 1 - groupStart == 16) {
            enter(i + 1);
            groupStart = i + 1;
        }
    }
    enter(line.size());
}

// The one-item rule read as a scan over the line: blanks before the item;
// then either a quoted item, running to its closing quote or the end of the
// line, after which only blanks may come, or a bare item, running to the end
// of the line without its trailing spaces, in which a comma would start a
// second item. Nothing, when the line holds more than one item.
std::optional<std::string> itemOf(const std::string& line) {
    enum class State { Before, Quoted, AfterQuote, Bare };
    State state = State::Before;
    std::string item;
    item.reserve(line.size());
    std::size_t kept = 0;  // the bare item's length without trailing spaces
    for (const char c : line) {
        const bool blank = c == ' ' || c == '\t' || c == '\n';
        switch (state) {
            case State::Before:
                if (blank) break;
                if (c == '"') {
                    state = State::Quoted;
                    break;
                }
                state = State::Bare;
                [[fallthrough]];
            case State::Bare:
                if (c == ',') return std::nullopt;
                item += c;
                if (c != ' ') kept = item.size();
                break;
            case State::Quoted:
                if (c == '"') {
                    state = State::AfterQuote;
                } else {
                    item += c;
                }
                break;
            case State::AfterQuote:
                if (!blank) return std::nullopt;
                break;
        }
    }
    if (state == State::Bare) item.resize(kept);
    return item;
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// At a terminal only Enter ends a line (a line feed is Ctrl-J, which does
// nothing), and each key is entered on its own: the text is the line's first
// 255 bytes, and each byte past them beeps. The keys after the last Enter
// are typed but never finished.
struct Typed {
    std::vector<std::string> lines;
    std::vector<long> beeps;
    long beepsUnfinished = 0;
};

long beepsPast255(const std::string& line) {
    return line.size() > 255 ? static_cast<long>(line.size() - 255) : 0;
}

Typed linesTyped(const std::string& input) {
    Typed typed;
    std::string line;
    for (const char c : input) {
        if (c == '\r') {
            typed.lines.push_back(line.substr(0, 255));
            typed.beeps.push_back(beepsPast255(line));
            line.clear();
        } else if (c != '\n') {
            line += c;
        }
    }
    typed.beepsUnfinished = beepsPast255(line);
    return typed;
}

struct Expected {
    std::vector<std::string> answers;
    int refusals = 0;
    bool inputRanOut = false;
    std::vector<EchoCheck> echoes;
    // At a terminal: the beeps of the lines typed until the run ended.
    long beeps = 0;
};

Expected expectedRun(const std::string& input, bool atTerminal) {
    Expected e;
    e.answers.reserve(prompts().size());
    // Piped, each line is edited only once the dialogue comes to it.
    std::vector<std::string> lines;
    std::vector<std::string_view> piped;
    std::string edited;
    Typed typed;
    if (atTerminal) {
        typed = linesTyped(input);
        lines = std::move(typed.lines);
    } else {
        piped = linesOf(input);
    }
    const std::size_t lineCount = atTerminal ? lines.size() : piped.size();
    std::size_t next = 0;
    bool pageMoved = false;
    for (std::size_t prompt = 0; prompt < prompts().size(); ++prompt) {
        if (prompt > 0 && prompts()[prompt].page != prompts()[prompt - 1].page) pageMoved = false;
        std::optional<std::string> item;
        bool first = true;
        while (!item) {
            if (next == lineCount) {
                e.inputRanOut = true;
                e.beeps += typed.beepsUnfinished;
                return e;
            }
            if (atTerminal) e.beeps += typed.beeps[next];
            if (!atTerminal) editLine(piped[next], edited);
            const std::string& line = atTerminal ? lines[next] : edited;
            ++next;
            item = itemOf(line);
            if (!item) {
                ++e.refusals;
                first = false;
                pageMoved = true;
                continue;
            }
            const std::size_t end = static_cast<std::size_t>(prompts()[prompt].column) +
                                    prompts()[prompt].text.size() + 2 + line.size();
            if (atTerminal) e.echoes.push_back({first && !pageMoved && end <= 81, line});
        }
        e.answers.push_back(prompts()[prompt].upperCased ? upper(std::move(*item))
                                                         : std::move(*item));
    }
    return e;
}

// ---- The failure rules, step by step -----------------------------------------

// The steps at which writing the door files asks the file system something,
// as this run takes them: the directory once; for each door file its name
// looked at (and the old file opened, to see that it may be written), a new
// file made beside it and opened again for line 1, each later line opened
// again for appending, positioned and written, each line's channel closed;
// then the new file's rights, data, handle and name put in place.
enum class Step : std::uint8_t {
    DoorDirectory,   // the directory the door files go in, opened at the first of them
    LookAtName,      // what is under the door name
    OldFileCheck,    // the old file opened, to see that this run may write it
    MakeNew,         // the new file made beside the door file
    ReopenNew,       // the new file opened again for line 1
    KindAtOutput,    // what the file opened for line 1 is
    Cut,             // line 1's first write-out cuts the file
    Write,           // a buffer written out
    CloseChannel,    // a line's channel closed
    OpenForAppend,   // the new file opened again for a later line
    KindAtAppend,    // what the file opened for appending is
    Position,        // its length found, its position moved
    ReadTail,        // its last bytes read, to find where appending starts
    KeepRights,      // the old file's permissions given to the new one
    FlushNew,        // the new file's data put on the device
    CloseNew,        // the new file's own handle closed, before the rename
    Rename,          // the new file renamed over the door name
    FlushDirectory,  // the directory's record of the new name put on the device
};

struct StepCall {
    HostCall call;
    Step step;
    std::size_t door;  // which door file, in the order they are written
};

// What one door file asks of the file system: whether an old one is there, and
// the bytes of each line with its CR LF.
struct DoorWrite {
    bool old = false;
    std::vector<std::size_t> lineBytes;
};

std::vector<std::size_t> lineBytesOf(const std::string& file) {
    std::vector<std::size_t> sizes;
    sizes.reserve(16);
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t end = file.find("\r\n", start) + 2;
        sizes.push_back(end - start);
        start = end;
    }
    return sizes;
}

// Every call the door files make, in order, when nothing fails. A channel's
// 512-byte buffer is written out each time it is full and a byte more comes,
// and once more at its close.
std::vector<StepCall> callsOfRun(const std::vector<DoorWrite>& doors) {
    std::vector<StepCall> calls;
    calls.reserve(256);
    for (std::size_t door = 0; door < doors.size(); ++door) {
        const auto add = [&](HostCall call, Step step) { calls.push_back({call, step, door}); };
        const auto writeLine = [&](std::size_t bytes) {
            for (std::size_t i = 0; i < (bytes - 1) / 512 + 1; ++i)
                add(HostCall::Write, Step::Write);
            add(HostCall::Close, Step::CloseChannel);
        };
        if (door == 0) add(HostCall::OpenDirectory, Step::DoorDirectory);
        add(HostCall::Inspect, Step::LookAtName);
        if (doors[door].old) add(HostCall::OpenExisting, Step::OldFileCheck);
        add(HostCall::CreateExclusive, Step::MakeNew);
        add(HostCall::ReopenCreated, Step::ReopenNew);
        add(HostCall::FileKind, Step::KindAtOutput);
        add(HostCall::Truncate, Step::Cut);
        const std::vector<std::size_t>& lines = doors[door].lineBytes;
        writeLine(lines.front());
        for (std::size_t line = 1; line < lines.size(); ++line) {
            add(HostCall::ReopenCreated, Step::OpenForAppend);
            add(HostCall::FileKind, Step::KindAtAppend);
            add(HostCall::Length, Step::Position);
            add(HostCall::Seek, Step::Position);  // to the last 128 bytes
            add(HostCall::Read, Step::ReadTail);
            add(HostCall::Seek, Step::Position);  // to where the line goes
            writeLine(lines[line]);
        }
        add(HostCall::SetPermissions, Step::KeepRights);
        add(HostCall::Sync, Step::FlushNew);
        add(HostCall::Close, Step::CloseNew);
        add(HostCall::Rename, Step::Rename);
        add(HostCall::SyncDirectory, Step::FlushDirectory);
    }
    return calls;
}

// A failure of the disk itself has its own number at every step.
std::optional<std::uint16_t> diskLevelNumber(Kind kind) {
    switch (kind) {
        case Kind::WriteProtected:
        case Kind::SharingViolation:
            return 70;
        case Kind::DriveNotReady:
            return 71;
        case Kind::UnknownMedium:
            return 72;
        case Kind::WriteFault:
            return 25;
        case Kind::InvalidUnit:
            return 68;
        case Kind::OtherDiskFailure:
            return 57;
        default:
            return std::nullopt;
    }
}

// The one number a refusal of this kind at this step is reported with, or
// nothing where the run goes on without it (a handle closed that nothing
// waits on).
//
// Opening for line 1 is one attempt however many calls it takes: a directory
// missing on the way is 76, access refused 75, anything else 67; the new file
// reported missing when it is made or opened again is 53 (the door name itself
// is never created in its place). Opening for appending is the same, but its
// catch-all is 75. What the opened file is, asked right after the open, fails
// as that open does (appending: as its positioning). Finding the length and
// moving the position when appending is 63 whatever the reason. Reading,
// writing and closing: a full disk 61, any other refusal 75. Putting the new
// file in place (its rights, its name, its directory's record of the name):
// access refused 75, no room 61, anything else the device's, 57.
std::optional<std::uint16_t> expectedNumber(Step step, Kind kind) {
    if (step == Step::CloseNew) return std::nullopt;
    // However it fails, a directory that cannot be had is unavailable, also
    // one whose name the system has no form of.
    if (step == Step::DoorDirectory) return 68;
    // A name the system has no form of is a bad name wherever else it is met.
    if (kind == Kind::BadName) return 52;
    if (const auto number = diskLevelNumber(kind)) return number;
    const bool full = kind == Kind::ShortWrite || kind == Kind::NoSpace;
    switch (step) {
        case Step::LookAtName:
        case Step::OldFileCheck:
            if (kind == Kind::NotFound || kind == Kind::PathNotFound) return 76;
            if (kind == Kind::AccessDenied) return 75;
            return 67;
        case Step::MakeNew:
        case Step::ReopenNew:
            if (kind == Kind::NotFound) return 53;
            [[fallthrough]];
        case Step::KindAtOutput:
            if (kind == Kind::PathNotFound) return 76;
            if (kind == Kind::AccessDenied) return 75;
            return 67;
        case Step::OpenForAppend:
            if (kind == Kind::NotFound) return 53;
            if (kind == Kind::PathNotFound) return 76;
            return 75;
        case Step::KindAtAppend:
        case Step::Position:
            return 63;
        case Step::KeepRights:
        case Step::Rename:
        case Step::FlushDirectory:
            if (kind == Kind::AccessDenied) return 75;
            if (kind == Kind::NoSpace) return 61;
            return 57;
        default:
            return full ? 61 : 75;
    }
}

// Where a refusal of the n-th call of its kind falls in the run, if the run
// makes that many.
std::optional<StepCall> refusedStep(const std::vector<StepCall>& calls, HostCall call, int nth) {
    for (const StepCall& made : calls) {
        if (made.call == call && --nth == 0) return made;
    }
    return std::nullopt;
}

constexpr std::array<HostCall, 20> kCalls{HostCall::CurrentDirectory,
                                          HostCall::OpenExisting,
                                          HostCall::Create,
                                          HostCall::Close,
                                          HostCall::Length,
                                          HostCall::Seek,
                                          HostCall::Read,
                                          HostCall::Write,
                                          HostCall::Truncate,
                                          HostCall::Sync,
                                          HostCall::Inspect,
                                          HostCall::LinkTarget,
                                          HostCall::CreateExclusive,
                                          HostCall::ReopenCreated,
                                          HostCall::SetPermissions,
                                          HostCall::Rename,
                                          HostCall::SyncDirectory,
                                          HostCall::Remove,
                                          HostCall::OpenDirectory,
                                          HostCall::FileKind};
constexpr std::array<Kind, 16> kKinds{
    Kind::NotFound,         Kind::PathNotFound,  Kind::AccessDenied, Kind::SharingViolation,
    Kind::NoSpace,          Kind::NoFreeHandle,  Kind::ShortWrite,   Kind::WriteProtected,
    Kind::DriveNotReady,    Kind::UnknownMedium, Kind::WriteFault,   Kind::InvalidUnit,
    Kind::OtherDiskFailure, Kind::AlreadyExists, Kind::NotPossible,  Kind::BadName};

const std::string kOldData = "OLD DATA\r\n" + std::string(300, 'd') + "\r\n";
const std::string kOldConfig = "OLD CONFIG\r\n";

// The number whose message the report names, if any: the report is the last
// line of standard output (an answer may hold any text, so none is searched).
struct Message {
    std::uint16_t number;
    std::string_view text;
};
// The texts of the numbers a run of the dialogue can end with.
constexpr std::array<Message, 16> kMessages{{{7, "Out of memory"},
                                             {25, "Device fault"},
                                             {52, "Bad file name or number"},
                                             {53, "File not found"},
                                             {55, "File already open"},
                                             {57, "Device I/O error"},
                                             {61, "Disk full"},
                                             {62, "Input past end of file"},
                                             {63, "Bad record number"},
                                             {67, "Too many files"},
                                             {68, "Device unavailable"},
                                             {70, "Permission denied"},
                                             {71, "Disk not ready"},
                                             {72, "Disk-media error"},
                                             {75, "Path/File access error"},
                                             {76, "Path not found"}}};

std::optional<std::uint16_t> numberOfReport(std::string_view line) {
    for (const Message& m : kMessages) {
        if (line.starts_with(m.text) && line.substr(m.text.size()).starts_with(" in ")) {
            return m.number;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> reportedNumber(std::string_view out) {
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.remove_suffix(1);
    const std::size_t start = out.find_last_of("\r\n");
    return numberOfReport(start == std::string_view::npos ? out : out.substr(start + 1));
}

// At a terminal the report stands two rows above "Hit any key": its own line
// end, then the prompt's. Only there: the rows between keep what was drawn on
// them before, and an answer typed earlier may hold a report's words as well,
// on a row of its own once wrapped.
std::optional<std::uint16_t> reportedOnScreen(const tav::test::VtEmulator& vt) {
    for (int row = vt.rows(); row >= 3; --row) {
        if (rowHolds(vt, row, 1, "Hit any key to return to system")) {
            return numberOfReport(rowText(vt, row - 2));
        }
    }
    return std::nullopt;
}

// Anywhere on the screen, wrapped from one row to the next or not.
bool onScreen(const tav::test::VtEmulator& vt, std::string_view text) {
    std::string screen;
    for (int row = 1; row <= vt.rows(); ++row) screen += rowText(vt, row);
    return screen.find(text) != std::string::npos;
}

// Lines of standard output that are exactly `text` (an answer is never a
// line alone: its prompt stands before it).
int linesEqualTo(const std::string& out, std::string_view text) {
    int count = 0;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string_view line(out.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == text) ++count;
        start = end + 1;
    }
    return count;
}

// A door file after a failure: the new one whole where it was put in place
// before the failure, else the old one as it was, or none where there was none.
void checkLeft(const FakeFileHost& host, const char* name, const std::optional<std::string>& old,
               const std::string& expected, bool replaced) {
    if (replaced) {
        check(host.has(name) && host.bytesOf(name) == expected,
              "a door file put in place before the failure not replaced whole");
    } else if (old) {
        check(host.has(name) && host.bytesOf(name) == *old, "an old door file not left as it was");
    } else {
        check(!host.has(name), "a door file made by a failed run");
    }
}

// Nothing but the door files: no new file is left beside them.
void checkNothingElse(const FakeFileHost& host) {
    for (const auto& [path, file] : host.files) {
        check(path == host.pathOf("TAV.DAT") || path == host.pathOf("TAV.CFG"),
              "a file other than the door files was left");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    constexpr std::size_t kHeaderSize = 4;
    constexpr std::size_t kMaxInput = 8192;
    // Typing at a terminal draws every key: fewer keys make a run.
    constexpr std::size_t kMaxTyped = 1024;
    if (size < kHeaderSize || size > kHeaderSize + (TAV_FUZZ_AT_TERMINAL ? kMaxTyped : kMaxInput)) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    constexpr bool atTerminal = TAV_FUZZ_AT_TERMINAL != 0;
    std::string input = answersFrom(data + kHeaderSize, size - kHeaderSize);
    // Bytes no key at a terminal gives: 253 is no character, 255 shows as a blank.
    if (atTerminal)
        std::replace_if(
            input.begin(), input.end(),
            [](char c) {
                return static_cast<std::uint8_t>(c) >= 253 && static_cast<std::uint8_t>(c) != 254;
            },
            'Z');

    FakeFileHost host;
    // A write for each line of both door files, recorded without regrowing.
    host.writeSizes.reserve(32);
    std::optional<std::string> oldData;
    std::optional<std::string> oldConfig;
    if ((flags & 1) != 0) host.put("TAV.DAT", *(oldData = kOldData));
    if ((flags & 2) != 0) host.put("TAV.CFG", *(oldConfig = kOldConfig));
    const bool refusing = (flags & 4) != 0;
    const bool diskFills = !refusing && (flags & 8) != 0;
    const HostCall call = kCalls[data[1] % kCalls.size()];
    Kind kind = kKinds[data[2] % kKinds.size()];
    // An existing file reported missing would be created over: no host does that.
    if (call == HostCall::OpenExisting && kind == Kind::NotFound) kind = Kind::PathNotFound;
    const int nth = 1 + data[3] % 48;
    if (refusing) host.refuse({call, kind, nth});
    const std::size_t space = static_cast<std::size_t>(data[1]) << 2 | (data[3] & 3);
    if (diskFills) host.spaceLeft = space;

    const Expected e = expectedRun(input, atTerminal);
    int status = 0;
    std::string out;
    std::string errors;
    std::optional<std::uint16_t> number;
    std::optional<TerminalConsole> terminal;
    if (atTerminal) {
        terminal.emplace(input);
        terminal->echoes = e.echoes;
        status = tav::runDialogue(*terminal, host, host);
        // Broken off with Ctrl-C, the run reports nothing (its *Break* is checked below).
        if (status != 130) number = reportedOnScreen(terminal->vt);
        const tav::test::VtEmulator& vt = terminal->vt;
        check(vt.errors().empty(), vt.errors().empty() ? "" : vt.errors().front().c_str());
        check(vt.marginsReset() && vt.visible() && vt.pen() == tav::test::VtEmulator::Pen{},
              "the terminal not given back");
        errors = terminal->errors;
    } else {
        PipedConsole console(input);
        status = tav::runDialogue(console, host, host);
        out = std::move(console.out.text);
        number = reportedNumber(out);
        errors = std::move(console.errors);
    }
    static const bool kShowOutput = std::getenv("TAV_FUZZ_SHOW_OUTPUT") != nullptr;
    if (kShowOutput) {
        std::fprintf(stderr, "status %d, standard output:\n%s\n", status, out.c_str());
        if (terminal) {
            for (int row = 1; row <= terminal->vt.rows(); ++row) {
                std::fprintf(stderr, "|%s|\n", rowText(terminal->vt, row).c_str());
            }
        }
    }

    const bool pageOne = e.answers.size() >= fixture().pages[0].prompts();
    const bool pageTwo = e.answers.size() == fixture().prompts();
    const std::string data1 = pageOne ? fixture().doorFile("TAV.DAT", e.answers) : std::string();
    const std::string data2 = pageTwo ? fixture().doorFile("TAV.CFG", e.answers) : std::string();

    check(host.openHandles() == 0, "a file handle stayed open");
    checkNothingElse(host);
    // The door files the run comes to write, in order, and the calls they make.
    std::vector<DoorWrite> doors;
    if (pageOne) doors.push_back({oldData.has_value(), lineBytesOf(data1)});
    if (pageTwo) doors.push_back({oldConfig.has_value(), lineBytesOf(data2)});
    const std::vector<StepCall> calls = callsOfRun(doors);
    const std::optional<StepCall> refusedAt =
        refusing ? refusedStep(calls, call, nth) : std::nullopt;
    check(!refusing || refusedAt.has_value() == (host.calls(call) >= nth),
          "the refused call made more or fewer times than the run's steps make it");
    const std::optional<std::uint16_t> expected =
        refusedAt ? expectedNumber(refusedAt->step, kind) : std::nullopt;
    // The disk fills up at the first door file whose bytes do not fit.
    std::optional<std::size_t> fullAt;
    std::size_t toWrite = 0;
    for (std::size_t door = 0; diskFills && door < doors.size() && !fullAt; ++door) {
        for (const std::size_t bytes : doors[door].lineBytes) toWrite += bytes;
        if (toWrite > space) fullAt = door;
    }
    const std::optional<std::size_t> failedDoor = expected ? refusedAt->door : fullAt;
    if (!failedDoor) {
        check(errors.empty(), "standard error written with nothing failed");
        // Nothing failed: the run made exactly the calls its steps make.
        for (const HostCall made : kCalls) {
            check(host.calls(made) ==
                      std::count_if(calls.begin(), calls.end(),
                                    [&](const StepCall& c) { return c.call == made; }),
                  "the run's calls not those of its steps");
        }
        if (terminal) {
            // Every prompt asked was shown in its place, its answer after it.
            const std::size_t asked = e.answers.size() + (e.inputRanOut ? 1 : 0);
            check(terminal->promptsSeen == asked, "a prompt not shown in its place");
            check(terminal->beeps == e.beeps, "beeps: one for each byte typed past 255");
            if (e.inputRanOut) {
                check(status == 130, "exit status after Ctrl-C");
                check(onScreen(terminal->vt, "*Break*") &&
                          onScreen(terminal->vt, "Hit any key to return to system"),
                      "Ctrl-C without *Break* and the last key asked for");
            } else {
                check(status == 0, "exit status of a whole run");
                for (int row = 1; row <= terminal->vt.rows(); ++row) {
                    for (int column = 1; column <= terminal->vt.columns(); ++column) {
                        const auto& cell = terminal->vt.at(row, column);
                        check(cell.glyph == U' ' && cell.pen.background == -1,
                              "the screen not left blank in grey on black");
                    }
                }
            }
        } else {
            check(linesEqualTo(out, "Redo from start") == e.refusals, "lines refused");
            if (e.inputRanOut) {
                check(status == 1, "exit status after the input ran out");
                check(number == 62, "the input ran out without error 62");
            } else {
                check(status == 0, "exit status of a whole run");
            }
        }
        if (pageOne) {
            check(host.has("TAV.DAT") && host.bytesOf("TAV.DAT") == data1, "TAV.DAT");
        } else {
            check(oldData ? host.bytesOf("TAV.DAT") == *oldData : !host.has("TAV.DAT"),
                  "TAV.DAT touched before page 1 was done");
        }
        if (pageTwo) {
            check(host.has("TAV.CFG") && host.bytesOf("TAV.CFG") == data2, "TAV.CFG");
        } else {
            check(oldConfig ? host.bytesOf("TAV.CFG") == *oldConfig : !host.has("TAV.CFG"),
                  "TAV.CFG touched before page 2 was done");
        }
        return 0;
    }

    check(number.has_value(), "a failure went unreported");
    // Which door file failed, as one line on the run's standard error.
    check(errors.starts_with("tavconfig: ") && errors.find('\n') == errors.size() - 1,
          "a refused door file not told in one line on standard error");
    check(status == 1, "exit status after an error");
    const std::uint16_t wanted = expected ? *expected : 61;
    if (*number != wanted) {
        std::fprintf(stderr, "call %d, kind %d, occurrence %d, step %d: error %u, not %u\n",
                     static_cast<int>(call), static_cast<int>(kind), nth,
                     refusedAt ? static_cast<int>(refusedAt->step) : -1, *number, wanted);
        fail("error number not the one the rules give for that step");
    }
    // A door file is in place once renamed, even if its directory's flush then fails.
    const bool renamed = refusedAt && refusedAt->step == Step::FlushDirectory;
    const std::size_t replaced = *failedDoor + (renamed ? 1 : 0);
    checkLeft(host, "TAV.DAT", oldData, data1, replaced > 0);
    checkLeft(host, "TAV.CFG", oldConfig, data2, replaced > 1);
    return 0;
}
