#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/Key.h"
#include "terminal/KeyDecoder.h"
#include "terminal/Terminfo.h"

namespace tav {

// What the environment says about the terminal the program runs in.
struct TerminalFacts {
    std::optional<std::string> term;  // $TERM
    bool screenSession = false;       // $STY: inside GNU screen
    bool insideTmux = false;          // $TMUX: inside tmux
    std::string colorTerm;            // $COLORTERM
};

// The byte strings that set the cursor's shape on one kind of terminal. The
// built-in ones are DECSCUSR's (CSI Ps SP q); the profile puts in those of
// the terminal's kind and of its description.
struct CursorShapeBytes {
    std::string block = "\x1b[2 q";      // the overwrite cursor
    std::string underline = "\x1b[4 q";  // the insert cursor
    // The terminal's own shape, where it never told which one it had.
    std::string own = "\x1b[0 q";
    // The shape it told at start, put back: a pattern taking the number it
    // told. Empty where the terminal cannot be asked.
    std::string told = "\x1b[%p1%d q";

    bool canBeAsked() const { return !told.empty(); }
    // The bytes that give the start shape back, given the parameter the
    // terminal told ("2"), or "" when it told none.
    std::string startShape(std::string_view reported) const;
};

// Everything the display and the keyboard do differently by terminal,
// worked out once from TERM, the environment and the terminal's own
// description. Without TERM or a description: the built-in behaviour.
struct TerminalProfile {
    // Why no full-screen program can run here (a terminal that cannot place
    // the cursor), as one line for standard error; nothing when it can.
    std::optional<std::string> problem;
    bool trueColor = false;
    // Whether an erase fills with the current background colour; where not,
    // coloured blanks are drawn as blanks.
    bool eraseInColor = true;
    // The terminal's repeat-the-last-character string (rep), where it has one.
    std::optional<std::string> repeat;
    CursorShapeBytes shapes;
    // Setting the cursor's colour (a pattern taking "#rrggbb") and putting it
    // back, where the terminal supports it.
    std::optional<std::string> cursorColorSet;
    std::string cursorColorReset;
    std::string keypadOn;
    std::string keypadOff;
    // Whether to ask for Alt to come as an ESC prefix (xterm's 1036 mode).
    bool altAsEscape = false;
    // The keys the description names with a sequence that starts with ESC,
    // in the order the profile takes them, built-in forms among them; and
    // those this kind of terminal sends besides (st's outside keypad mode).
    std::vector<KeyRow> describedKeys;
    std::vector<KeyRow> kindKeys;

    // The terminal's own sequences beside the built-in forms: the described
    // keys the built-in table does not know (where it does, it decides), then
    // the kind's. Worked out when the first key comes, not before the first
    // picture.
    std::vector<KeyRow> ownKeys() const;

    // Sent once after raw mode is entered, and given back by releaseBytes.
    std::string startBytes() const;
    std::string releaseBytes() const;
    // What a crash gives back, all of it whatever the display last sent:
    // colours reset, the cursor shown in its start shape (the parameter the
    // terminal told, "" for none), and releaseBytes; then a new line.
    std::string crashRestoreBytes(std::string_view reportedShape) const;
    // The cursor colour for a VGA colour, or the terminal's own again.
    std::string cursorColorBytes(std::optional<std::string_view> rgbHex) const;
};

TerminalProfile profileFor(const TerminalFacts& facts, const std::optional<TerminfoEntry>& entry);

}  // namespace tav
