#include "dialogue/ProgramMain.h"

#include "console/LineInput.h"
#include "console/ProgramText.h"
#include "console/TextScreen.h"
#include "dialogue/ConfigDialogue.h"
#include "dialogue/DoorFileWriter.h"
#include "files/SeqFile.h"
#include "files/WholeFileHost.h"
#include "runtime/Runtime.h"

namespace tav {

namespace {

// The screen model is mirrored on the console for exactly as long as it lives.
class Attachment {
public:
    Attachment(ConsoleHost& console, TextScreen& screen) : console_(console) {
        console_.attach(screen);
    }
    ~Attachment() { console_.detach(); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    ConsoleHost& console_;
};

}  // namespace

int runDialogue(ConsoleHost& console, FileHost& files, ReplaceHost& replace,
                const DoorSettings* current) {
    if (const auto stop = console.takeOver()) return exitStatus::afterSignal(*stop);
    if (const auto problem = console.sizeProblem()) {
        console.releaseConsole();
        console.writeError(*problem);
        return exitStatus::kAfterError;
    }
    TextScreen screen;
    const Attachment attachment(console, screen);
    WholeFileHost wholeFiles(files, replace);
    SeqFile seqFile(wholeFiles);
    ProgramText text(screen, console.standardOutput());
    Runtime runtime(screen, text, console.keyboard(), console);
    LineInput input(screen, console.answerKeys(), text);
    DoorFileWriter writer(seqFile, wholeFiles, [&console] { console.beforeWait(); });
    ConfigDialogue dialogue(screen, input, writer, console.pauseHost());
    if (current) dialogue.preTypeFrom(*current);
    const int status = runGuarded(runtime, [&] {
        runtime.startUp();
        runtime.atEnd([&] { seqFile.closeAll(); });
        // After the files are closed: a door file not put in place stays as it was.
        runtime.atEnd([&] { wholeFiles.discard(); });
        dialogue.run();
    });
    // The report names only the error; the console is the shell's again now.
    if (runtime.recordedError() != 0 && wholeFiles.trouble()) {
        console.writeError("tavconfig: " + describe(*wholeFiles.trouble()) + "\n");
    }
    return status;
}

}  // namespace tav
