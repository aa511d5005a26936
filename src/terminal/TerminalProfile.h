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

// How the terminal is told the cursor's shape.
enum class CursorShapes {
    Decscusr,      // CSI Ps SP q, the shape of the start asked for with DCS $ q
    LinuxConsole,  // CSI ? n c; nothing to ask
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
    CursorShapes shapes = CursorShapes::Decscusr;
    // Setting the cursor's colour (a pattern taking "#rrggbb") and putting it
    // back, where the terminal supports it.
    std::optional<std::string> cursorColorSet;
    std::string cursorColorReset;
    std::string keypadOn;
    std::string keypadOff;
    // Whether to ask for Alt to come as an ESC prefix (xterm's 1036 mode).
    bool altAsEscape = false;
    std::vector<KeyRow> keys;

    // Sent once after raw mode is entered, and given back by releaseBytes.
    std::string startBytes() const;
    std::string releaseBytes() const;
    // The cursor colour for a VGA colour, or the terminal's own again.
    std::string cursorColorBytes(std::optional<std::string_view> rgbHex) const;
};

TerminalProfile profileFor(const TerminalFacts& facts, const std::optional<TerminfoEntry>& entry);

}  // namespace tav
