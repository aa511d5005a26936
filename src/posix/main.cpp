#include <cstdio>
#include <string_view>

#include "console/LineInput.h"
#include "console/TextScreen.h"
#include "dialogue/ConfigDialogue.h"
#include "dialogue/DoorFileWriter.h"
#include "dialogue/ProgramInfo.h"
#include "files/SeqFile.h"
#include "posix/PosixConsole.h"
#include "posix/PosixFileHost.h"
#include "runtime/Runtime.h"

namespace {

// The run itself: the console taken over, the dialogue, the one end of run.
int runDialogue() {
    using namespace tav;
    PosixConsole console;
    if (const auto stop = console.takeOver()) return exitStatus::afterSignal(*stop);
    if (const auto problem = console.sizeProblem()) {
        console.releaseConsole();
        std::fputs(problem->c_str(), stderr);
        return exitStatus::kAfterError;
    }
    TextScreen screen;
    console.attach(screen);
    PosixFileHost fileHost;
    SeqFile files(fileHost);
    Runtime runtime(screen, console.standardOutput(), console.keyboard(), console);
    LineInput input(screen, console.answerKeys(), console.standardOutput(),
                    console.inputIsConsole());
    DoorFileWriter writer(files);
    ConfigDialogue dialogue(screen, input, writer, console.keyboard());
    return runGuarded(runtime, [&] {
        runtime.startUp();
        runtime.atEnd([&] { files.closeAll(); });
        dialogue.run();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = tav::handleArguments(argc, argv)) return *status;
    return runDialogue();
}
