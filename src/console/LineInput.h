#pragma once

#include <source_location>
#include <string_view>
#include <utility>

#include "base/Text.h"
#include "console/ItemConversion.h"
#include "console/Key.h"
#include "console/LineEditor.h"
#include "console/ProgramText.h"
#include "console/TextScreen.h"

namespace tav {

// The dialogue's only way to read an answer: a prompt, "? ", one edited line
// and a line end, and exactly one text item out of it, asking again until the
// line holds one.
class LineInput {
public:
    // Prompts, messages and finished answers go out through `text`; the
    // editor's beep goes straight to its standard output.
    LineInput(TextScreen& screen, KeySource& keys, ProgramText& text);

    // Ctrl-C / Ctrl-Break throws BreakRequest; standard input running out raises
    // err::InputPastEndOfFile at `where`.
    Text inputLine(std::string_view prompt,
                   const std::source_location& where = std::source_location::current());
    // The same with the first line pre-typed (a line asked again after
    // "Redo from start" starts empty, as always).
    Text inputLine(std::string_view prompt, const Text& preTyped,
                   const std::source_location& where = std::source_location::current());

    // a..z to A..Z, every other byte unchanged. Lack of storage for the new
    // Text raises err::OutOfStringSpace at `where`; nothing here catches it.
    static Text toUpper(const Text& text,
                        const std::source_location& where = std::source_location::current());
    // The same in the text's own storage: nothing new is taken.
    static Text toUpper(Text&& text);

    // Where the accepted item's text gets its storage (a test hook for the
    // out-of-string-space answer).
    void setTextStorage(TextStorage storage) { storage_ = std::move(storage); }

    LineEditor& editor() { return editor_; }

private:
    void writePrompt(std::string_view prompt);
    void finishLine(const Text& line);
    // True with `item` set, or false after the refusal has been written.
    bool convert(const Text& line, Text& item);
    void refuse();
    void say(std::string_view text);
    void lineEnd();

    TextScreen& screen_;
    ProgramText& text_;
    LineEditor editor_;
    TextStorage storage_;
};

}  // namespace tav
