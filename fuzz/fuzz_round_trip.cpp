// The door files of a run, given back: whatever answers a first run is typed
// (commas, quotes, blanks, code-page bytes, empty and 255-byte answers,
// editing keys among them), the answers file made of its door files, piped
// into a second run, and the pre-typed dialogue with only Enter pressed, must
// both write door files byte for byte the same as the first run's. The
// first run's files are the oracle; no answer of a run may come back
// inexact.
//
// Input layout: the bytes of the first run's standard input. Byte 0 stands
// for forty x's (to reach the 255-byte limit), byte 3 (Ctrl-C, which would
// break the run off) for a comma; input that would begin with a byte-order
// mark begins with a blank.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LeakedFrames.h"
#include "PipedAnswers.h"
#include "console/PipedEncoding.h"
#include "dialogue/DialoguePages.h"
#include "dialogue/ProgramMain.h"
#include "dialogue/SettingsCommands.h"
#include "files/FakeFileHost.h"
#include "runtime/ConsoleHost.h"

namespace {

using tav::Key;
using tav::test::FakeFileHost;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

class CapturedOutput : public tav::StandardOutput {
public:
    bool isConsole() const override { return false; }
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Standard input decoded as the platforms decode it (a byte-order mark makes
// it text).
std::string decoded(const std::string& bytes) {
    tav::PipedEncoding encoding;
    return encoding.decode(bytes) + encoding.finish();
}

class NoClock : public tav::PauseHost {
public:
    std::uint64_t ticks() override { return ++ticks_; }
    std::uint64_t keyDowns() override { return 0; }
    void waitForTickOrKey() override {}

private:
    std::uint64_t ticks_ = 0;
};

class PipedConsole : public tav::ConsoleHost {
public:
    explicit PipedConsole(const std::string& input) : answers_(decoded(input)), keyboard_("") {}
    std::optional<int> takeOver() override { return std::nullopt; }
    std::optional<std::string> sizeProblem() override { return std::nullopt; }
    void attach(tav::TextScreen&) override {}
    void detach() override {}
    tav::StandardOutput& standardOutput() override { return out_; }
    void writeError(std::string_view line) override { errors_.append(line); }
    tav::KeySource& keyboard() override { return keyboard_; }
    tav::PauseHost& pauseHost() override { return clock_; }
    tav::KeySource& answerKeys() override { return answers_; }
    void installDiskFailureHandling() override {}
    void removeDiskFailureHandling() override {}
    tav::CursorPosition cursorAtStart() override { return {}; }
    bool inputIsConsole() override { return false; }
    void releaseConsole() override {}
    const std::string& said() const { return out_.text; }
    const std::string& errors() const { return errors_; }

private:
    CapturedOutput out_;
    std::string errors_;
    tav::fuzz::PipedAnswers answers_;
    tav::fuzz::PipedAnswers keyboard_;
    NoClock clock_;
};

struct DoorFiles {
    std::string data;
    std::string config;
    friend bool operator==(const DoorFiles&, const DoorFiles&) = default;
};

DoorFiles run(const std::string& input, const tav::DoorSettings* current = nullptr) {
    PipedConsole console(input);
    FakeFileHost host;
    const int status = tav::runDialogue(console, host, host, current);
    if (status != 0)
        std::fprintf(stderr, "status %d, output [%s]\n", status, console.said().c_str());
    check(status == 0, "a run did not end normally");
    check(console.errors().empty(), "a whole run wrote to standard error");
    check(host.has("TAV.DAT") && host.has("TAV.CFG"), "a door file is missing after a run");
    return {host.bytesOf("TAV.DAT"), host.bytesOf("TAV.CFG")};
}

std::string firstInput(const std::uint8_t* data, std::size_t size) {
    std::string input;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            input.append(40, 'x');
        } else {
            input += data[i] == 3 ? ',' : static_cast<char>(data[i]);
        }
    }
    // Enough line ends that every prompt gets a line, whatever was refused,
    // and one to spare.
    const auto lines =
        std::count(input.begin(), input.end(), '\n') + std::count(input.begin(), input.end(), '\r');
    input.append(static_cast<std::size_t>(lines) + tav::dialoguePrompts().size() + 1, '\n');
    // Input that begins with a byte-order mark would be text; a leading blank,
    // which the conversion skips, keeps it bytes and the first answer as typed.
    if (tav::PipedEncoding::beginsWithMark(input)) input.insert(0, 1, ' ');
    return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    const DoorFiles first = run(firstInput(data, size));

    const auto current = tav::readCurrentDoorFiles([&first](const char* name) {
        return tav::DoorFileBytes{tav::DoorFileBytes::State::Read,
                                  std::string_view(name) == "TAV.DAT" ? first.data : first.config,
                                  {}};
    });
    check(current.has_value(), "the first run's files could not be read");
    std::string answers;
    const std::vector<tav::AnswerLine> lines = tav::answerLines(current->settings);
    // Ctrl-Z is left out of the line written, so Ctrl-Z typed before a double
    // quote, or around a blank at the end of an answer that holds one, writes
    // a value that no line gives back; only then may a line be inexact.
    const bool ctrlZTyped = std::find(data, data + size, 26) != data + size;
    const auto inexact = [](const tav::AnswerLine& line) { return !line.exact; };
    if (ctrlZTyped && std::any_of(lines.begin(), lines.end(), inexact)) return 0;
    // Nor is there room for the blank that keeps a first answer of 255 bytes
    // that begins like a byte-order mark from being taken for one.
    const std::vector<tav::PromptOnPage> prompts = tav::dialoguePrompts();
    const tav::Text& firstAnswer = tav::answerIn(current->settings, *prompts[0].step);
    if (firstAnswer.size() == 255 && tav::PipedEncoding::beginsWithMark(firstAnswer)) return 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].exact) {
            const tav::Text& value = tav::answerIn(current->settings, *prompts[i].step);
            std::fprintf(stderr, "answer %zu: [", i + 1);
            for (const char c : value) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
            std::fprintf(stderr, " ]\n");
        }
        check(lines[i].exact, "an answer of a run cannot be given back");
        answers += lines[i].line + "\n";
    }
    check(run(answers) == first, "the answers file gives other door files");
    check(run(std::string(prompts.size(), '\r'), &current->settings) == first,
          "the pre-typed dialogue with only Enter gives other door files");
    return 0;
}
