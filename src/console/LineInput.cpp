#include "console/LineInput.h"

#include <new>

#include "base/MessageTable.h"
#include "base/RuntimeError.h"

namespace tav {

namespace {

constexpr std::string_view kQuestionMark = "? ";
// Standard output, when it is a file or a pipe, gets this host's line end.
constexpr std::string_view kStandardOutputLineEnd = "\n";

}  // namespace

LineInput::LineInput(TextScreen& screen, KeySource& keys, StandardOutput& out)
    : screen_(screen), out_(out), editor_(screen, keys, out) {}

Text LineInput::inputLine(const Text& prompt, const std::source_location& where) {
    for (;;) {
        writePrompt(prompt);
        const Text line = editor_.readLine(where);
        finishLine(line);
        Text item;
        if (convert(line, item)) return item;
    }
}

Text LineInput::toUpper(const Text& text, const std::source_location& where) {
    try {
        Text upper(text);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        }
        return upper;
    } catch (const std::bad_alloc&) {
        raise(err::kOutOfStringSpace, where);
    }
}

void LineInput::writePrompt(const Text& prompt) {
    TextScreen::Batch frame(screen_);
    say(prompt);
    say(Text(kQuestionMark));
}

// A redirected standard output gets the finished text, the screen only its echo.
void LineInput::finishLine(const Text& line) {
    if (!out_.isConsole()) out_.write(line);
    if (!out_.isConsole()) out_.write(kStandardOutputLineEnd);
    screen_.newLine();
}

bool LineInput::convert(const Text& line, Text& item) {
    try {
        ConvertedItem converted = convertOneItem(line, storage_);
        if (converted.outcome == Conversion::Accepted) {
            item = std::move(converted.item);
            return true;
        }
    } catch (const RuntimeError& error) {
        if (error.code() != err::kOutOfStringSpace) throw;
        TextScreen::Batch frame(screen_);
        lineEnd();
        say(Text(errorText(err::kOutOfStringSpace)));
    }
    refuse();
    return false;
}

// A line end, "Redo from start", a line end: the prompt comes again below it.
void LineInput::refuse() {
    TextScreen::Batch frame(screen_);
    lineEnd();
    say(Text(pieceText(msg::kRedoFromStart)));
    lineEnd();
}

// Program text (prompts and messages) goes where standard output goes.
void LineInput::say(const Text& text) {
    if (out_.isConsole()) {
        screen_.writeText(text);
    } else {
        out_.write(text);
    }
}

void LineInput::lineEnd() {
    if (out_.isConsole()) {
        screen_.newLine();
    } else {
        out_.write(kStandardOutputLineEnd);
    }
}

}  // namespace tav
