#pragma once

#include <string>

#include "dialogue/DoorSettings.h"
#include "dialogue/ProgramInfo.h"
#include "dialogue/SettingsCommands.h"
#include "files/FileHost.h"
#include "files/ReplaceHost.h"
#include "runtime/ConsoleHost.h"
#include "runtime/Runtime.h"

namespace tav {

// One run of the dialogue on `console`, with the door files written through
// `files` and replaced whole through `replace`: the console taken over and
// checked for size, the start-up, the two pages, and the one end of the run.
// With `current`, each prompt starts with the answer that gives its value
// back. After a refused door file, once the console is given back, one line
// on standard error says which file, which step and why. Returns the exit
// status.
int runDialogue(ConsoleHost& console, FileHost& files, ReplaceHost& replace,
                const DoorSettings* current = nullptr);

// The program's entry on a platform whose console and file hosts are
// `Console`, `Files` and `Replace`: the command line first, and only when the dialogue
// is to run is the console built (the terminal is not touched for --help,
// --answers or --show). The door files are read before anything is drawn.
//
// `Console` also says, without being built, whether standard input is the
// console (`inputIsTerminal`) and how code-page text is shown there
// (`textForPerson`). The door files are read through `Replace`, whose door
// directory the writing then uses too.
template <class Console, class Files, class Replace>
int programMain(int argc, char** argv) {
    const Command command = commandFrom(argc, argv);
    switch (command) {
        case Command::Dialogue: {
            Console console;
            Files files;
            Replace replace;
            return runDialogue(console, files, replace);
        }
        case Command::Edit:
        case Command::Answers:
        case Command::Show:
            break;
        default:
            return answerAndEnd(command);
    }
    if (command == Command::Edit && !Console::inputIsTerminal()) {
        return refuseEditWithoutTerminal();
    }
    Files files;
    Replace replace;
    const auto current =
        readCurrentDoorFiles([&replace](const char* name) { return readDoorFile(replace, name); });
    if (!current) return exitStatus::kAfterError;
    if (command == Command::Answers) return printAnswers(*current);
    if (command == Command::Show) {
        return printSettings(*current, &Console::textForPerson);
    }
    Console console;
    return runDialogue(console, files, replace, &current->settings);
}

}  // namespace tav
