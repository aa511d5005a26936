#include "dialogue/ProgramMain.h"
#include "windows/DoorFileReading.h"
#include "windows/WindowsConsole.h"
#include "windows/WindowsFileHost.h"

int main(int argc, char** argv) {
    return tav::programMain<tav::WindowsConsole, tav::WindowsFileHost>(argc, argv);
}
