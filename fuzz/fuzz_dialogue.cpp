// The whole dialogue from piped answers, its door files on an in-memory file
// system, against an oracle that works TAV.DAT and TAV.CFG out straight from
// the input lines: the line ends, the editor's groups of 16 and its 255-byte
// limit, one item per line ("Redo from start" otherwise, quoted items kept
// whole), upper-casing, the joined paths and suffixes, Ctrl-Z left out, CR LF.
// Some runs make the file system refuse its n-th call of one kind, or run out
// of space: the error reported must be the one the failure table gives for
// that call, no handle may stay open, and each door file must be replaced
// whole or left as it was, with no new file left beside it.
//
// Input layout: a flags byte (old door files present, a refusal or a full
// disk), three bytes for the refusal (call, kind, which call), then the bytes
// of standard input.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageTable.h"
#include "dialogue/ProgramMain.h"
#include "files/FakeFileHost.h"
#include "posix/StandardStreams.h"
#include "runtime/ConsoleHost.h"
#include "support/DialogueFixture.h"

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

// Standard input as a pipe holding all the bytes at once.
class PipedKeys : public tav::KeySource {
public:
    explicit PipedKeys(std::string bytes) : bytes_(std::move(bytes)) {}
    Key readKey() override {
        while (next_ < bytes_.size()) {
            if (const auto key = lineEnds_.keyFor(static_cast<std::uint8_t>(bytes_[next_++]))) {
                return *key;
            }
        }
        return lineEnds_.atEnd();
    }
    bool keyWaiting() override {
        while (next_ < bytes_.size()) {
            tav::PipedLineEnds probe = lineEnds_;
            if (probe.keyFor(static_cast<std::uint8_t>(bytes_[next_]))) return true;
            lineEnds_ = probe;
            ++next_;
        }
        return lineEnds_.endFinishesLine();
    }
    void discardTypeAhead() override {}

private:
    std::string bytes_;
    std::size_t next_ = 0;
    tav::PipedLineEnds lineEnds_;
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
    explicit PipedConsole(std::string input) : answers_(std::move(input)) {}
    std::optional<int> takeOver() override { return std::nullopt; }
    std::optional<std::string> sizeProblem() override { return std::nullopt; }
    void attach(tav::TextScreen&) override {}
    void detach() override {}
    tav::StandardOutput& standardOutput() override { return out; }
    tav::KeySource& keyboard() override { return keyboard_; }
    tav::PauseHost& pauseHost() override { return clock_; }
    tav::KeySource& answerKeys() override { return answers_; }
    void installDiskFailureHandling() override {}
    void removeDiskFailureHandling() override {}
    tav::CursorPosition cursorAtStart() override { return {}; }
    bool inputIsConsole() override { return false; }
    void releaseConsole() override {}

    CapturedOutput out;

private:
    PipedKeys answers_;
    AnyKey keyboard_;
    SteadyClock clock_;
};

// Standard input made of what a sysop's answers file holds: text of any byte,
// the control bytes that enter themselves, and line ends. Bytes that act as
// editing keys become quotes, commas, blanks, backslashes and Ctrl-Z instead
// (the editing keys have a target of their own).
std::string answersFrom(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kEnteredControls{"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"};
    constexpr std::string_view kInstead{"\",  \\az\x1aZ"};
    std::string input;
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
std::vector<std::string> linesOf(const std::string& input) {
    std::vector<std::string> lines;
    std::string line;
    bool begun = false;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            begun = false;
            if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
        } else {
            line += c;
            begun = true;
        }
    }
    if (begun) lines.push_back(line);
    return lines;
}

// What the editor holds after the line's keys: every byte arrives at once, so
// the bytes go in in groups of 16, each whole or not at all within 255 bytes;
// 253 is no character and ends a group.
std::string editedText(const std::string& line) {
    std::string text;
    std::string group;
    const auto enter = [&] {
        if (text.size() + group.size() <= 255) text += group;
        group.clear();
    };
    for (const char c : line) {
        if (static_cast<std::uint8_t>(c) == 253) {
            enter();
            continue;
        }
        group += c;
        if (group.size() == 16) enter();
    }
    enter();
    return text;
}

bool leadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The one item of a line, or nothing when the line is refused.
std::optional<std::string> itemOf(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && leadingBlank(line[at])) ++at;
    if (at < line.size() && line[at] == '"') {
        const std::size_t closing = line.find('"', at + 1);
        if (closing == std::string::npos) return line.substr(at + 1);
        std::size_t after = closing + 1;
        while (after < line.size() && leadingBlank(line[after])) ++after;
        if (after != line.size()) return std::nullopt;
        return line.substr(at + 1, closing - at - 1);
    }
    if (line.find(',', at) != std::string::npos) return std::nullopt;
    std::string item = line.substr(at);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    return item;
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The prompts in order, each with whether its answer is upper-cased, and the
// door files' lines, as the tests' dialogue fixture has them.
const tav::test::DialogueFixture& fixture() {
    return tav::test::dialogueFixture();
}

struct Expected {
    std::vector<std::string> answers;
    int refusals = 0;
    bool inputRanOut = false;
};

Expected expectedRun(const std::string& input) {
    Expected e;
    const std::vector<std::string> lines = linesOf(input);
    std::size_t next = 0;
    for (const tav::test::FixtureStep& prompt : fixture().promptsInOrder()) {
        std::optional<std::string> item;
        while (!item) {
            if (next == lines.size()) {
                e.inputRanOut = true;
                return e;
            }
            item = itemOf(editedText(lines[next++]));
            if (!item) ++e.refusals;
        }
        e.answers.push_back(prompt.upperCased ? upper(*item) : *item);
    }
    return e;
}

// ---- The failure table, as its rows read ---------------------------------------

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

// The numbers a refusal of this kind at this call may raise, whichever step
// of opening, writing, closing or putting the new file in place made it.
std::set<std::uint16_t> allowedNumbers(HostCall call, Kind kind) {
    if (call == HostCall::CurrentDirectory) return {68};
    if (const auto number = diskLevelNumber(kind)) return {*number};
    const bool full = kind == Kind::ShortWrite || kind == Kind::NoSpace;
    switch (call) {
        case HostCall::OpenExisting:
        case HostCall::Inspect:
        case HostCall::LinkTarget:
        case HostCall::CreateExclusive:
        case HostCall::ReopenCreated:
            // The first open, the open again after creating, the write-only
            // try of appending; the new file beside the door file is opened
            // in the first open's place.
            if (kind == Kind::PathNotFound) return {76, 67, 75};
            if (kind == Kind::AccessDenied) return {75};
            // "Not found" while the new file is begun: a directory went missing.
            if (kind == Kind::NotFound) return {76, 53, 67, 75};
            return {67, 75};
        case HostCall::Create:
            if (kind == Kind::NoSpace) return {67};
            if (kind == Kind::AccessDenied) return {75};
            if (kind == Kind::NotFound) return {53};
            return {67, 75};
        case HostCall::Length:
        case HostCall::Seek:
            return {63};
        case HostCall::SetPermissions:
        case HostCall::Rename:
        case HostCall::SyncDirectory:
            // Putting the new file in place: access is the file's error,
            // anything else the device's.
            if (kind == Kind::AccessDenied) return {75};
            if (kind == Kind::NoSpace) return {61};
            return {57};
        case HostCall::Sync:
            if (kind == Kind::AccessDenied) return {75};
            if (full) return {61};
            return {57, 75};
        default:
            return {static_cast<std::uint16_t>(full ? 61 : 75)};
    }
}

// Refusals nothing needs to hear of: the close of a handle already given up,
// the removal of a new file that is not wanted, a name for the new file that
// is taken (the next one is tried).
bool mayGoUnheard(HostCall call, Kind kind) {
    return call == HostCall::Close || call == HostCall::Remove ||
           (call == HostCall::CreateExclusive && kind == Kind::AlreadyExists);
}

constexpr std::array<HostCall, 18> kCalls{HostCall::CurrentDirectory,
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
                                          HostCall::Remove};
constexpr std::array<Kind, 14> kKinds{
    Kind::NotFound,         Kind::PathNotFound,  Kind::AccessDenied, Kind::SharingViolation,
    Kind::NoSpace,          Kind::NoFreeHandle,  Kind::ShortWrite,   Kind::WriteProtected,
    Kind::DriveNotReady,    Kind::UnknownMedium, Kind::WriteFault,   Kind::InvalidUnit,
    Kind::OtherDiskFailure, Kind::AlreadyExists};

const std::string kOldData = "OLD DATA\r\n" + std::string(300, 'd') + "\r\n";
const std::string kOldConfig = "OLD CONFIG\r\n";

// The number whose message the report names, if any: the report is the last
// line of standard output (an answer may hold any text, so none is searched).
std::optional<std::uint16_t> reportedNumber(const std::string& out) {
    std::string last = out;
    while (!last.empty() && (last.back() == '\r' || last.back() == '\n')) last.pop_back();
    const std::size_t start = last.find_last_of("\r\n");
    last = start == std::string::npos ? last : last.substr(start + 1);
    for (int n = 1; n <= 255; ++n) {
        const std::string_view message = tav::errorText(static_cast<std::uint16_t>(n));
        if (message.empty()) continue;
        if (last.starts_with(std::string(message) + " in ")) return static_cast<std::uint16_t>(n);
    }
    return std::nullopt;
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

// A door file after a failure: replaced whole, or as it was.
void checkLeft(const FakeFileHost& host, const char* name, const std::optional<std::string>& old,
               const std::string& expected, bool reached) {
    if (!host.has(name)) {
        check(!old, "an old door file vanished");
        return;
    }
    const std::string& bytes = host.bytesOf(name);
    if (old && bytes == *old) return;
    check(reached && bytes == expected, "a door file neither replaced whole nor as it was");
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
    constexpr std::size_t kHeaderSize = 4;
    constexpr std::size_t kMaxInput = 8192;
    if (size < kHeaderSize || size > kHeaderSize + kMaxInput) return 0;
    const std::uint8_t flags = data[0];
    const std::string input = answersFrom(data + kHeaderSize, size - kHeaderSize);

    FakeFileHost host;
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
    if (diskFills) host.spaceLeft = static_cast<std::size_t>(data[1]) << 2 | (data[3] & 3);

    PipedConsole console(input);
    const int status = tav::runDialogue(console, host, host);
    const std::string& out = console.out.text;
    if (std::getenv("TAV_FUZZ_SHOW_OUTPUT") != nullptr) {
        std::fprintf(stderr, "status %d, standard output:\n%s\n", status, out.c_str());
    }

    const Expected e = expectedRun(input);
    const bool pageOne = e.answers.size() >= fixture().pages[0].prompts();
    const bool pageTwo = e.answers.size() == fixture().prompts();
    const std::string data1 = pageOne ? fixture().doorFile("TAV.DAT", e.answers) : std::string();
    const std::string data2 = pageTwo ? fixture().doorFile("TAV.CFG", e.answers) : std::string();

    check(host.openHandles() == 0, "a file handle stayed open");
    checkNothingElse(host);
    const std::optional<std::uint16_t> number = reportedNumber(out);
    const bool refused = refusing && host.calls(call) >= nth;
    const bool full = diskFills && number == 61;
    // A refusal that goes unheard: the run goes on as if nothing had happened.
    const bool unheard = refused && mayGoUnheard(call, kind) && (!number || number == 62);
    if ((!refused || unheard) && !full) {
        check(linesEqualTo(out, "Redo from start") == e.refusals, "lines refused");
        if (e.inputRanOut) {
            check(status == 1, "exit status after the input ran out");
            check(reportedNumber(out) == 62, "the input ran out without error 62");
        } else {
            check(status == 0, "exit status of a whole run");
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

    if (full) {
        check(status == 1 && number == 61, "a full disk is not error 61");
    } else {
        check(number.has_value(), "a refusal went unreported");
        check(status == 1, "exit status after an error");
        check(allowedNumbers(call, kind).count(*number) != 0,
              "error number not the failure table's");
    }
    checkLeft(host, "TAV.DAT", oldData, data1, pageOne);
    const bool dataDone = pageOne && host.has("TAV.DAT") && host.bytesOf("TAV.DAT") == data1;
    checkLeft(host, "TAV.CFG", oldConfig, data2, pageTwo && dataDone);
    return 0;
}
