#include "console/AnswerQuoting.h"

#include <algorithm>
#include <optional>

#include "console/LineEditor.h"
#include "console/PipedEncoding.h"
#include "console/PipedLineEnds.h"

namespace tav {

namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

// What the conversion skips before an item.
bool isLeadingBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n';
}

// Whether the conversion of the value as it stands gives it back: no comma,
// nothing it would skip or take for an opening quote in front, no space it
// would trim at the end.
bool keptUnquoted(const Text& value) {
    if (value.empty()) return true;
    if (value.find(kComma) != Text::npos) return false;
    if (isLeadingBlank(value.front()) || value.front() == kQuote) return false;
    return value.back() != ' ';
}

// The shortest line that converts back to `value`, if there is one.
std::optional<Text> lineFor(const Text& value) {
    if (keptUnquoted(value)) return value;
    // A quoted item ends at the next double quote, so it cannot hold one.
    if (value.find(kQuote) != Text::npos) return std::nullopt;
    // Without its closing quote an item runs to the end of the line, untrimmed.
    if (value.size() + 2 > LineEditor::kMaxLength) return kQuote + value;
    return kQuote + value + kQuote;
}

bool entersItselfWhenPiped(char byte) {
    PipedLineEnds lineEnds;
    const auto key = lineEnds.keyFor(static_cast<std::uint8_t>(byte));
    return key && LineEditor::byteEnteredBy(*key) == static_cast<std::uint8_t>(byte);
}

bool fits(const std::optional<Text>& line) {
    return line && line->size() <= LineEditor::kMaxLength;
}

// The longest start of `value` whose line fits; the empty value always does.
Text longestFittingLine(const Text& value) {
    for (std::size_t length = std::min(value.size(), LineEditor::kMaxLength);; --length) {
        if (auto line = lineFor(value.substr(0, length)); fits(line)) return *line;
    }
}

Text typeableWhenPiped(const Text& value) {
    Text typeable = value;
    std::erase_if(typeable, [](char byte) { return !entersItselfWhenPiped(byte); });
    return typeable;
}

}  // namespace

TypedLine typedLineFor(const Text& value) {
    if (auto line = lineFor(value); fits(line)) return {*line, true};
    Text closest = value;
    if (!lineFor(value)) std::erase(closest, kQuote);
    return {longestFittingLine(closest), false};
}

TypedLine pipedLineFor(const Text& value) {
    const Text typeable = typeableWhenPiped(value);
    TypedLine typed = typedLineFor(typeable);
    typed.exact = typed.exact && typeable.size() == value.size();
    return typed;
}

// A blank, which the conversion skips, goes before a line that would begin
// with a mark; a quoted line never begins with one.
TypedLine firstPipedLineFor(const Text& value) {
    TypedLine typed = pipedLineFor(value);
    if (!PipedEncoding::beginsWithMark(typed.line)) return typed;
    if (typed.line.size() == LineEditor::kMaxLength) {
        typed.line.pop_back();
        typed.exact = false;
    }
    typed.line.insert(0, 1, ' ');
    return typed;
}

}  // namespace tav
