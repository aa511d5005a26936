#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tav::test {

// The dialogue as tests/support/dialogue.fixture describes it, with the answers
// of doc/answers.example: the tests' one picture of the pages and the door
// files, held apart from the program's own tables.
struct FixtureStep {
    bool isPrompt = false;
    int row = 0;
    std::string text;  // a prompt's label (before "? ") or the hint
    bool upperCased = false;
};

struct FixturePage {
    int column = 0;
    std::string writes;  // the door file written once the page is answered; "" for none
    std::vector<FixtureStep> steps;

    std::size_t prompts() const;
};

struct DialogueFixture {
    std::vector<FixturePage> pages;
    std::vector<std::string> answers;  // doc/answers.example, one per prompt
    // Each door file with its lines, "{n}" standing for the n-th stored answer.
    std::vector<std::pair<std::string, std::vector<std::string>>> layouts;

    std::size_t prompts() const;
    // The prompts of every page in the order they are asked.
    std::vector<FixtureStep> promptsInOrder() const;
    // Typed answers as the dialogue stores them: upper-cased where the prompt says.
    std::vector<std::string> stored(const std::vector<std::string>& typed) const;
    // A door file's bytes for the stored answers: each line and CR LF, byte 26
    // left out of the lines.
    std::string doorFile(const std::string& name, const std::vector<std::string>& stored) const;
    std::size_t linesIn(const std::string& name) const;
    // The door file after the answers of doc/answers.example, and after every
    // answer left empty.
    std::string exampleFile(const std::string& name) const;
    std::string emptyFile(const std::string& name) const;
};

const DialogueFixture& dialogueFixture();

}  // namespace tav::test
