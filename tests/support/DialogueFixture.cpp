/*
 * Turns the dialogue's description and its example answers, both compiled in as text, into pages
 * of prompts and hints and into patterns for the files a run writes. Parsing happens once, on
 * first use, and refuses lines it cannot read or a number of answers that differs from the number
 * of prompts. Expected file contents are then built by putting answers, upper-cased where the
 * prompt says so, into the numbered places of the patterns.
 */
#include "support/DialogueFixture.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "DialogueFixtureText.h"  // generated from the two files at configure time

namespace tav::test {

namespace {

// Splits at tabs and keeps empty fields, so "a\t\tb" gives three. Even an empty line gives one
// field, which makes reading f[0] valid for the callers.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Empty lines are kept, because an empty answer is a line too. A final newline adds no extra line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

[[noreturn]] void malformed(const std::string& line) {
    throw std::logic_error("dialogue.fixture: cannot read the line [" + line + "]");
}

FixtureStep stepOf(const std::vector<std::string>& f, const std::string& line) {
    FixtureStep step;
    step.isPrompt = f[0] == "prompt";
    // The number of fields is checked before they are used: four for a prompt, whose last one
    // tells the letter case, and three for a hint.
    if (f.size() != (step.isPrompt ? 4u : 3u)) malformed(line);
    step.row = std::stoi(f[1]);
    step.text = f[2];
    if (step.isPrompt) {
        if (f[3] != "upper" && f[3] != "as-typed") malformed(line);
        step.upperCased = f[3] == "upper";
    }
    return step;
}

DialogueFixture parsed() {
    DialogueFixture fixture;
    for (const std::string& line : linesOf(kDialogueFixtureText)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = fieldsOf(line);
        // A prompt or hint belongs to the page read last, so one that comes before the first page
        // is refused as malformed.
        if (f[0] == "page" && f.size() == 3) {
            fixture.pages.push_back({std::stoi(f[1]), f[2] == "-" ? "" : f[2], {}});
        } else if ((f[0] == "prompt" || f[0] == "hint") && !fixture.pages.empty()) {
            fixture.pages.back().steps.push_back(stepOf(f, line));
        } else if (f[0] == "line" && f.size() == 3) {
            auto layout = std::find_if(fixture.layouts.begin(), fixture.layouts.end(),
                                       [&](const auto& l) { return l.first == f[1]; });
            if (layout == fixture.layouts.end()) {
                fixture.layouts.push_back({f[1], {}});
                // push_back may move the elements and make the old iterator invalid, so it is
                // taken anew.
                layout = fixture.layouts.end() - 1;
            }
            layout->second.push_back(f[2]);
        } else {
            malformed(line);
        }
    }
    fixture.answers = linesOf(kAnswersExampleText);
    if (fixture.answers.size() != fixture.prompts()) {
        throw std::logic_error("doc/answers.example holds " +
                               std::to_string(fixture.answers.size()) + " answers for " +
                               std::to_string(fixture.prompts()) + " prompts");
    }
    return fixture;
}

// Changes a to z and leaves other bytes alone, whatever the locale.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::size_t FixturePage::prompts() const {
    return static_cast<std::size_t>(
        std::count_if(steps.begin(), steps.end(), [](const auto& s) { return s.isPrompt; }));
}

std::size_t DialogueFixture::prompts() const {
    std::size_t count = 0;
    for (const FixturePage& page : pages) count += page.prompts();
    return count;
}

std::vector<FixtureStep> DialogueFixture::promptsInOrder() const {
    std::vector<FixtureStep> prompts;
    for (const FixturePage& page : pages) {
        for (const FixtureStep& step : page.steps) {
            if (step.isPrompt) prompts.push_back(step);
        }
    }
    return prompts;
}

std::vector<std::string> DialogueFixture::stored(const std::vector<std::string>& typed) const {
    const std::vector<FixtureStep> prompts = promptsInOrder();
    std::vector<std::string> result;
    // Stops at the shorter of the two lists, so answers beyond the last prompt are dropped.
    for (std::size_t i = 0; i < typed.size() && i < prompts.size(); ++i) {
        result.push_back(prompts[i].upperCased ? upper(typed[i]) : typed[i]);
    }
    return result;
}

std::string DialogueFixture::doorFile(const std::string& name,
                                      const std::vector<std::string>& stored) const {
    std::string bytes;
    for (const auto& [file, lines] : layouts) {
        if (file != name) continue;
        for (const std::string& pattern : lines) {
            std::string line;
            for (std::size_t at = 0; at < pattern.size();) {
                if (pattern[at] != '{') {
                    line += pattern[at++];
                    continue;
                }
                const std::size_t close = pattern.find('}', at);
                // Numbers in braces count from 1: with the stored answers "A" and "B", the pattern
                // "{2},x" becomes "B,x". A number without an answer makes at() throw.
                const auto n = std::stoul(pattern.substr(at + 1, close - at - 1));
                line += stored.at(n - 1);
                at = close + 1;
            }
            // Done after the answers are put in, so a 0x1A byte inside an answer is dropped as
            // well.
            line.erase(std::remove(line.begin(), line.end(), '\x1a'), line.end());
            bytes += line;
            bytes += "\r\n";
        }
    }
    return bytes;
}

std::size_t DialogueFixture::linesIn(const std::string& name) const {
    for (const auto& [file, lines] : layouts) {
        if (file == name) return lines.size();
    }
    return 0;
}

std::string DialogueFixture::exampleFile(const std::string& name) const {
    return doorFile(name, stored(answers));
}

std::string DialogueFixture::emptyFile(const std::string& name) const {
    // One empty string for each prompt, so that places numbered up to the last prompt find a
    // value.
    return doorFile(name, std::vector<std::string>(prompts()));
}

const DialogueFixture& dialogueFixture() {
    // Built on the first call and shared afterwards. If parsing throws, the static stays unset and
    // the next call tries again.
    static const DialogueFixture kFixture = parsed();
    return kFixture;
}

}  // namespace tav::test
