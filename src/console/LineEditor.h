#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>

#include "base/Text.h"
#include "console/Key.h"
#include "console/StandardOutput.h"
#include "console/TextScreen.h"

namespace tav {

// Scan lines of the visible cursor while a key is awaited, per editing mode,
// on a colour display (the only kind a terminal is).
struct CursorShapes {
    int overwriteStart;
    int overwriteEnd;
    int insertStart;
    int insertEnd;
};
inline constexpr CursorShapes kCursorShapes{7, 7, 4, 7};

// Edits one line of up to 255 bytes on the screen, starting where the cursor
// stands, until Enter. Keys typed faster than they are echoed are entered in
// groups of up to 16 bytes with one rewrite of the screen.
class LineEditor {
public:
    static constexpr std::size_t kMaxLength = 255;
    static constexpr std::size_t kMaxGroup = 16;

    LineEditor(TextScreen& screen, KeySource& keys, StandardOutput& out);

    // Reads one line. Ctrl-C / Ctrl-Break throws BreakRequest; input running out
    // raises err::InputPastEndOfFile at `where`. The cursor is hidden afterwards
    // and stands after the last byte of the text. The line returned is the
    // editor's own, as `text()`, until the next readLine.
    const Text& readLine(const std::source_location& where = std::source_location::current());
    // The same, with `preTyped` (cut at kMaxLength) already in the line as if
    // typed: shown after the prompt, the cursor at its end, overwrite mode.
    // `preTyped` must not be the editor's own line.
    const Text& readLine(const Text& preTyped,
                         const std::source_location& where = std::source_location::current());

    // The byte that `key` enters into the line as a character, if it is one.
    static std::optional<std::uint8_t> byteEnteredBy(const Key& key);

    // The line as it stands (also after readLine was left by an exception).
    const Text& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    bool insertMode() const { return insert_; }

    enum class Action : std::uint8_t {
        Character,
        Finish,
        Backspace,
        Delete,
        ToggleInsert,
        Left,
        Right,
        Home,
        End,
        WordLeft,
        WordRight,
        DeleteToEnd,
        Clear,
        Tab,
        Nothing,
        ToggleKeyLabels,
        Break,
        Beep,
        Ignore,
        EndOfInput,
    };

private:
    struct ScreenPosition {
        int row;
        int column;
    };

    Key readNextKey();
    void servePause();
    void start(const Text& preTyped);
    void act(const Key& key, const std::source_location& where);
    void perform(Action action, const std::source_location& where);

    bool joinsGroup(const Key& key);
    void addPending(std::uint8_t byte);
    void enterPending();
    void enterGroup(const Text& group);
    void enterBlanks(std::size_t count);
    void deleteRange(std::size_t from, std::size_t count);
    void moveTo(std::size_t index);
    void beep();
    void soundOwedBeeps();
    // Sounds what is still owed when readLine is left, however it is left.
    class OwedBeeps {
    public:
        explicit OwedBeeps(LineEditor& editor) : editor_(editor) {}
        ~OwedBeeps();
        OwedBeeps(const OwedBeeps&) = delete;
        OwedBeeps& operator=(const OwedBeeps&) = delete;

    private:
        LineEditor& editor_;
    };

    // Display.
    ScreenPosition positionOf(std::size_t index) const;
    std::size_t firstVisibleIndex() const;
    void goTo(std::size_t index);
    void redraw(std::size_t from, std::size_t oldLength);
    void followScroll(std::size_t endIndex);
    void placeCursor();
    void showWaitingCursor();

    TextScreen& screen_;
    KeySource& keys_;
    StandardOutput& out_;

    Text text_;
    std::size_t cursor_ = 0;
    bool insert_ = false;
    bool finished_ = false;
    Text pending_;
    int beepsOwed_ = 0;

    // Screen cell of byte 0; the row moves up as the scroll area scrolls.
    int startRow_ = 1;
    int startColumn_ = 1;
    bool startedAfterWrap_ = false;
};

}  // namespace tav
