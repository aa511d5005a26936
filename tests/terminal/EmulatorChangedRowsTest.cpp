// The tests' emulator tells which rows changed since it was last asked: the
// display fuzzer checks only those again, so a row it fails to report would
// let a wrong picture pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/VtEmulator.h"

namespace tav::test {
namespace {

// Both ends are included, so rows(5, 10) gives 5 to 10, and a first above last gives an empty
// list.
std::vector<int> rows(int first, int last) {
    std::vector<int> all;
    for (int row = first; row <= last; ++row) all.push_back(row);
    return all;
}

// Asks about each row from 1 up to the terminal's present height, so the result is in ascending
// order and can be compared directly with a list from rows().
std::vector<int> changedRows(const VtEmulator& vt) {
    std::vector<int> changed;
    for (int row = 1; row <= vt.rows(); ++row) {
        if (vt.rowChanged(row)) changed.push_back(row);
    }
    return changed;
}

struct ChangeCase {
    const char* what;
    std::string bytes;
    // In ascending order, as changedRows() returns them; empty where the bytes move the cursor or
    // set colours without writing a cell.
    std::vector<int> changed;
};

TEST(EmulatorChangedRows, EveryWayOfWritingACellMarksItsRowAndNothingElseDoes) {
    const std::vector<ChangeCase> cases = {
        {"a glyph", "\x1b[3;5Hx", {3}},
        {"moves and colours only", "\x1b[10;1H\x1b[31;44m\x1b[2A\x1b[?25l", {}},
        {"a line feed at the bottom scrolls all", "\x1b[25;1H\n", rows(1, 25)},
        {"a scroll in a region", "\x1b[5;10r\x1b[10;1H\n\x1b[r", rows(5, 10)},
        {"a scroll down in a region", "\x1b[2;6r\x1b[T\x1b[r", rows(2, 6)},
        {"a scroll up by count", "\x1b[3S", rows(1, 25)},
        {"erase below", "\x1b[20;3H\x1b[J", rows(20, 25)},
        {"erase above", "\x1b[4;3H\x1b[1J", rows(1, 4)},
        {"erase all", "\x1b[2J", rows(1, 25)},
        {"erase in the line", "\x1b[7;1H\x1b[K", {7}},
        {"erase characters", "\x1b[8;70H\x1b[5X", {8}},
        {"repeat", "\x1b[9;1Hx\x1b[3b", {9}},
        {"a wrap to the next row", "\x1b[12;80Hab", {12, 13}},
        {"a wrap at the bottom scrolls", "\x1b[25;80Hab", rows(1, 25)},
    };
    for (const ChangeCase& c : cases) {
        // A new terminal counts as changed everywhere, so without forgetChanges() before the feed
        // each case would report all 25 rows.
        VtEmulator vt(25, 80);
        vt.forgetChanges();
        vt.feed(c.bytes);
        // Bytes the emulator complains about would make the row comparison meaningless, so they
        // fail the case by themselves.
        EXPECT_TRUE(vt.errors().empty()) << c.what;
        EXPECT_EQ(changedRows(vt), c.changed) << c.what;
        vt.forgetChanges();
        EXPECT_EQ(changedRows(vt), std::vector<int>{}) << c.what;
    }
}

TEST(EmulatorChangedRows, ANewScribbledOrResizedTerminalCountsAsChangedEverywhere) {
    VtEmulator vt(25, 80);
    EXPECT_EQ(changedRows(vt), rows(1, 25));
    vt.forgetChanges();
    vt.scribble();
    EXPECT_EQ(changedRows(vt), rows(1, 25));
    vt.forgetChanges();
    vt.resize(30, 100);
    // changedRows() reads the height from the emulator, so the rows added by the resize, 26 to 30,
    // are asked about too.
    EXPECT_EQ(changedRows(vt), rows(1, 30));
}

}  // namespace
}  // namespace tav::test
