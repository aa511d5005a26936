/*
 * Walks a table of pages, storing the answer to each prompt in settings_ and showing the other
 * steps as hints. answerIn finds a step's field in either settings object, so one table serves
 * both the pre-typed lines from current_ and the new answers. Answers gather across pages, and the
 * writer is given all of settings_ each time.
 */
#include "dialogue/ConfigDialogue.h"

#include "console/AnswerQuoting.h"
#include "console/LineInput.h"
#include "console/Pause.h"
#include "console/TextScreen.h"
#include "dialogue/DoorFileWriter.h"

namespace tav {

namespace {

constexpr int kTitleRow = 2;
constexpr int kTitleIndent = 32;

}  // namespace

ConfigDialogue::ConfigDialogue(TextScreen& screen, LineInput& input, DoorFileWriter& writer,
                               PauseHost& clock, std::span<const Page> pages)
    : screen_(screen), input_(input), writer_(writer), clock_(clock), pages_(pages) {}

void ConfigDialogue::run() {
    screen_.clearScreen();
    // The first clear still used the old colours; these fill the screen with the next clear, in
    // showTitle.
    screen_.setColors(14, 9);
    for (const Page& page : pages_) {
        showTitle();
        askPage(page);
        // Runs once the whole page is answered, so files of earlier pages are already written if a
        // later page fails.
        if (page.writtenAfter) writer_.write(*page.writtenAfter, settings_);
    }
    showClosing();
    // Must precede the last clear, which fills the grid with the current attribute, now 0x07.
    screen_.setColors(7, 0);
    // The thanks are held for the sysop to read; where nothing is drawn
    // (cron, a script, no terminal at all) there is nobody to hold them for.
    if (screen_.shown()) pause(3, clock_);
    screen_.clearScreen();
}

void ConfigDialogue::askPage(const Page& page) {
    for (const PageStep& step : page.steps) {
        if (step.isPrompt()) {
            const Text preTyped = current_ ? typedLineFor(answerIn(*current_, step)).line : Text();
            answerIn(settings_, step) = askAnswer(step.row, page.column, step.text, preTyped,
                                                  step.letterCase == LetterCase::Upper);
        } else {
            showHint(step.row, page.column, Text(step.text));
        }
    }
}

void ConfigDialogue::showTitle() {
    screen_.clearScreen();
    screen_.locate(kTitleRow, 1);
    // The spaces leave the cursor in column 33, where the 17 characters of the title fit, so
    // printText stays in this row.
    screen_.printSpaces(kTitleIndent);
    screen_.printText("TAV Configuration");
}

Text ConfigDialogue::askAnswer(int row, int column, std::string_view prompt, const Text& preTyped,
                               bool upperCased) {
    screen_.locate(row, column);
    Text answer = input_.inputLine(prompt, preTyped);
    if (upperCased) return LineInput::toUpper(std::move(answer));
    return answer;
}

void ConfigDialogue::showHint(int row, int column, const Text& text) {
    screen_.locate(row, column);
    screen_.printText(text);
}

void ConfigDialogue::showClosing() {
    screen_.clearScreen();
    screen_.locate(12, 1);
    screen_.printSpaces(25);
    screen_.printText("Thanks for using TAV config!");
    // printText has ended row 12, so these spaces start row 13 without another locate.
    screen_.printSpaces(28);
    screen_.printText("From the Kel System");
}

}  // namespace tav
