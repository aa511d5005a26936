// Keys into the line editor on the screen model, each key's effect worked out
// a second time by a plain model written from the key table: string
// operations on the text, the cursor and the mode, the whole-or-nothing
// groups of up to 16 typed bytes, the 255-byte limit and the beeps. After
// every key the editor's text, cursor, mode and beeps must equal the model's,
// and the screen must show the text where the prompt ended.
//
// Input layout: five header bytes (flags, prompt row, prompt length, colours),
// then keys: one byte picks a key (a few take a second byte), 0xFF ends a
// burst of keys typed faster than the echo.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "LeakedFrames.h"
#include "base/RuntimeError.h"
#include "console/Key.h"
#include "console/LineEditor.h"
#include "console/StandardOutput.h"
#include "console/TextScreen.h"

namespace {

using tav::Key;
using tav::KeyCode;
using tav::TextScreen;
namespace mod = tav::mod;

// Aborting is how a difference reaches libFuzzer: it treats the abort as a crash and keeps the
// input that caused it.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "line editor differs from the model: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// What a key does, as the key table says.
enum class Does : std::uint8_t {
    Enter,  // enters `byte` as a typed character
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
    Nothing,  // Ctrl-J, Ctrl-Enter: nothing, but insert mode ends
    KeyLabels,
    Break,
    PrinterCopy,
    Beep,
    Ignore,  // nothing at all; F1-F12 too
    Pause,
    EndOfInput,
};

// `byte` is read only when `does` is Enter. controlCode fills it for the other actions too, where
// it has no effect.
struct Meaning {
    Does does;
    std::uint8_t byte = 0;
};

// Control codes 0..31 typed with Ctrl.
constexpr std::array<Does, 32> kControlCodes{
    Does::Beep,        Does::Enter,     Does::WordLeft, Does::Break,        Does::Enter,
    Does::DeleteToEnd, Does::WordRight, Does::Beep,     Does::Backspace,    Does::Tab,
    Does::Nothing,     Does::Home,      Does::Beep,     Does::Finish,       Does::End,
    Does::Enter,       Does::Enter,     Does::Enter,    Does::ToggleInsert, Does::Enter,
    Does::KeyLabels,   Does::Clear,     Does::Enter,    Does::Enter,        Does::Enter,
    Does::Enter,       Does::Enter,     Does::Clear,    Does::Right,        Does::Left,
    Does::Beep,        Does::Beep,
};

// `code` must be below 32, as it indexes the table directly. The byte is kept because codes marked
// Enter, such as 1 or 4, go into the text as themselves.
Meaning controlCode(std::uint8_t code) {
    return {kControlCodes[code], code};
}

// Keys beyond the characters and control codes, each with what the table says.
struct NamedKey {
    Key key;
    Does does;
};
constexpr std::uint8_t kCtrl = mod::kCtrl;
constexpr std::uint8_t kAlt = mod::kAlt;
constexpr std::uint8_t kShift = mod::kShift;
// readScript indexes this table with (b - 0xB0) % 48, so bytes 0xB0 to 0xDF reach each row once
// and 0xE0 to 0xFE reach rows 0 to 30 a second time. Adding, removing or moving a row changes what
// existing fuzz inputs type.
const std::array<NamedKey, 48> kNamedKeys{{
    {Key::named(KeyCode::Backspace), Does::Backspace},
    {Key::named(KeyCode::Backspace, kCtrl), Does::Enter},  // enters 127
    {Key::named(KeyCode::Backspace, kAlt), Does::Ignore},
    {Key::named(KeyCode::Delete), Does::Delete},
    {Key::named(KeyCode::Delete, kCtrl), Does::Ignore},
    {Key::named(KeyCode::Insert), Does::ToggleInsert},
    {Key::named(KeyCode::Insert, kCtrl), Does::Ignore},
    {Key::named(KeyCode::Left), Does::Left},
    {Key::named(KeyCode::Left, kCtrl), Does::WordLeft},
    {Key::named(KeyCode::Right), Does::Right},
    {Key::named(KeyCode::Right, kCtrl), Does::WordRight},
    {Key::named(KeyCode::Home), Does::Home},
    {Key::named(KeyCode::Home, kCtrl), Does::Beep},
    {Key::named(KeyCode::End), Does::End},
    {Key::named(KeyCode::End, kCtrl), Does::DeleteToEnd},
    {Key::named(KeyCode::Up), Does::Beep},
    {Key::named(KeyCode::Down), Does::Beep},
    {Key::named(KeyCode::Up, kCtrl), Does::Ignore},
    {Key::named(KeyCode::Down, kCtrl), Does::Ignore},
    {Key::named(KeyCode::PageUp), Does::Beep},
    {Key::named(KeyCode::PageDown), Does::Beep},
    {Key::named(KeyCode::PageUp, kCtrl), Does::Beep},
    {Key::named(KeyCode::PageDown, kCtrl), Does::Beep},
    {Key::function(1), Does::Ignore},
    {Key::function(7), Does::Ignore},
    {Key::function(12), Does::Ignore},
    {Key::function(1, kShift), Does::Beep},
    {Key::function(5, kCtrl), Does::Beep},
    {Key::function(12, kAlt), Does::Beep},
    {Key::control(9, kShift), Does::Beep},     // Shift-Tab
    {Key::control(13, kCtrl), Does::Nothing},  // Ctrl-Enter
    {Key::control(13, kAlt), Does::Ignore},    // Alt-Enter
    {Key::character('a', kAlt), Does::Beep},
    {Key::character('Z', kAlt), Does::Beep},
    {Key::character('7', kAlt), Does::Beep},
    {Key::character('-', kAlt), Does::Beep},
    {Key::character('=', kAlt), Does::Beep},
    {Key::character(',', kAlt), Does::Ignore},
    {Key::character(0x82, kAlt), Does::Ignore},
    {Key::named(KeyCode::KeypadCentre), Does::Ignore},
    {Key::named(KeyCode::Unknown), Does::Ignore},
    {Key::named(KeyCode::CtrlPrtSc), Does::PrinterCopy},
    {Key::named(KeyCode::CtrlBreak), Does::Break},
    {Key::named(KeyCode::Pause), Does::Pause},
    {Key::named(KeyCode::Pause), Does::Pause},
    {Key::named(KeyCode::EndOfInput), Does::EndOfInput},
    {Key::named(KeyCode::Insert), Does::ToggleInsert},
    {Key::named(KeyCode::Right), Does::Right},
}};

// `named` counts only for keys that the rules here don't settle: plain characters and plain
// control codes get their meaning from the byte alone. Shift-Tab, for example, is a Control key
// with a modifier, so it skips the first test and ends up with the table's Beep.
Meaning meaningOf(const Key& key, Does named) {
    if (key.code == KeyCode::Control && key.mods == 0) return controlCode(key.byte);
    if (key.code == KeyCode::Char && key.mods == 0) {
        // Codes below 32 entered as characters (Alt with keypad digits) act
        // as the Ctrl key with that code; 253 is ignored.
        if (key.byte < 32) return controlCode(key.byte);
        if (key.byte == 253) return {Does::Ignore};
        return {Does::Enter, key.byte};
    }
    // The table row for Ctrl-Backspace says Enter but has no place for a byte, so 127 is supplied
    // here. Without this line the model would enter a zero byte.
    if (key.code == KeyCode::Backspace && key.mods == kCtrl) return {Does::Enter, 127};
    return {named};
}

// Keys absent from this list keep the mode: Backspace, Delete, Tab and typed characters can be
// used in the middle of an insertion. Break and EndOfInput finish the line too but, unlike Finish,
// leave the mode as it was.
bool leavesInsertMode(Does does) {
    switch (does) {
        case Does::Finish:
        case Does::Left:
        case Does::Right:
        case Does::Home:
        case Does::End:
        case Does::WordLeft:
        case Does::WordRight:
        case Does::DeleteToEnd:
        case Does::Clear:
        case Does::Nothing:
            return true;
        default:
            return false;
    }
}

// Digits and ASCII letters only. An underscore, punctuation and bytes from 128 up separate words,
// whether char is signed or not.
bool isWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Thrown by readKey when the script runs out, to get out of readLine in the middle of a line. A
// type of its own keeps this ending apart from the editor's own exceptions.
struct Stop {};

// The editor's state after each key, the plain way.
struct Model {
    std::string text;
    std::size_t cursor = 0;
    bool insert = false;
    // Typed bytes not yet in `text`. They wait here while more keys of the burst follow, up to 16,
    // and go in as one group.
    std::string pending;
    long beeps = 0;
    bool finished = false;
    bool pauseDrops = false;  // the next key (not Insert or Pause) ends a pause and is dropped

    void beep() { ++beeps; }

    // The group goes in whole or not at all: a refusal costs one beep, whatever the group's size,
    // and leaves text and cursor alone. In insert mode the total length counts, so 250 bytes plus
    // a group of 6 is refused. When overwriting only the end position counts, so a full 255-byte
    // text can still be overwritten from its start.
    void insertGroup(const std::string& group) {
        if (insert) {
            if (text.size() + group.size() > 255) return beep();
            text.insert(cursor, group);
        } else {
            const std::size_t end = cursor + group.size();
            if (end > 255) return beep();
            // Only the part past the old end is new, and since the cursor is never beyond the
            // text, the loop below overwrites every byte that resize adds.
            if (text.size() < end) text.resize(end);
            for (std::size_t i = 0; i < group.size(); ++i) text[cursor + i] = group[i];
        }
        cursor += group.size();
    }

    void enterPending() {
        if (pending.empty()) return;
        const std::string group = pending;
        pending.clear();
        insertGroup(group);
    }

    // `nextWaiting`: another key was typed before this one was echoed.
    void key(const Key& typed, Meaning m, bool nextWaiting) {
        // A key that arrives during a pause is swallowed before it can reach `pending` or the
        // text. Insert and Pause are swallowed as well but keep the pause going, so Pause, Insert,
        // x, y enters only y.
        if (pauseDrops) {
            if (typed.code != KeyCode::Pause && typed.code != KeyCode::Insert) pauseDrops = false;
            return;
        }
        if (m.does == Does::Enter) {
            pending += static_cast<char>(m.byte);
            // A burst of 20 characters becomes a group of 16 and a group of 4, each accepted or
            // refused separately. A character with nothing waiting behind it goes in at once,
            // together with what was pending.
            if (pending.size() == 16 || !nextWaiting) enterPending();
            return;
        }
        // Typed bytes must land before the next command acts, and in the mode they were typed in.
        // Moving this below the action or the mode changes would put them at the wrong cursor or
        // in the wrong mode.
        enterPending();
        act(m.does);
        if (leavesInsertMode(m.does)) insert = false;
        if (m.does == Does::ToggleInsert) insert = !insert;
    }

    void act(Does does) {
        switch (does) {
            case Does::Finish:
                cursor = text.size();
                finished = true;
                break;
            // At the start of a line that holds text, Backspace removes the first byte, as Delete
            // would, and the cursor stays at 0.
            case Does::Backspace:
                if (cursor > 0) {
                    --cursor;
                    text.erase(cursor, 1);
                } else if (!text.empty()) {
                    text.erase(0, 1);
                }
                break;
            case Does::Delete:
                if (cursor < text.size()) text.erase(cursor, 1);
                break;
            case Does::Left:
                if (cursor > 0) --cursor;
                break;
            // At the end of the text, Right appends a blank through insertGroup, so at 255 bytes
            // it beeps and the cursor stays.
            case Does::Right:
                if (cursor < text.size()) {
                    ++cursor;
                } else {
                    insertGroup(" ");
                }
                break;
            case Does::Home:
                cursor = 0;
                break;
            case Does::End:
                cursor = text.size();
                break;
            // Separators are skipped first, then the word, so the cursor lands on a word's first
            // byte. In "ab, cd" it goes from 6 to 4, then from 4 over the blank and comma and on
            // to 0.
            case Does::WordLeft:
                while (cursor > 0 && !isWordByte(text[cursor - 1])) --cursor;
                while (cursor > 0 && isWordByte(text[cursor - 1])) --cursor;
                break;
            // The reverse order from WordLeft: the rest of the current word, then the separators.
            // In "ab, cd" it goes from 0 to 4, and from the last word to the end of the text.
            case Does::WordRight:
                while (cursor < text.size() && isWordByte(text[cursor])) ++cursor;
                while (cursor < text.size() && !isWordByte(text[cursor])) ++cursor;
                break;
            case Does::DeleteToEnd:
                text.resize(cursor);
                break;
            case Does::Clear:
                text.clear();
                cursor = 0;
                break;
            case Does::Tab:
                // Blanks up to the next multiple of 8, at least one and at most eight: 5 from
                // cursor 3, 8 from cursor 8. They are one group, so when overwriting they replace
                // text, and from cursor 250 the 6 blanks would end at 256 and are refused with a
                // beep.
                insertGroup(std::string(8 - cursor % 8, ' '));
                break;
            case Does::PrinterCopy:
            case Does::Beep:
                beep();
                break;
            case Does::Break:
            case Does::EndOfInput:
                cursor = text.size();
                finished = true;
                break;
            case Does::Pause:
                pauseDrops = true;
                break;
            // Enter and ToggleInsert are dealt with in key(). The others change neither text,
            // cursor nor beeps, and Nothing still ends insert mode through leavesInsertMode.
            case Does::Enter:
            case Does::ToggleInsert:
            case Does::Nothing:
            case Does::KeyLabels:
            case Does::Ignore:
                break;
        }
    }
};

struct Script {
    struct Entry {
        Key key;
        Meaning meaning;
        // Neighbouring keys with the same number were typed ahead: the later one was already
        // waiting when the earlier one was handled.
        int burst;
    };
    std::vector<Entry> keys;
};

// Each byte is a key by range: below 0x60 a character from 0x20 up, below 0x80 a control code 0 to
// 31, below 0xB0 a prefix for a character of any value, and the rest a row of kNamedKeys. So 0x41
// types 'a' and 0x6D is control code 13.
Script readScript(const std::uint8_t* data, std::size_t size) {
    Script script;
    int burst = 0;
    for (std::size_t at = 0; at < size; ++at) {
        const std::uint8_t b = data[at];
        if (b == 0xFF) {
            ++burst;
            continue;
        }
        Key key;
        Does named = Does::Ignore;
        if (b < 0x60) {
            key = Key::character(static_cast<std::uint8_t>(0x20 + b));
        } else if (b < 0x80) {
            key = Key::control(static_cast<std::uint8_t>(b - 0x60));
        } else if (b < 0xB0) {
            // The second byte is consumed here, so a 0xFF in this place is a character and does
            // not end the burst. A prefix that is the last byte of the input stands for 0x80.
            key = Key::character(at + 1 < size ? data[++at] : 0x80);
        } else {
            const NamedKey& n = kNamedKeys[(b - 0xB0) % kNamedKeys.size()];
            key = n.key;
            named = n.does;
        }
        script.keys.push_back({key, meaningOf(key, named), burst});
    }
    return script;
}

struct Setup {
    bool clearFirst = false;
    int promptRow = 1;
    int promptLength = 0;
    int foreground = 7;
    int background = 0;
};

// Reads five bytes without checking, so the caller must have tested the size. The remainders bring
// every value into range.
Setup readSetup(const std::uint8_t* data) {
    Setup s;
    s.clearFirst = (data[0] & 4) != 0;
    s.promptRow = 1 + data[1] % TextScreen::kScrollBottom;
    // The length can equal the full width, which puts the start of the edit in column 1 of the row
    // below the prompt.
    s.promptLength = data[2] % (TextScreen::kWidth + 1);
    s.foreground = data[3] % 32;
    s.background = data[4] % 16;
    return s;
}

constexpr std::uint8_t kPromptByte = '>';
// Rows above the prompt carry their number in column 1, so the scrolls the
// edit caused can be counted.
std::uint8_t markerOf(int row) {
    return static_cast<std::uint8_t>(0xB0 + row);
}

void drawScene(TextScreen& screen, const Setup& setup) {
    screen.initScreen(setup.promptRow, 1);
    screen.setColors(setup.foreground, setup.background);
    // Without the clear, cells not written since initScreen may keep attribute 0x07, which
    // checkAttributes allows for in that case only.
    if (setup.clearFirst) screen.clearScreen();
    for (int row = 1; row < setup.promptRow; ++row) {
        screen.locate(row, 1);
        screen.writeChar(markerOf(row));
    }
    screen.locate(setup.promptRow, 1);
    screen.writeText(
        tav::Text(static_cast<std::size_t>(setup.promptLength), static_cast<char>(kPromptByte)));
}

// Row 1 now shows the marker of the row that moved up into it. With the prompt on row 5 the
// markers are 0xB1 to 0xB4, and 0xB3 at the top means two scrolls. A prompt on row 1 has no
// markers above it, so the count is taken as 0.
int scrollsSince(const TextScreen& screen, const Setup& setup) {
    if (setup.promptRow == 1) return 0;
    const std::uint8_t top = screen.cell(1, 1).ch;
    check(top >= markerOf(1) && top < markerOf(setup.promptRow),
          "row 1 lost its marker: scrolled too far");
    return top - markerOf(1);
}

// Numbers the cells from 0 along each row, so text that wraps is a run of consecutive numbers: row
// 1 column 1 is 0, row 2 column 1 is kWidth. Division and remainder by kWidth lead back to row and
// column.
long linearOf(int row, int column) {
    return static_cast<long>(row - 1) * TextScreen::kWidth + (column - 1);
}

void checkAttributes(const TextScreen& screen, const Setup& setup, std::uint8_t used) {
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        for (int column = 1; column <= TextScreen::kWidth; ++column) {
            const std::uint8_t attr = screen.cell(row, column).attr;
            const bool valid = attr == used || (!setup.clearFirst && attr == 0x07);
            check(valid, "a cell has an attribute that was never set");
        }
    }
}

// From the start of the edit to the end of the scroll area: the text, then blanks.
void checkEditArea(const TextScreen& screen, const tav::LineEditor& editor, long start,
                   bool wholeArea) {
    const tav::Text& text = editor.text();
    // One past the last cell of the scroll area, so the key-label row is left to checkKeyLabelRow.
    long areaEnd = linearOf(TextScreen::kScrollBottom, TextScreen::kWidth) + 1;
    // Between keys the text and the row after it; a shorter text blanks no more.
    if (!wholeArea) {
        areaEnd = std::min(areaEnd, start + static_cast<long>(tav::LineEditor::kMaxLength) + 1);
    }
    for (long at = std::max(0L, start); at < areaEnd; ++at) {
        const int row = static_cast<int>(at / TextScreen::kWidth) + 1;
        const int column = static_cast<int>(at % TextScreen::kWidth) + 1;
        const long index = at - start;
        const std::uint8_t shown = screen.cell(row, column).ch;
        if (index < static_cast<long>(text.size())) {
            check(shown == tav::byteAt(text, static_cast<std::size_t>(index)),
                  "screen differs from the text");
        } else {
            check(shown == ' ', "screen shows something after the text");
        }
    }
}

// Hidden labels must leave the whole row blank. Shown labels are tested only by the '1' in the
// first column.
void checkKeyLabelRow(const TextScreen& screen) {
    for (int column = 1; column <= TextScreen::kWidth; ++column) {
        const std::uint8_t shown = screen.cell(TextScreen::kHeight, column).ch;
        if (!screen.keyLabelsShown())
            check(shown == ' ', "the key-label row holds text while hidden");
    }
    if (screen.keyLabelsShown())
        check(screen.cell(TextScreen::kHeight, 1).ch == '1', "key labels not drawn");
}

void checkEditor(const TextScreen& screen, const tav::LineEditor& editor, const Setup& setup,
                 std::uint8_t used, bool wholeScreen) {
    // The limits come first, because the cell arithmetic further down relies on the cursor being
    // within the text.
    check(editor.text().size() <= tav::LineEditor::kMaxLength, "text longer than 255 bytes");
    check(editor.cursor() <= editor.text().size(), "cursor beyond the text");
    if (wholeScreen) {
        checkAttributes(screen, setup, used);
        checkKeyLabelRow(screen);
    }

    const int scrolls = scrollsSince(screen, setup);
    // The prompt row moves up with each scroll. For row 10, two scrolls and a prompt of 5, the
    // edit starts at cell 7 * kWidth + 5, which is row 8, column 6.
    const long start = linearOf(setup.promptRow - scrolls, 1) + setup.promptLength;
    checkEditArea(screen, editor, start, wholeScreen);
    // The prompt stays where it was, unless scrolled off.
    if (setup.promptLength > 0 && start - 1 >= 0) {
        const long last = start - 1;
        check(screen.cell(static_cast<int>(last / TextScreen::kWidth) + 1,
                          static_cast<int>(last % TextScreen::kWidth) + 1)
                      .ch == kPromptByte,
              "the prompt's last byte was overwritten");
    }
    // The screen cursor stands on the cell of the cursor index.
    const long cursorAt = linearOf(screen.cursorRow(), screen.cursorColumn());
    if (start + static_cast<long>(editor.cursor()) >= 0) {
        check(cursorAt == start + static_cast<long>(editor.cursor()),
              "screen cursor not at the cursor index");
    }
}

// Takes the place of the editor's output and counts the bell bytes written to it; other bytes are
// dropped. The count is never reset, so it is compared with the model's running total.
class BellCounter : public tav::StandardOutput {
public:
    bool isConsole() const override { return true; }
    void write(std::string_view bytes) override {
        beeps += std::count(bytes.begin(), bytes.end(), '\a');
    }
    long beeps = 0;
};

// Plays the script to the editor and, each time the editor asks for the next
// key, holds it against the model after the keys so far.
class CheckedKeys : public tav::KeySource {
public:
    // References to what the checks look at. The editor needs the key source when it is built, so
    // this can only be filled in afterwards and is handed over through watch().
    struct World {
        const TextScreen& screen;
        const tav::LineEditor& editor;
        const BellCounter& bell;
        const Setup& setup;
        std::uint8_t attribute;
    };

    CheckedKeys(const Script& script, Model& model) : script_(script), model_(model) {}
    // Must be called before the first readKey, as compare() follows the pointer without a test.
    // The World must outlive the reading of the line.
    void watch(const World* world) { world_ = world; }

    // Asking for another key means the editor is done with the previous one, so the model catches
    // up and is compared before the next key goes out. The first call has no key to step and
    // compares the two empty states.
    Key readKey() override {
        stepModel();
        // The beeps of a burst sound together once no key of it is waiting.
        compare(beepsSettled_ && !keyWaiting());
        // Comes after the comparison, so the last key of the script is checked as well.
        if (next_ == script_.keys.size()) throw Stop{};
        return script_.keys[next_++].key;
    }
    bool keyWaiting() override {
        // False before the first key is taken and after the last. For a, b, 0xFF, c: b waits once
        // a is taken, but c does not wait once b is taken.
        return next_ > 0 && next_ < script_.keys.size() &&
               script_.keys[next_].burst == script_.keys[next_ - 1].burst;
    }
    void discardTypeAhead() override {
        while (keyWaiting()) ++next_;
    }

    // The key the editor took last, through the model.
    void stepModel() {
        // Makes a repeated call harmless: with no key taken since the last step, the model must
        // not apply the old one again.
        if (next_ == stepped_) return;
        const Script::Entry& entry = script_.keys[next_ - 1];
        // Worked out before the model moves on, because key() clears pauseDrops on the very key
        // that ends the pause, and that key still counts as part of it.
        const bool inPause = model_.pauseDrops || entry.meaning.does == Does::Pause;
        model_.key(entry.key, entry.meaning, keyWaiting());
        stepped_ = next_;
        // Beeps owed while a pause is served sound after the key that follows.
        beepsSettled_ = !inPause;
    }

    void compare(bool beeps, bool wholeScreen = false) const {
        const tav::LineEditor& editor = world_->editor;
        check(editor.text() == model_.text, "text");
        check(editor.cursor() == model_.cursor, "cursor");
        check(editor.insertMode() == model_.insert, "insert mode");
        // When beeps are settled the totals must match exactly. Otherwise the editor may lag
        // behind the model, but never below the last settled total or above what the model has
        // counted.
        if (beeps) {
            check(world_->bell.beeps == model_.beeps, "beeps");
            beepsHeard_ = model_.beeps;
        } else {
            check(world_->bell.beeps >= beepsHeard_ && world_->bell.beeps <= model_.beeps,
                  "beeps within a burst");
        }
        checkEditor(world_->screen, editor, world_->setup, world_->attribute, wholeScreen);
    }

    // A break or the end of input ends the line: every beep owed is sounded.
    void compareAfterStop() const {
        // compare() runs in its lenient form, then the line below demands exact equality even if
        // the stop came inside a burst or a pause.
        compare(false, true);
        check(world_->bell.beeps == model_.beeps, "beeps owed when the line ended");
    }

private:
    const Script& script_;
    Model& model_;
    const World* world_ = nullptr;
    std::size_t next_ = 0;
    // The value of next_ when the model was last stepped; while the two are equal the model is up
    // to date.
    std::size_t stepped_ = 0;
    bool beepsSettled_ = true;
    // Mutable because compare() is const but records the total at each exact match, the lower
    // bound for later lenient checks.
    mutable long beepsHeard_ = 0;
};

}  // namespace

// One line is edited from an empty start. It can end in four ways: readLine returns, the script
// runs out (Stop), a break is raised, or the input ends with an error. Each is checked against the
// model's `finished` before the last whole-screen comparison.
extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    constexpr std::size_t kHeaderSize = 5;
    constexpr std::size_t kMaxKeys = 600;
    // kMaxKeys limits the bytes after the header; the keys can be fewer, since some take two bytes
    // and 0xFF is none.
    if (size < kHeaderSize || size > kHeaderSize + kMaxKeys) return 0;
    const Setup setup = readSetup(data);
    const Script script = readScript(data + kHeaderSize, size - kHeaderSize);

    TextScreen screen;
    BellCounter bell;
    drawScene(screen, setup);
    Model model;
    CheckedKeys keys(script, model);
    tav::LineEditor editor(screen, keys, bell);
    // The attribute is read after drawScene has set the colours, so it is the one the edit is
    // expected to write with.
    const CheckedKeys::World world{screen, editor, bell, setup, screen.attribute()};
    keys.watch(&world);
    try {
        const tav::Text line = editor.readLine();
        // readLine returned without asking for another key, so the model has not yet seen the one
        // that finished the line.
        keys.stepModel();
        check(model.finished, "the line finished where the model goes on");
        keys.compare(true, true);
        check(line == model.text, "returned line");
        check(!screen.cursorVisible(), "cursor still visible after the line");
        return 0;
    } catch (const Stop&) {
        // No step is needed here: readKey stepped the model before it threw Stop. A finished model
        // means the editor asked for a key after the line should have ended.
        check(!model.finished, "the editor went on after the line was finished");
        keys.compare(false, true);
        return 0;
    } catch (const tav::BreakRequest&) {
    } catch (const tav::RuntimeError& error) {
        check(error.code() == tav::err::kInputPastEndOfFile, "an error other than 62");
    }
    // Reached after a break or the end-of-input error. As with a normal return, the key that
    // caused it has not been through the model yet.
    keys.stepModel();
    check(model.finished, "the editor stopped where the model goes on");
    keys.compareAfterStop();
    return 0;
}
