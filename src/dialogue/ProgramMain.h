#pragma once

#include <string>

#include "dialogue/DoorSettings.h"
#include "dialogue/ProgramInfo.h"
#include "dialogue/SettingsCommands.h"
#include "files/FileHost.h"
#include "runtime/ConsoleHost.h"
#include "runtime/Runtime.h"

namespace tav {

// One run of the dialogue on `console`, with the door files written through
// `files`: the console taken over and checked for size, the start-up, the
// two pages, and the one end of the run. With `current`, each prompt starts
// with the answer that gives its value back. Returns the exit status.
int runDialogue(ConsoleHost& console, FileHost& files, const DoorSettings* current = nullptr);

// The program's entry on a platform whose console and file hosts are
// `Console` and `Files`: the command line first, and only when the dialogue
// is to run is the console built (the terminal is not touched for --help,
// --answers or --show). The door files are read before anything is drawn.
//
// `Console` also says, without being built, whether standard input is the
// console (`inputIsTerminal`) and how code-page text is shown there
// (`textForPerson`); `readDoorFile(files, name)` reads a door file whole.
template <class Console, class Files>
int programMain(int argc, char** argv) {
    const Command command = commandFrom(argc, argv);
    switch (command) {
        case Command::Dialogue: {
            Console console;
            Files files;
            return runDialogue(console, files);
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
    const auto current =
        readCurrentDoorFiles([&files](const char* name) { return readDoorFile(files, name); });
    if (!current) return exitStatus::kAfterError;
    if (command == Command::Answers) return printAnswers(*current);
    if (command == Command::Show) {
        return printSettings(*current, &Console::textForPerson);
    }
    Console console;
    return runDialogue(console, files, &current->settings);
}

}  // namespace tav
