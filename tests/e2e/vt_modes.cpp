// Replays a pty_terminal log through the tests' emulator and prints the modes
// the terminal is left in, one per line: what a program must give back at its
// end whatever way it ends (the cells and the cursor's place are left out).
//
//   vt_modes LOG
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/VtEmulator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vt_modes LOG\n");
        return 2;
    }
    std::ifstream log(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(log), {}};
    tav::test::VtEmulator vt(25, 80);
    vt.feed(bytes);
    const auto& pen = vt.pen();
    std::printf("cursor %s\n", vt.visible() ? "visible" : "hidden");
    std::printf("shape %s\n", vt.shape().c_str());
    std::printf("pen %d %d%s%s\n", pen.foreground, pen.background, pen.bold ? " bold" : "",
                pen.blink ? " blink" : "");
    std::printf("keypad %s\n", vt.keypadApplication() ? "application" : "numeric");
    std::printf("margins %s\n", vt.marginsReset() ? "whole" : "set");
    for (const int mode : {1, 7, 12, 25, 47, 1000, 1002, 1003, 1004, 1006, 1034, 1036, 1039, 1047,
                           1048, 1049, 2004}) {
        std::printf("mode %d %s\n", mode, vt.privateMode(mode) ? "set" : "reset");
    }
    // The cursor's colour: the last OSC 12 (set) or 112 (reset) received.
    std::string cursorColor = "never";
    for (const std::string& osc : vt.oscs()) {
        if (osc.rfind("12;", 0) == 0 || osc.rfind("112", 0) == 0) cursorColor = osc;
    }
    std::printf("cursor-color %s\n", cursorColor.rfind("12;", 0) == 0 ? "set"
                                     : cursorColor == "never"         ? "never"
                                                                      : "reset");
    return 0;
}
