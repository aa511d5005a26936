/*
 * Sends each piece of text to the screen model or to standard output, asking which for every
 * piece. The writers hand their work to guarded as a lambda; it skips the work once a SignalStop
 * has passed through.
 */
#include "console/ProgramText.h"

#include "base/RuntimeError.h"

namespace tav {

namespace {

struct VoiceRule {
    bool inCellColors;
    std::string_view redirectedLineEnd;
};

// Indexed by ProgramText::Voice.
constexpr VoiceRule kVoiceRules[] = {
    {false, "\n"},   // Dialogue
    {true, "\r\n"},  // Run
};

const VoiceRule& ruleOf(ProgramText::Voice voice) {
    return kVoiceRules[static_cast<std::size_t>(voice)];
}

}  // namespace

ProgramText::ProgramText(TextScreen& screen, StandardOutput& out) : screen_(screen), out_(out) {}

void ProgramText::write(Voice voice, std::string_view text) {
    guarded([&] {
        if (!toScreen()) {
            out_.write(text);
        } else if (ruleOf(voice).inCellColors) {
            // Holds the presentation back until the last byte of the piece is in.
            TextScreen::Batch piece(screen_);
            for (const char byte : text)
                screen_.writeCharInCellColors(static_cast<std::uint8_t>(byte));
        } else {
            screen_.writeText(text);
        }
    });
}

void ProgramText::lineEnd(Voice voice) {
    guarded([&] {
        if (toScreen()) {
            screen_.newLine();
        } else {
            out_.write(ruleOf(voice).redirectedLineEnd);
        }
    });
}

void ProgramText::finishAnswer(const Text& line) {
    guarded([&] {
        if (!toScreen()) {
            out_.write(line);
            out_.write(ruleOf(Voice::Dialogue).redirectedLineEnd);
        }
        // Runs in both cases, so the model's cursor leaves the answer's row even when the text was
        // redirected.
        screen_.newLine();
    });
}

template <class Piece>
void ProgramText::guarded(const Piece& piece) {
    if (muted_) return;
    try {
        piece();
    } catch (const SignalStop&) {
        // Set before the rethrow, so that text written while the stop unwinds is already dropped.
        muted_ = true;
        throw;
    }
}

}  // namespace tav
