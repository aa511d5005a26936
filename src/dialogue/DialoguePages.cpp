/*
 * Holds the dialogue's two pages as constant tables: what stands on which row, which setting each
 * prompt fills and which door file follows each page. dialoguePages hands out the tables
 * themselves, while dialoguePrompts flattens them into the list of prompts without the hints. That
 * list also fixes the line order of an answers file, so moving a prompt here moves its line there.
 */
#include "dialogue/DialoguePages.h"

#include <array>

namespace tav {

namespace {

using Kind = PageStep::Kind;
constexpr LetterCase kUpper = LetterCase::Upper;
constexpr LetterCase kAsTyped = LetterCase::AsTyped;

// Steps run in array order, not row order: the hint on row 8 comes before the prompt on row 7. The
// size must match the rows given, as a spare element would be a Prompt with a null field.
constexpr std::array<PageStep, 16> kPage1Steps = {{
    {Kind::Prompt, 5, "File name #1 ", field::fileName<0>, kUpper},
    {Kind::Prompt, 6, "File description ", field::fileDescription<0>, kAsTyped},
    {Kind::Hint, 8, "(Do not include the filename! ex. C:\\FILES\\FREE )"},
    {Kind::Prompt, 7, "File #1 path ", field::fileDirectory<0>, kUpper},
    {Kind::Prompt, 9, "File name #2 ", field::fileName<1>, kUpper},
    {Kind::Prompt, 10, "File description ", field::fileDescription<1>, kAsTyped},
    {Kind::Prompt, 11, "File #2 path ", field::fileDirectory<1>, kUpper},
    {Kind::Prompt, 12, "File name #3", field::fileName<2>, kUpper},
    {Kind::Prompt, 13, "File description ", field::fileDescription<2>, kAsTyped},
    {Kind::Prompt, 14, "File #3 path ", field::fileDirectory<2>, kUpper},
    {Kind::Hint, 16, "(Enter NO CHANGE if you do not want to change sec. level)"},
    {Kind::Prompt, 15, "Upgrade to what security level ", field::securityLevel, kUpper},
    {Kind::Prompt, 17, "Com Port for DSZ ", field::dszComPort, kAsTyped},
    {Kind::Prompt, 18, "Path to USERINFO.DAT ", field::userInfoDir, kUpper},
    {Kind::Hint, 20, "(Include filename)"},
    {Kind::Prompt, 19, "Path to Activity log ", field::activityLogPath, kUpper},
}};

constexpr std::array<PageStep, 4> kPage2Steps = {{
    {Kind::Prompt, 5, "Path to DOOR.SYS ", field::doorSysDir, kUpper},
    {Kind::Prompt, 6, "Name of BBS ", field::bbsName, kAsTyped},
    {Kind::Prompt, 7, "SysOp's First name ", field::sysopFirstName, kAsTyped},
    {Kind::Prompt, 8, "SysOp's Last name ", field::sysopLastName, kAsTyped},
}};

// Each page asks for exactly the answers its door file's layout holds: 13 for Data, 4 for Config.
constexpr std::array<Page, 2> kPages = {{
    {19, kPage1Steps, DoorFile::Data},
    {5, kPage2Steps, DoorFile::Config},
}};

}  // namespace

std::span<const Page> dialoguePages() {
    return kPages;
}

std::vector<PromptOnPage> dialoguePrompts() {
    std::vector<PromptOnPage> prompts;
    for (std::size_t page = 0; page < kPages.size(); ++page) {
        for (const PageStep& step : kPages[page].steps) {
            // The pointer goes into the constant tables, so it stays valid after the list is gone.
            if (step.isPrompt()) prompts.push_back({page, &step});
        }
    }
    return prompts;
}

}  // namespace tav
