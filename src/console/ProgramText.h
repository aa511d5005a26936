#pragma once

#include <cstdint>
#include <string_view>

#include "base/Text.h"
#include "console/StandardOutput.h"
#include "console/TextScreen.h"

namespace tav {

// The one road of the program's own text: the prompts, "Redo from start" and
// the finished answers of line input, and the run's report, "*Break*" and
// "Hit any key to return to system". It goes to the screen when standard
// output is the console, else to standard output's bytes; which line end and
// which colours it has depends on whose text it is (see Voice).
class ProgramText {
public:
    // The dialogue's text is written in the screen's current colours, and a
    // redirected standard output gets it with this host's line end. The run's
    // own messages set no colour (each byte takes its cell's colours) and end
    // their lines with CR LF wherever they go.
    enum class Voice : std::uint8_t { Dialogue, Run };

    ProgramText(TextScreen& screen, StandardOutput& out);

    bool toScreen() const { return out_.isConsole(); }
    StandardOutput& standardOutput() { return out_; }

    void write(Voice voice, std::string_view text);
    void lineEnd(Voice voice);

    // A finished answer, and the line end after it. The screen shows the
    // typed text already (the editor's echo), so only a redirected standard
    // output gets the text; both get the line end.
    void finishAnswer(const Text& line);

private:
    // Standard output that cannot take more (the terminal gone) stops the
    // run: the stop is let out once, and nothing more is written after it.
    template <class Piece>
    void guarded(const Piece& piece);

    TextScreen& screen_;
    StandardOutput& out_;
    bool muted_ = false;
};

}  // namespace tav
