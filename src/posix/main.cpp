#include "dialogue/Entry.h"
#include "posix/PosixConsole.h"
#include "posix/PosixFileHost.h"

int main(int argc, char** argv) {
    return tav::programMain<tav::PosixConsole, tav::PosixFileHost>(argc, argv);
}
