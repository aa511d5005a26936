#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/Text.h"
#include "dialogue/DialoguePages.h"
#include "dialogue/DoorSettings.h"

namespace tav {

class TextScreen;
class LineInput;
class DoorFileWriter;
class PauseHost;

// The program's own logic: the pages of prompts (the page table,
// dialoguePages), each door file written after the page that completes it,
// and the closing screen. It handles no failure: every failure unwinds
// to the run's top level, which reports it.
class ConfigDialogue {
public:
    // `pages` is the program's page table; a test may ask other pages.
    ConfigDialogue(TextScreen& screen, LineInput& input, DoorFileWriter& writer, PauseHost& clock,
                   std::span<const Page> pages = dialoguePages());

    // Returns after the closing screen (held for its pause only where it is
    // shown) and the last clear; the run's top level then ends the program.
    void run();
    // Each prompt of the run starts with the line that gives `current`'s
    // answer back, as if it had just been typed.
    void preTypeFrom(const DoorSettings& current) { current_ = current; }

    const DoorSettings& settings() const { return settings_; }

private:
    void showTitle();
    Text askAnswer(int row, int column, std::string_view prompt, const Text& preTyped,
                   bool upperCased);
    void showHint(int row, int column, const Text& text);
    void showClosing();
    void askPage(const Page& page);

    TextScreen& screen_;
    LineInput& input_;
    DoorFileWriter& writer_;
    PauseHost& clock_;
    std::span<const Page> pages_;
    DoorSettings settings_;
    std::optional<DoorSettings> current_;
};

}  // namespace tav
