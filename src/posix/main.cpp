#include "dialogue/ProgramMain.h"
#include "posix/PosixConsole.h"
#include "posix/PosixFileHost.h"
#include "posix/PosixReplaceHost.h"
#include "posix/StandardStreams.h"

int main(int argc, char** argv) {
    // Before anything opens a descriptor that could take the place of one.
    tav::openClosedStandardStreams();
    return tav::programMain<tav::PosixConsole, tav::PosixFileHost, tav::PosixReplaceHost>(argc,
                                                                                          argv);
}
