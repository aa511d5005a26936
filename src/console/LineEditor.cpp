#include "console/LineEditor.h"

#include <algorithm>
#include <array>

#include "base/RuntimeError.h"

namespace tav {

namespace {

using Action = LineEditor::Action;

struct Meaning {
    Action action = Action::Ignore;
    std::uint8_t byte = 0;  // the byte a Character action enters
};

// What each control code 0..31 does when typed as Ctrl with a key.
constexpr std::array<Action, 32> kControlActions{
    Action::Beep,             // 0  Ctrl-2
    Action::Character,        // 1  Ctrl-A
    Action::WordLeft,         // 2  Ctrl-B
    Action::Break,            // 3  Ctrl-C
    Action::Character,        // 4  Ctrl-D
    Action::DeleteToEnd,      // 5  Ctrl-E
    Action::WordRight,        // 6  Ctrl-F
    Action::Beep,             // 7  Ctrl-G
    Action::Backspace,        // 8  Ctrl-H
    Action::Tab,              // 9  Ctrl-I, Tab
    Action::Nothing,          // 10 Ctrl-J
    Action::Home,             // 11 Ctrl-K
    Action::Beep,             // 12 Ctrl-L
    Action::Finish,           // 13 Ctrl-M, Enter
    Action::End,              // 14 Ctrl-N
    Action::Character,        // 15 Ctrl-O
    Action::Character,        // 16 Ctrl-P
    Action::Character,        // 17 Ctrl-Q
    Action::ToggleInsert,     // 18 Ctrl-R
    Action::Character,        // 19 Ctrl-S
    Action::ToggleKeyLabels,  // 20 Ctrl-T
    Action::Clear,            // 21 Ctrl-U
    Action::Character,        // 22 Ctrl-V
    Action::Character,        // 23 Ctrl-W
    Action::Character,        // 24 Ctrl-X
    Action::Character,        // 25 Ctrl-Y
    Action::Character,        // 26 Ctrl-Z
    Action::Clear,            // 27 Esc
    Action::Right,            // 28 Ctrl-Backslash
    Action::Left,             // 29 Ctrl-]
    Action::Beep,             // 30 Ctrl-6
    Action::Beep,             // 31 Ctrl-Minus
};

enum class ModeEffect : std::uint8_t { Kept, Off, Toggled };

// What each action does to insert mode afterwards.
constexpr ModeEffect modeEffect(Action action) {
    switch (action) {
        case Action::ToggleInsert:
            return ModeEffect::Toggled;
        case Action::Finish:
        case Action::Left:
        case Action::Right:
        case Action::Home:
        case Action::End:
        case Action::WordLeft:
        case Action::WordRight:
        case Action::DeleteToEnd:
        case Action::Clear:
        case Action::Nothing:
            return ModeEffect::Off;
        default:
            return ModeEffect::Kept;
    }
}

bool has(const Key& key, std::uint8_t modifier) {
    return (key.mods & modifier) != 0;
}

bool isAsciiLetter(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
bool isAsciiDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}
bool isWordByte(std::uint8_t b) {
    return isAsciiLetter(b) || isAsciiDigit(b);
}

Meaning controlMeaning(std::uint8_t code) {
    const Action action = kControlActions[code & 0x1F];
    return {action, static_cast<std::uint8_t>(code & 0x1F)};
}

Meaning controlKeyMeaning(const Key& key) {
    if (has(key, mod::kAlt)) return {Action::Ignore};
    if (key.byte == 13 && has(key, mod::kCtrl)) return {Action::Nothing};  // Ctrl-Enter
    if (key.byte == 9 && has(key, mod::kShift)) return {Action::Beep};     // Shift-Tab
    return controlMeaning(key.byte);
}

// A printable key held with Ctrl, as terminals with richer key reports send it.
Meaning ctrlCharacterMeaning(std::uint8_t b) {
    if (b == '2' || b == '6' || b == '-') return {Action::Beep};
    if (b == '\\' || b == ']' || isAsciiLetter(b)) return controlMeaning(b);
    return {Action::Ignore};
}

Meaning characterMeaning(const Key& key) {
    const std::uint8_t b = key.byte;
    // Codes below 32 entered as characters (Alt with keypad digits) act as Ctrl keys.
    if (b < 32) return controlMeaning(b);
    if (has(key, mod::kAlt)) {
        const bool assigned = isAsciiLetter(b) || isAsciiDigit(b) || b == '-' || b == '=';
        return {assigned ? Action::Beep : Action::Ignore};
    }
    if (has(key, mod::kCtrl)) return ctrlCharacterMeaning(b);
    if (b == 253) return {Action::Ignore};
    return {Action::Character, b};
}

// Picks by the modifiers held: none (or Shift), Ctrl, Alt.
Meaning byModifier(const Key& key, Action plain, Action withCtrl, Action withAlt = Action::Ignore) {
    if (has(key, mod::kAlt)) return {withAlt};
    if (has(key, mod::kCtrl)) return {withCtrl};
    return {plain};
}

Meaning meaningOf(const Key& key) {
    switch (key.code) {
        case KeyCode::Char:
            return characterMeaning(key);
        case KeyCode::Control:
            return controlKeyMeaning(key);
        case KeyCode::Backspace:
            if (has(key, mod::kAlt)) return {Action::Ignore};
            if (has(key, mod::kCtrl)) return {Action::Character, 127};
            return {Action::Backspace};
        case KeyCode::Up:
        case KeyCode::Down:
            return byModifier(key, Action::Beep, Action::Ignore);
        case KeyCode::PageUp:
        case KeyCode::PageDown:
            return byModifier(key, Action::Beep, Action::Beep);
        case KeyCode::Left:
            return byModifier(key, Action::Left, Action::WordLeft);
        case KeyCode::Right:
            return byModifier(key, Action::Right, Action::WordRight);
        case KeyCode::Home:
            return byModifier(key, Action::Home, Action::Beep);
        case KeyCode::End:
            return byModifier(key, Action::End, Action::DeleteToEnd);
        case KeyCode::Insert:
            return byModifier(key, Action::ToggleInsert, Action::Ignore);
        case KeyCode::Delete:
            return byModifier(key, Action::Delete, Action::Ignore);
        case KeyCode::Function:
            return {key.mods != 0 ? Action::Beep : Action::Ignore};
        case KeyCode::CtrlBreak:
            return {Action::Break};
        case KeyCode::CtrlPrtSc:
            // It would switch a printer copy of the screen; there is no
            // printer here, so it is only the unassigned key that beeps.
            return {Action::Beep};
        case KeyCode::EndOfInput:
            return {Action::EndOfInput};
        case KeyCode::KeypadCentre:
        case KeyCode::Pause:
        case KeyCode::Unknown:
            return {Action::Ignore};
    }
    return {Action::Ignore};
}

}  // namespace

LineEditor::LineEditor(TextScreen& screen, KeySource& keys, StandardOutput& out)
    : screen_(screen), keys_(keys), out_(out) {}

std::optional<std::uint8_t> LineEditor::byteEnteredBy(const Key& key) {
    const Meaning meaning = meaningOf(key);
    if (meaning.action != Action::Character) return std::nullopt;
    return meaning.byte;
}

const Text& LineEditor::readLine(const std::source_location& where) {
    return readLine(Text(), where);
}

const Text& LineEditor::readLine(const Text& preTyped, const std::source_location& where) {
    {
        TextScreen::Batch frame(screen_);
        start(preTyped);
        showWaitingCursor();
    }
    // Every beep a key owes is sounded, also when a break, the end of input or
    // a signal ends the line.
    const OwedBeeps owed(*this);
    while (!finished_) {
        const Key key = readNextKey();
        if (joinsGroup(key)) continue;
        {
            TextScreen::Batch frame(screen_);
            // Hidden while the key acts (and after a key that ends the line).
            // While a group is collected nothing changes on the screen: the
            // cursor stays as it was, so a refused group costs its beep alone.
            const bool wasVisible = screen_.cursorVisible();
            screen_.hideCursor();
            act(key, where);
            if (!finished_ && (pending_.empty() || wasVisible)) showWaitingCursor();
        }
        // After the frame, and once the keys already there are through: the
        // beeps of a burst go out together, one byte each, none dropped.
        if (finished_ || !keys_.keyWaiting()) soundOwedBeeps();
    }
    return text_;
}

void LineEditor::start(const Text& preTyped) {
    text_.clear();
    pending_.clear();
    cursor_ = 0;
    insert_ = false;
    finished_ = false;
    screen_.hideCursor();
    startedAfterWrap_ = screen_.cursorColumn() > TextScreen::kWidth;
    if (startedAfterWrap_) screen_.newLine();
    startRow_ = screen_.cursorRow();
    startColumn_ = screen_.cursorColumn();
    if (preTyped.empty()) {
        placeCursor();
        return;
    }
    text_ = preTyped.substr(0, kMaxLength);
    cursor_ = text_.size();
    redraw(0, 0);
}

// The pause is served in the wait: neither its key nor the key that ends it
// reaches the editor.
Key LineEditor::readNextKey() {
    Key key = keys_.readKey();
    while (key.code == KeyCode::Pause) {
        servePause();
        key = keys_.readKey();
    }
    return key;
}

void LineEditor::servePause() {
    if (!pending_.empty()) {
        TextScreen::Batch frame(screen_);
        enterPending();
        showWaitingCursor();
    }
    // The key that ends the pause is dropped; Insert does not end it.
    Key key = keys_.readKey();
    while (key.code == KeyCode::Insert || key.code == KeyCode::Pause) key = keys_.readKey();
}

void LineEditor::act(const Key& key, const std::source_location& where) {
    const Meaning meaning = meaningOf(key);
    if (meaning.action == Action::Character) {
        addPending(meaning.byte);
        return;
    }
    enterPending();
    perform(meaning.action, where);
    switch (modeEffect(meaning.action)) {
        case ModeEffect::Kept:
            break;
        case ModeEffect::Off:
            insert_ = false;
            break;
        case ModeEffect::Toggled:
            insert_ = !insert_;
            break;
    }
}

void LineEditor::perform(Action action, const std::source_location& where) {
    switch (action) {
        case Action::Character:
        case Action::Ignore:
        case Action::Nothing:
            break;
        case Action::Finish:
            moveTo(text_.size());
            finished_ = true;
            break;
        case Action::Backspace:
            // At the start of the text it takes the byte under the cursor.
            if (cursor_ > 0) --cursor_;
            deleteRange(cursor_, 1);
            break;
        case Action::Delete:
            deleteRange(cursor_, 1);
            break;
        case Action::ToggleInsert:
            break;
        case Action::Left:
            if (cursor_ > 0) moveTo(cursor_ - 1);
            break;
        case Action::Right:
            if (cursor_ < text_.size()) {
                moveTo(cursor_ + 1);
            } else {
                enterBlanks(1);
            }
            break;
        case Action::Home:
            moveTo(0);
            break;
        case Action::End:
            moveTo(text_.size());
            break;
        case Action::WordLeft: {
            std::size_t at = cursor_;
            while (at > 0 && !isWordByte(byteAt(text_, at - 1))) --at;
            while (at > 0 && isWordByte(byteAt(text_, at - 1))) --at;
            moveTo(at);
            break;
        }
        case Action::WordRight: {
            std::size_t at = cursor_;
            while (at < text_.size() && isWordByte(byteAt(text_, at))) ++at;
            while (at < text_.size() && !isWordByte(byteAt(text_, at))) ++at;
            moveTo(at);
            break;
        }
        case Action::DeleteToEnd:
            deleteRange(cursor_, text_.size() - cursor_);
            break;
        case Action::Clear:
            cursor_ = 0;
            deleteRange(0, text_.size());
            break;
        case Action::Tab:
            enterBlanks(8 - cursor_ % 8);
            break;
        case Action::ToggleKeyLabels:
            screen_.toggleKeyLabels();
            break;
        case Action::Beep:
            beep();
            break;
        case Action::Break:
            moveTo(text_.size());
            throw BreakRequest{};
        case Action::EndOfInput:
            moveTo(text_.size());
            raise(err::kInputPastEndOfFile, where);
    }
}

// A character typed ahead joins the group being collected and changes
// nothing on the screen: it needs no frame, and no hiding and showing of the
// cursor. The character that completes the group, or that comes last, takes
// the ordinary way.
bool LineEditor::joinsGroup(const Key& key) {
    const Meaning meaning = meaningOf(key);
    if (meaning.action != Action::Character || pending_.size() + 1 >= kMaxGroup ||
        !keys_.keyWaiting()) {
        return false;
    }
    pending_.push_back(static_cast<char>(meaning.byte));
    return true;
}

void LineEditor::addPending(std::uint8_t byte) {
    pending_.push_back(static_cast<char>(byte));
    if (pending_.size() >= kMaxGroup || !keys_.keyWaiting()) enterPending();
}

// The group's storage stays with the editor for the next group.
void LineEditor::enterPending() {
    if (pending_.empty()) return;
    enterGroup(pending_);
    pending_.clear();
}

// Out of line: the text made here would give every key that acts a stack
// frame of its own where use after return is checked.
[[gnu::noinline]] void LineEditor::enterBlanks(std::size_t count) {
    enterGroup(Text(count, ' '));
}

// The whole group goes in, or none of it with one beep.
void LineEditor::enterGroup(const Text& group) {
    const std::size_t oldLength = text_.size();
    const std::size_t newLength =
        insert_ ? oldLength + group.size() : std::max(oldLength, cursor_ + group.size());
    if (newLength > kMaxLength) {
        beep();
        return;
    }
    const std::size_t from = cursor_;
    if (insert_) {
        text_.insert(cursor_, group);
    } else {
        text_.replace(cursor_, group.size(), group);
    }
    cursor_ += group.size();
    redraw(from, oldLength);
}

void LineEditor::deleteRange(std::size_t from, std::size_t count) {
    if (from >= text_.size() || count == 0) return;
    const std::size_t oldLength = text_.size();
    text_.erase(from, count);
    redraw(from, oldLength);
}

void LineEditor::moveTo(std::size_t index) {
    cursor_ = index;
    placeCursor();
}

void LineEditor::beep() {
    ++beepsOwed_;
}

void LineEditor::soundOwedBeeps() {
    static constexpr std::string_view kBells = "\a\a\a\a\a\a\a\a\a\a\a\a\a\a\a\a";
    while (beepsOwed_ > 0) {
        const int now = std::min(beepsOwed_, static_cast<int>(kBells.size()));
        beepsOwed_ -= now;
        out_.write(kBells.substr(0, static_cast<std::size_t>(now)));
    }
}

LineEditor::OwedBeeps::~OwedBeeps() {
    // Only on the way out of readLine: a standard output that fails now has
    // nothing left to tell, and the exception that ends the line goes on.
    try {
        editor_.soundOwedBeeps();
    } catch (...) {
    }
}

// ---- Display ----------------------------------------------------------------

LineEditor::ScreenPosition LineEditor::positionOf(std::size_t index) const {
    const long linear = static_cast<long>(startColumn_ - 1) + static_cast<long>(index);
    return {startRow_ + static_cast<int>(linear / TextScreen::kWidth),
            static_cast<int>(linear % TextScreen::kWidth) + 1};
}

// Bytes that scrolled off the top of the screen are no longer drawn.
std::size_t LineEditor::firstVisibleIndex() const {
    if (startRow_ >= 1) return 0;
    const long hidden = static_cast<long>(1 - startRow_) * TextScreen::kWidth - (startColumn_ - 1);
    return static_cast<std::size_t>(std::max(0L, hidden));
}

// Puts the screen cursor on the cell of `index`, scrolling the scroll area
// when that cell lies below its bottom row.
void LineEditor::goTo(std::size_t index) {
    ScreenPosition at = positionOf(index);
    if (at.row > TextScreen::kScrollBottom && startRow_ <= TextScreen::kScrollBottom) {
        const int scrolls = at.row - TextScreen::kScrollBottom;
        screen_.moveCursor(TextScreen::kScrollBottom, 1);
        for (int i = 0; i < scrolls; ++i) screen_.newLine();
        startRow_ -= scrolls;
        at.row = TextScreen::kScrollBottom;
    }
    // The screen keeps the cursor on the grid itself.
    screen_.moveCursor(at.row, at.column);
}

// Rewrites the text from `from` to its end and blanks what a text that was
// `oldLength` bytes long covered beyond it.
void LineEditor::redraw(std::size_t from, std::size_t oldLength) {
    from = std::max(from, firstVisibleIndex());
    const std::size_t end = std::max(text_.size(), oldLength);
    if (from < end) {
        goTo(from);
        if (from < text_.size()) screen_.writeText(std::string_view(text_).substr(from));
        for (std::size_t i = std::max(from, text_.size()); i < oldLength; ++i)
            screen_.writeChar(' ');
        followScroll(end);
    }
    placeCursor();
}

// Writing past the bottom of the scroll area scrolled it: the text's first
// row moved up by as many rows as the cursor fell short of where it would be.
void LineEditor::followScroll(std::size_t endIndex) {
    const ScreenPosition end = positionOf(endIndex);
    int expectedRow = end.row;
    if (endIndex > 0 && end.column == 1) --expectedRow;  // deferred wrap
    startRow_ -= expectedRow - screen_.cursorRow();
}

// The cursor never rests in the deferred-wrap position: at the end of a text
// that fills its last row it stands in column 1 below, on a fresh blank.
void LineEditor::placeCursor() {
    goTo(cursor_);
    const bool wrappedEnd = cursor_ == text_.size() && positionOf(cursor_).column == 1 &&
                            (cursor_ > 0 || startedAfterWrap_);
    if (wrappedEnd) {
        const int row = screen_.cursorRow();
        screen_.writeChar(' ');
        screen_.moveCursor(row, 1);
    }
}

void LineEditor::showWaitingCursor() {
    if (insert_) {
        screen_.showCursor(kCursorShapes.insertStart, kCursorShapes.insertEnd);
    } else {
        screen_.showCursor(kCursorShapes.overwriteStart, kCursorShapes.overwriteEnd);
    }
}

}  // namespace tav
