#include "dialogue/ConfigDialogue.h"

#include <array>
#include <string_view>

#include "console/LineInput.h"
#include "console/Pause.h"
#include "console/TextScreen.h"
#include "dialogue/DoorFileWriter.h"

namespace tav {

namespace {

using Field = Text& (*)(DoorSettings&);

enum class StepKind { Prompt, Hint };
enum class Case { AsTyped, Upper };

constexpr int kPage1Column = 19;
constexpr int kPage2Column = 5;
constexpr int kTitleRow = 2;
constexpr int kTitleIndent = 32;

}  // namespace

// One row of a page table: a prompt whose answer goes into a field, or a hint.
struct PageStep {
    StepKind kind;
    int row;
    std::string_view text;
    Field field = nullptr;
    Case letterCase = Case::AsTyped;
};

namespace {

template <int N>
constexpr Field kFileName = [](DoorSettings& s) -> Text& { return s.files[N].name; };
template <int N>
constexpr Field kFileDescription = [](DoorSettings& s) -> Text& { return s.files[N].description; };
template <int N>
constexpr Field kFileDirectory = [](DoorSettings& s) -> Text& { return s.files[N].directory; };

}  // namespace

// Page 1, in the order the steps happen: each hint is drawn before the prompt
// above it is asked, so it is on the screen while that answer is typed.
static constexpr std::array<PageStep, 16> kPage1 = {{
    {StepKind::Prompt, 5, "File name #1 ", kFileName<0>, Case::Upper},
    {StepKind::Prompt, 6, "File description ", kFileDescription<0>, Case::AsTyped},
    {StepKind::Hint, 8, "(Do not include the filename! ex. C:\\FILES\\FREE )"},
    {StepKind::Prompt, 7, "File #1 path ", kFileDirectory<0>, Case::Upper},
    {StepKind::Prompt, 9, "File name #2 ", kFileName<1>, Case::Upper},
    {StepKind::Prompt, 10, "File description ", kFileDescription<1>, Case::AsTyped},
    {StepKind::Prompt, 11, "File #2 path ", kFileDirectory<1>, Case::Upper},
    {StepKind::Prompt, 12, "File name #3", kFileName<2>, Case::Upper},
    {StepKind::Prompt, 13, "File description ", kFileDescription<2>, Case::AsTyped},
    {StepKind::Prompt, 14, "File #3 path ", kFileDirectory<2>, Case::Upper},
    {StepKind::Hint, 16, "(Enter NO CHANGE if you do not want to change sec. level)"},
    {StepKind::Prompt, 15, "Upgrade to what security level ",
     [](DoorSettings& s) -> Text& { return s.securityLevel; }, Case::Upper},
    {StepKind::Prompt, 17, "Com Port for DSZ ",
     [](DoorSettings& s) -> Text& { return s.dszComPort; }, Case::AsTyped},
    {StepKind::Prompt, 18, "Path to USERINFO.DAT ",
     [](DoorSettings& s) -> Text& { return s.userInfoDir; }, Case::Upper},
    {StepKind::Hint, 20, "(Include filename)"},
    {StepKind::Prompt, 19, "Path to Activity log ",
     [](DoorSettings& s) -> Text& { return s.activityLogPath; }, Case::Upper},
}};

static constexpr std::array<PageStep, 4> kPage2 = {{
    {StepKind::Prompt, 5, "Path to DOOR.SYS ",
     [](DoorSettings& s) -> Text& { return s.doorSysDir; }, Case::Upper},
    {StepKind::Prompt, 6, "Name of BBS ", [](DoorSettings& s) -> Text& { return s.bbsName; },
     Case::AsTyped},
    {StepKind::Prompt, 7, "SysOp's First name ",
     [](DoorSettings& s) -> Text& { return s.sysopFirstName; }, Case::AsTyped},
    {StepKind::Prompt, 8, "SysOp's Last name ",
     [](DoorSettings& s) -> Text& { return s.sysopLastName; }, Case::AsTyped},
}};

ConfigDialogue::ConfigDialogue(TextScreen& screen, LineInput& input, DoorFileWriter& writer,
                               PauseHost& clock)
    : screen_(screen), input_(input), writer_(writer), clock_(clock) {}

void ConfigDialogue::run() {
    screen_.clearScreen();
    screen_.setColors(14, 9);
    showTitle();
    askPage(kPage1.data(), kPage1.size(), kPage1Column);
    writer_.writeDataFile(settings_);
    showTitle();
    askPage(kPage2.data(), kPage2.size(), kPage2Column);
    writer_.writeConfigFile(settings_);
    showClosing();
    screen_.setColors(7, 0);
    // The thanks are held for the sysop to read; where nothing is drawn
    // (cron, a script, no terminal at all) there is nobody to hold them for.
    if (screen_.shown()) pause(3, clock_);
    screen_.clearScreen();
}

void ConfigDialogue::askPage(const PageStep* steps, std::size_t count, int column) {
    for (std::size_t i = 0; i < count; ++i) {
        const PageStep& step = steps[i];
        if (step.kind == StepKind::Hint) {
            showHint(step.row, Text(step.text));
        } else {
            step.field(settings_) =
                askAnswer(step.row, column, Text(step.text), step.letterCase == Case::Upper);
        }
    }
}

void ConfigDialogue::showTitle() {
    screen_.clearScreen();
    screen_.locate(kTitleRow, 1);
    screen_.printSpaces(kTitleIndent);
    screen_.printText("TAV Configuration");
}

Text ConfigDialogue::askAnswer(int row, int column, const Text& prompt, bool upperCased) {
    screen_.locate(row, column);
    Text answer = input_.inputLine(prompt);
    return upperCased ? LineInput::toUpper(answer) : answer;
}

void ConfigDialogue::showHint(int row, const Text& text) {
    screen_.locate(row, kPage1Column);
    screen_.printText(text);
}

void ConfigDialogue::showClosing() {
    screen_.clearScreen();
    screen_.locate(12, 1);
    screen_.printSpaces(25);
    screen_.printText("Thanks for using TAV config!");
    screen_.printSpaces(28);
    screen_.printText("From the Kel System");
}

}  // namespace tav
