#pragma once

#include "dialogue/ProgramInfo.h"
#include "files/FileHost.h"
#include "runtime/ConsoleHost.h"

namespace tav {

// One run of the dialogue on `console`, with the door files written through
// `files`: the console taken over and checked for size, the start-up, the
// two pages, and the one end of the run. Returns the exit status.
int runDialogue(ConsoleHost& console, FileHost& files);

// The program's entry on a platform whose console and file hosts are
// `Console` and `Files`: the command line first, and only when the dialogue
// is to run are the hosts built (the terminal is not touched for --help).
template <class Console, class Files>
int programMain(int argc, char** argv) {
    if (const auto status = handleArguments(argc, argv)) return *status;
    Console console;
    Files files;
    return runDialogue(console, files);
}

}  // namespace tav
