// Replays what a program wrote to its terminal (a pty_terminal log) through the
// tests' terminal emulator and prints what the terminal then shows: each cell
// asked for, and the cursor.
//
//   vt_cells LOG COLUMNSxROWS [ROW:COLUMN...]
//
// Prints "ROW:COLUMN GLYPH FOREGROUND BACKGROUND" per cell (GLYPH in UTF-8,
// colours as SGR numbers, rgb:RRGGBB, or "default"), then
// "cursor ROW:COLUMN visible|hidden".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/VtEmulator.h"

namespace {

using tav::test::VtEmulator;

std::string color(int value) {
    if (value == VtEmulator::kDefault) return "default";
    if (VtEmulator::isRgb(value)) {
        char text[16];
        std::snprintf(text, sizeof text, "rgb:%06X", value & 0xFFFFFF);
        return text;
    }
    return std::to_string(value);
}

std::string utf8(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vt_cells LOG COLUMNSxROWS [ROW:COLUMN...]\n");
        return 2;
    }
    std::ifstream log(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(log), {}};
    const std::string size = argv[2];
    const int columns = std::stoi(size.substr(0, size.find('x')));
    const int rows = std::stoi(size.substr(size.find('x') + 1));
    VtEmulator vt(rows, columns);
    vt.feed(bytes);
    for (int i = 3; i < argc; ++i) {
        const std::string place = argv[i];
        const int row = std::stoi(place.substr(0, place.find(':')));
        const int column = std::stoi(place.substr(place.find(':') + 1));
        const VtEmulator::VtCell& cell = vt.at(row, column);
        std::printf("%s %s %s %s\n", place.c_str(), utf8(cell.glyph).c_str(),
                    color(cell.pen.foreground).c_str(), color(cell.pen.background).c_str());
    }
    std::printf("cursor %d:%d %s\n", vt.row(), vt.column(), vt.visible() ? "visible" : "hidden");
    return 0;
}
