/*
 * Hands the command line and three Windows types to tav::programMain, whose result becomes the
 * exit status.
 */
#include "dialogue/ProgramMain.h"
#include "windows/WindowsConsole.h"
#include "windows/WindowsFileHost.h"
#include "windows/WindowsReplaceHost.h"

int main(int argc, char** argv) {
    return tav::programMain<tav::WindowsConsole, tav::WindowsFileHost, tav::WindowsReplaceHost>(
        argc, argv);
}
