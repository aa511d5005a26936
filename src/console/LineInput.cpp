/*
 * Asks for one text item and repeats the question until the typed line converts to exactly one.
 * Each round writes the prompt, lets the line editor collect a line, finishes that answer on the
 * output, and only then converts it, so a refused line has been finished too. A break or the end
 * of input leaves the loop as an exception from the editor.
 */
#include "console/LineInput.h"

#include <new>
#include <utility>

#include "base/MessageTable.h"
#include "base/RuntimeError.h"

namespace tav {

namespace {

constexpr std::string_view kQuestionMark = "? ";

}  // namespace

LineInput::LineInput(TextScreen& screen, KeySource& keys, ProgramText& text)
    : screen_(screen), text_(text), editor_(screen, keys, text.standardOutput()) {}

Text LineInput::inputLine(std::string_view prompt, const std::source_location& where) {
    return inputLine(prompt, Text(), where);
}

Text LineInput::inputLine(std::string_view prompt, const Text& preTyped,
                          const std::source_location& where) {
    // Only the first line is pre-typed; a line refused is typed anew.
    const Text none;
    const Text* typedBefore = &preTyped;
    for (;;) {
        writePrompt(prompt);
        // This refers to the editor's own text, which the next readLine overwrites, so the line
        // must be finished and converted within this round.
        const Text& line = editor_.readLine(*typedBefore, where);
        finishLine(line);
        Text item;
        if (convert(line, item)) return item;
        typedBefore = &none;
    }
}

Text LineInput::toUpper(const Text& text, const std::source_location& where) {
    try {
        // The copy is the step that can run out of memory; the loop below changes bytes in place.
        Text upper(text);
        for (char& c : upper) c = asciiUpper(c);
        return upper;
    } catch (const std::bad_alloc&) {
        raise(err::kOutOfStringSpace, where);
    }
}

Text LineInput::toUpper(Text&& text) {
    for (char& c : text) c = asciiUpper(c);
    return std::move(text);
}

void LineInput::writePrompt(std::string_view prompt) {
    TextScreen::Batch frame(screen_);
    say(prompt);
    say(kQuestionMark);
}

void LineInput::finishLine(const Text& line) {
    text_.finishAnswer(line);
}

bool LineInput::convert(const Text& line, Text& item) {
    try {
        ConvertedItem converted = convertOneItem(line, storage_);
        if (converted.outcome == Conversion::Accepted) {
            item = std::move(converted.item);
            return true;
        }
    } catch (const RuntimeError& error) {
        // Only lack of string space becomes a refusal the user can answer; any other runtime error
        // goes on to the caller.
        if (error.code() != err::kOutOfStringSpace) throw;
        TextScreen::Batch frame(screen_);
        lineEnd();
        say(errorText(err::kOutOfStringSpace));
    }
    // Reached both by a line that was not accepted and after the out-of-space message, with `item`
    // left unset.
    refuse();
    return false;
}

// A line end, "Redo from start", a line end: the prompt comes again below it.
void LineInput::refuse() {
    TextScreen::Batch frame(screen_);
    lineEnd();
    say(pieceText(msg::kRedoFromStart));
    lineEnd();
}

void LineInput::say(std::string_view text) {
    text_.write(ProgramText::Voice::Dialogue, text);
}

void LineInput::lineEnd() {
    text_.lineEnd(ProgramText::Voice::Dialogue);
}

}  // namespace tav
