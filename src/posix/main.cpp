#include "dialogue/ProgramMain.h"
#include "posix/DoorFileReading.h"
#include "posix/PosixConsole.h"
#include "posix/PosixFileHost.h"
#include "posix/StandardStreams.h"

int main(int argc, char** argv) {
    // Before anything opens a descriptor that could take the place of one.
    tav::openClosedStandardStreams();
    return tav::programMain<tav::PosixConsole, tav::PosixFileHost>(argc, argv);
}
