#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "dialogue/DoorFileWriter.h"
#include "dialogue/DoorSettings.h"

namespace tav {

enum class LetterCase : std::uint8_t { AsTyped, Upper };

// One step of a page, in the order the steps happen: a prompt whose answer
// goes into a field, or a hint. A hint comes before the prompt above it is
// asked, so it is on the screen while that answer is typed.
struct PageStep {
    enum class Kind : std::uint8_t { Prompt, Hint };

    Kind kind;
    int row;
    std::string_view text;        // a prompt's label (the input line adds "? ") or the hint
    AnswerField field = nullptr;  // a prompt's only
    LetterCase letterCase = LetterCase::AsTyped;

    constexpr bool isPrompt() const { return kind == Kind::Prompt; }
};

// One full screen of steps under the title, all in one column.
struct Page {
    int column;
    std::span<const PageStep> steps;
    std::optional<DoorFile> writtenAfter;  // the door file written once the page is answered
};

// The pages in the order they are asked.
std::span<const Page> dialoguePages();

// A prompt with its place: which page (0-based) and the step itself.
struct PromptOnPage {
    std::size_t page;
    const PageStep* step;
};

// Every prompt of every page, in the order they are asked.
std::vector<PromptOnPage> dialoguePrompts();

// The answer a prompt keeps in the settings.
inline Text& answerIn(DoorSettings& settings, const PageStep& prompt) {
    return prompt.field(settings);
}
inline const Text& answerIn(const DoorSettings& settings, const PageStep& prompt) {
    return answerIn(settings, prompt.field);
}

}  // namespace tav
