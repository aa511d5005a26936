// Replays what a program wrote to a terminal (a terminal's log) through the
// test emulator and prints what the terminal then shows: each row's text, and
// after them how many cells of the first <count> rows are not on the given
// background. Used by end-to-end tests in real terminals.
//   vt_replay <log> <rows> <columns> <background SGR> <count>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/VtEmulator.h"

namespace {

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: vt_replay <log> <rows> <columns> <background SGR> <count>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const int rows = std::atoi(argv[2]);
    const int columns = std::atoi(argv[3]);
    const int background = std::atoi(argv[4]);
    const int counted = std::atoi(argv[5]);
    tav::test::VtEmulator vt(rows, columns);
    vt.feed(bytes.str());
    int other = 0;
    for (int r = 1; r <= rows; ++r) {
        std::string line;
        for (int c = 1; c <= columns; ++c) {
            line += utf8(vt.at(r, c).glyph);
            if (r <= counted && vt.at(r, c).pen.background != background) ++other;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::cout << line << '\n';
    }
    std::cout << "other background: " << other << '\n';
    return 0;
}
