#pragma once

#include <cstddef>

#include "base/Text.h"
#include "dialogue/DoorSettings.h"

namespace tav {

class TextScreen;
class LineInput;
class DoorFileWriter;
class PauseHost;
struct PageStep;

// The program's own logic: two pages of prompts, the door files written after
// each, and the closing screen. It handles no failure: every failure unwinds
// to the run's top level, which reports it.
class ConfigDialogue {
public:
    ConfigDialogue(TextScreen& screen, LineInput& input, DoorFileWriter& writer, PauseHost& clock);

    // Returns after the closing screen (held for its pause only where it is
    // shown) and the last clear; the run's top level then ends the program.
    void run();

    const DoorSettings& settings() const { return settings_; }

private:
    void showTitle();
    Text askAnswer(int row, int column, const Text& prompt, bool upperCased);
    void showHint(int row, const Text& text);
    void showClosing();
    void askPage(const PageStep* steps, std::size_t count, int column);

    TextScreen& screen_;
    LineInput& input_;
    DoorFileWriter& writer_;
    PauseHost& clock_;
    DoorSettings settings_;
};

}  // namespace tav
