/*
 * Runs text, cursor, colour and key-label operations on a screen of 25 rows and 80 columns and
 * checks the cells, the cursor and the damage they leave. The cases stand in tables of callables,
 * and each gets a new screen, so none depends on another. The edge cases start from rows filled
 * with different letters, which makes a scroll or a stray write visible. Later tests cover refused
 * arguments, the delayed work of the first operation, the release of the screen and the calls to a
 * presenter, which takes the damage and clears it.
 */
#include "console/TextScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/RuntimeError.h"

namespace tav {
namespace {

// Rows and columns count from 1. Trailing blanks are kept, so an expected row has to be given with
// all its 80 characters.
std::string rowText(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= TextScreen::kWidth; ++column) {
        text += static_cast<char>(screen.cell(row, column).ch);
    }
    return text;
}

std::string repeated(char c, std::size_t count) {
    return std::string(count, c);
}

// Row r holds 80 times the letter 'A' + r - 1 (row 25: 'Y'), so any move of a
// row shows.
void fillRows(TextScreen& screen) {
    // A text that ends in column 80 leaves the cursor at column 81 with the wrap still pending.
    // Filling row 25 therefore scrolls nothing, and the edge cases start at row 25, column 81.
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        screen.locate(row, 1);
        screen.writeText(repeated(static_cast<char>('A' + row - 1), TextScreen::kWidth));
    }
}

char letterOf(int row) {
    return static_cast<char>('A' + row - 1);
}

// Compares the attribute as well as the character, so a blank in the wrong colours counts as a
// difference.
bool allCellsAre(const TextScreen& screen, Cell expected) {
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        for (int column = 1; column <= TextScreen::kWidth; ++column) {
            if (screen.cell(row, column) != expected) {
                return false;
            }
        }
    }
    return true;
}

// Ten labels of eight columns each fill the 80 columns exactly, the blanks after the 10 included.
const std::string kEyLabelRow =
    "1       2       3       4       5       6       7       8       9       10      ";

// `act` runs on the filled screen, then the cursor is compared with `row` and `column`, then
// `check` looks at the cells. A `column` of 81 means that a wrap is pending after column 80.
struct ScreenCase {
    const char* name;
    std::function<void(TextScreen&)> act;
    int row;
    int column;
    std::function<void(const TextScreen&)> check;
};

// Without this function GoogleTest would print a failing parameter as raw bytes, since the struct
// has no output operator.
void PrintTo(  // NOLINT(readability-identifier-naming): GoogleTest looks it up by this name
    const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenEdgeCase : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenEdgeCase, EndsWithTheseCellsAndCursor) {
    const ScreenCase& c = GetParam();
    TextScreen screen;
    screen.initScreen(1, 1);
    fillRows(screen);
    c.act(screen);
    EXPECT_EQ(screen.cursorRow(), c.row);
    EXPECT_EQ(screen.cursorColumn(), c.column);
    c.check(screen);
}

const ScreenCase kScreenCases[] = {
    {"Text81AtColumn1WrapsItsLastByte",
     [](TextScreen& s) {
         // Row 5 takes 80 bytes and the b wraps to row 6, column 1. The line end then leads to row
         // 7, while the rest of row 6 keeps its letters.
         s.locate(5, 1);
         s.printText(repeated('a', 80) + "b");
     },
     7, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 5), repeated('a', 80));
         EXPECT_EQ(s.cell(6, 1).ch, 'b');
         EXPECT_EQ(s.cell(6, 2).ch, letterOf(6));
     }},
    {"Text3AtColumn79StartsOnTheNextRow",
     [](TextScreen& s) {
         // Three bytes from column 79 would need column 81, so the text moves to row 6 as a whole
         // and the two free columns of row 5 stay as they were.
         s.locate(5, 79);
         s.printText("xyz");
     },
     7, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 5), repeated(letterOf(5), 80));
         EXPECT_EQ(rowText(s, 6).substr(0, 4), std::string("xyz") + letterOf(6));
     }},
    {"Text62AtColumn19WithLineEndMovesDownOnce",
     [](TextScreen& s) {
         // 19 + 62 - 1 = 80, so the text just fits. The wrap pending after column 80 and the line
         // end must count as one move, or the cursor would reach row 7.
         s.locate(5, 19);
         s.printText(repeated('q', 62));
     },
     6, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 5), repeated(letterOf(5), 18) + repeated('q', 62));
         EXPECT_EQ(rowText(s, 6), repeated(letterOf(6), 80));
         EXPECT_EQ(rowText(s, 1), repeated('A', 80));  // no scroll
     }},
    {"TextEndingInColumn80WithLineEndMovesDownOnce",
     [](TextScreen& s) {
         s.locate(5, 1);
         s.printText(repeated('q', 80));
     },
     6, 1, [](const TextScreen& s) { EXPECT_EQ(rowText(s, 6), repeated(letterOf(6), 80)); }},
    {"ControlBytesAreGlyphsNotActions",
     [](TextScreen& s) {
         // The length 4 is given because the text ends in a NUL that a plain literal would lose.
         // Each byte takes one cell, which leaves 76 letters in the row.
         s.locate(5, 1);
         s.printText(std::string("\r\n\a\0", 4));
     },
     6, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 5), std::string("\r\n\a\0", 4) + repeated(letterOf(5), 76));
     }},
    {"NewLineInRow24ScrollsOnlyTheScrollArea",
     [](TextScreen& s) {
         // Only rows 1 to 24 scroll: row 24's letters move to row 23, row 24 turns blank and row
         // 25 keeps its own.
         s.locate(24, 10);
         s.newLine();
     },
     24, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 1), repeated('B', 80));
         EXPECT_EQ(rowText(s, 23), repeated(letterOf(24), 80));
         EXPECT_EQ(rowText(s, 24), repeated(' ', 80));
         EXPECT_EQ(rowText(s, 25), repeated(letterOf(25), 80));
     }},
    {"WritingPastRow25ScrollsAndGoesOnInRow24",
     [](TextScreen& s) {
         // The a still fits in row 25, column 80. The b needs a new row, so rows 1 to 24 scroll
         // and it lands in row 24, column 1, with row 25 left in place.
         s.locate(25, 80);
         s.writeText("ab");
     },
     24, 2,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 25), repeated(letterOf(25), 79) + "a");
         EXPECT_EQ(rowText(s, 23), repeated(letterOf(24), 80));
         EXPECT_EQ(rowText(s, 24), "b" + repeated(' ', 79));
     }},
    {"PrintTextTooLongForRow25ScrollsFirst",
     [](TextScreen& s) {
         // Ten bytes from column 75 would reach column 84, so the area scrolls and the text goes
         // to row 24. Its line end scrolls again, which lifts the text to row 23 and brings row
         // 3's letter C to row 1.
         s.locate(25, 75);
         s.printText(repeated('z', 10));
     },
     24, 1,
     [](const TextScreen& s) {  // scrolled before the text and again by its line end
         EXPECT_EQ(rowText(s, 25), repeated(letterOf(25), 80));
         EXPECT_EQ(rowText(s, 23), repeated('z', 10) + repeated(' ', 70));
         EXPECT_EQ(rowText(s, 24), repeated(' ', 80));
         EXPECT_EQ(rowText(s, 1), repeated('C', 80));
     }},
    {"PrintSpaces85WritesFive",
     [](TextScreen& s) {
         // The count is taken modulo 80: 85 leaves 5 blanks and the cursor in column 6. By the
         // same rule 80 leaves none, and a negative count writes nothing either.
         s.locate(3, 1);
         s.printSpaces(85);
     },
     3, 6,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 3), repeated(' ', 5) + repeated(letterOf(3), 75));
     }},
    {"PrintSpaces80WritesNone",
     [](TextScreen& s) {
         s.locate(3, 1);
         s.printSpaces(80);
     },
     3, 1, [](const TextScreen& s) { EXPECT_EQ(rowText(s, 3), repeated(letterOf(3), 80)); }},
    {"PrintSpacesNegativeWritesNone",
     [](TextScreen& s) {
         s.locate(3, 1);
         s.printSpaces(-3);
     },
     3, 1, [](const TextScreen& s) { EXPECT_EQ(rowText(s, 3), repeated(letterOf(3), 80)); }},
    {"PrintSpacesWrapWithoutFitCheck",
     [](TextScreen& s) {
         // Three blanks fill columns 78 to 80 and two go on in row 4. Unlike printText,
         // printSpaces does not move to a new row first when the count does not fit.
         s.locate(3, 78);
         s.printSpaces(5);
     },
     4, 3,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 3), repeated(letterOf(3), 77) + "   ");
         EXPECT_EQ(rowText(s, 4), "  " + repeated(letterOf(4), 78));
     }},
    {"ClearAfterYellowOnLightBlueIsAllYellowOnBlue",
     [](TextScreen& s) {
         // Only the low three bits of the background reach the attribute: 9 becomes 1, and 1 * 16
         // + 14 is 0x1E.
         s.setColors(14, 9);
         s.clearScreen();
     },
     1, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(s.attribute(), 0x1E);
         EXPECT_TRUE(allCellsAre(s, Cell{' ', 0x1E}));
     }},
    {"NewColoursLeaveOldCellsAndColourLaterOnes",
     [](TextScreen& s) {
         s.locate(2, 1);
         // Foreground 31 gives 15 plus the blink bit 0x80, and background 15 gives 7 * 16 = 0x70,
         // together 0xFF. foreground() and background() still return the numbers as they were set.
         // The w is written in row 2 and the later scroll carries it to row 1.
         s.setColors(31, 15);
         s.writeChar('w');
         s.newLine();
         s.locate(24, 1);
         s.newLine();
     },
     24, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(s.attribute(), 0xFF);
         EXPECT_EQ(s.foreground(), 31);
         EXPECT_EQ(s.background(), 15);
         EXPECT_EQ(s.cell(1, 1), (Cell{'w', 0xFF}));  // row 2 scrolled up
         EXPECT_EQ(s.cell(1, 2), (Cell{static_cast<std::uint8_t>(letterOf(2)), 0x07}));
         EXPECT_EQ(s.cell(24, 1), (Cell{' ', 0xFF}));  // the scroll's blank row
     }},
    {"Locate25WhileLabelsHidden", [](TextScreen& s) { s.locate(25, 80); }, 25, 80,
     [](const TextScreen&) {}},
    {"MoveCursorDropsPendingWrap",
     [](TextScreen& s) {
         // The 80 bytes leave a wrap pending. moveCursor has to cancel it, or the z would go to
         // row 6 instead of replacing the last q. Writing in column 80 then leaves a new wrap
         // pending, hence column 81.
         s.locate(5, 1);
         s.writeText(repeated('q', 80));
         s.moveCursor(5, 80);
         s.writeChar('z');
     },
     5, 81,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 5), repeated('q', 79) + "z");
         EXPECT_EQ(rowText(s, 6), repeated(letterOf(6), 80));
     }},
    {"KeyLabelsDrawnWithoutMovingTheCursor",
     [](TextScreen& s) {
         s.setColors(14, 1);
         s.locate(7, 9);
         s.toggleKeyLabels();
     },
     7, 9,
     [](const TextScreen& s) {
         EXPECT_TRUE(s.keyLabelsShown());
         EXPECT_EQ(rowText(s, 25), kEyLabelRow);
         EXPECT_EQ(s.cell(25, 80).attr, 0x1E);
     }},
    {"ClearRedrawsShownKeyLabelsInTheNewColours",
     [](TextScreen& s) {
         // The labels are first drawn in the start colours. The clear has to draw them again in
         // 0x17, that is 1 * 16 + 7, and not leave row 25 blank or in its old colours.
         s.toggleKeyLabels();
         s.setColors(7, 1);
         s.clearScreen();
     },
     1, 1,
     [](const TextScreen& s) {
         EXPECT_EQ(rowText(s, 25), kEyLabelRow);
         EXPECT_EQ(s.cell(25, 1), (Cell{'1', 0x17}));
         EXPECT_EQ(rowText(s, 24), repeated(' ', 80));
     }},
    {"KeyLabelsHiddenAgainBlankTheRow",
     [](TextScreen& s) {
         // The blanked row takes the colours current at the time of hiding, not those the labels
         // were drawn in. The cursor stays at 25, 81, where filling the rows had left it.
         s.toggleKeyLabels();
         s.setColors(14, 1);
         s.toggleKeyLabels();
     },
     25, 81,
     [](const TextScreen& s) {
         EXPECT_FALSE(s.keyLabelsShown());
         EXPECT_EQ(s.cell(25, 1), (Cell{' ', 0x1E}));
         EXPECT_EQ(rowText(s, 25), repeated(' ', 80));
     }},
};

// GoogleTest builds the test names from these case names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TextScreen, ScreenEdgeCase, ::testing::ValuesIn(kScreenCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Refused arguments raise error 5 and change nothing.
TEST(TextScreenRefusal, BadColorsAndPlacesRaiseIllegalFunctionCall) {
    struct Case {
        const char* name;
        bool labelsShown;
        std::function<void(TextScreen&)> call;
    };
    // The values lie just outside the ranges: 31 and 15 are accepted above, 32 and 16 are not. 256
    // would turn into 0 if it were cut to a byte before the check. Row 25 is refused only while
    // the labels are shown.
    const Case cases[] = {
        {"foreground 32", false, [](TextScreen& s) { s.setColors(32, 0); }},
        {"background 16", false, [](TextScreen& s) { s.setColors(0, 16); }},
        {"foreground 256", false, [](TextScreen& s) { s.setColors(256, 0); }},
        {"negative foreground", false, [](TextScreen& s) { s.setColors(-1, 0); }},
        {"negative background", false, [](TextScreen& s) { s.setColors(7, -1); }},
        {"row 25 with labels", true, [](TextScreen& s) { s.locate(25, 1); }},
        {"row 0", false, [](TextScreen& s) { s.locate(0, 1); }},
        {"row 26", false, [](TextScreen& s) { s.locate(26, 1); }},
        {"column 0", false, [](TextScreen& s) { s.locate(1, 0); }},
        {"column 81", false, [](TextScreen& s) { s.locate(1, 81); }},
        {"column 81 with labels", true, [](TextScreen& s) { s.locate(24, 81); }},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        screen.setColors(14, 1);
        if (c.labelsShown) {
            screen.toggleKeyLabels();
        }
        // The cursor and the colours are set to values other than the start ones, so a refused
        // call that changed something before raising, or reset it, would show below.
        screen.locate(5, 6);
        try {
            c.call(screen);
            ADD_FAILURE() << c.name << ": nothing raised";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.code(), err::kIllegalFunctionCall) << c.name;
        }
        EXPECT_EQ(screen.foreground(), 14) << c.name;
        EXPECT_EQ(screen.background(), 1) << c.name;
        EXPECT_EQ(screen.attribute(), 0x1E) << c.name;
        EXPECT_EQ(screen.cursorRow(), 5) << c.name;
        EXPECT_EQ(screen.cursorColumn(), 6) << c.name;
    }
}

TEST(TextScreenRefusal, ReportsTheCallersSite) {
    TextScreen screen;
    // The location is handed over explicitly, so the error must carry exactly this site and not
    // the place inside the screen where it is raised.
    const auto here = std::source_location::current();
    try {
        screen.locate(0, 0, here);
        FAIL() << "nothing raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.site(), Site::of(here));
    }
}

TEST(TextScreenStart, CursorInKeyLabelRowStartsOneHigherAndScrollsOnce) {
    TextScreen screen;
    // The row is corrected at once, 25 to 24, but the scroll that goes with it waits. Until the
    // first operation there is no damage and so nothing to draw.
    screen.initScreen(25, 7);
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 7);
    EXPECT_FALSE(screen.anyDirty());

    screen.hideCursor();  // the first screen operation does the pending scroll
    EXPECT_TRUE(screen.isDirty(1, 1));
    EXPECT_TRUE(screen.isDirty(24, 80));
    EXPECT_FALSE(screen.isDirty(25, 1));
    EXPECT_EQ(screen.cursorRow(), 24);

    // With the damage cleared, a second scroll would mark cells again. The same call now leaves
    // none, so the pending scroll was done once.
    screen.clearDamage();
    screen.hideCursor();
    EXPECT_FALSE(screen.anyDirty());
}

TEST(TextScreenStart, FirstOperationHidesTheDisplaysCursor) {
    TextScreen screen;
    screen.initScreen(3, 4);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_FALSE(screen.used());
    // Even an operation that writes no cell counts as the first use: it hides the cursor but
    // leaves it in its place.
    screen.setColors(7, 0);
    EXPECT_TRUE(screen.used());
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 4);
}

// The display's start position is asked for only when it matters: not for a
// first operation that is a full clear, once for any other, and the key-label
// row rule holds for a position asked late as for one given at once.
TEST(TextScreenStart, StartPositionIsAskedOnlyWhenTheFirstOperationNeedsIt) {
    struct Case {
        const char* name;
        void (*first)(TextScreen&);
        int asks;
        char atStart;  // what ends up where the display's cursor was
    };
    const std::array<Case, 3> cases = {{
        {"clear first", [](TextScreen& s) { s.clearScreen(); }, 0, ' '},
        {"write first", [](TextScreen& s) { s.writeChar('x'); }, 1, 'x'},
        {"colours first", [](TextScreen& s) { s.setColors(14, 1); }, 1, 'y'},
    }};
    for (const Case& c : cases) {
        TextScreen screen;
        int asks = 0;
        // The callback counts its calls. initScreen only keeps it, which is why the count is still
        // 0 before the first operation.
        screen.initScreen([&asks] {
            ++asks;
            return CursorPosition{25, 7};
        });
        EXPECT_EQ(asks, 0) << c.name;
        c.first(screen);
        // After the clear the y lands in row 1, column 1, so the start position is never needed.
        // After the colours it lands at the start position, and after the x it goes to the column
        // beside it. These further operations must not ask again.
        screen.writeChar('y');
        screen.hideCursor();
        EXPECT_EQ(asks, c.asks) << c.name;
        if (c.asks == 0) {
            EXPECT_EQ(screen.cell(1, 1).ch, 'y') << c.name;
        } else {
            // Row 25 is the key-label row: the start moves up a row, with a scroll.
            EXPECT_EQ(screen.cell(24, 7).ch, c.atStart) << c.name;
        }
    }
}

TEST(TextScreenRelease, UnusedScreenIsLeftAlone) {
    TextScreen screen;
    screen.initScreen(10, 10);
    // Releasing a screen that no operation has used must draw nothing and leave the display's
    // cursor visible.
    screen.releaseScreen();
    EXPECT_FALSE(screen.used());
    EXPECT_FALSE(screen.anyDirty());
    EXPECT_TRUE(screen.cursorVisible());
}

TEST(TextScreenRelease, BlanksKeyLabelsInGreyOnBlackAndShowsTheStartCursor) {
    TextScreen screen;
    screen.initScreen(1, 1);
    // Colours and a cursor shape unlike the start ones are set first, so that the grey 0x07 of the
    // blanked row and the default shape can come only from the release. The cursor's position is
    // kept.
    screen.setColors(14, 1);
    screen.toggleKeyLabels();
    screen.locate(12, 30);
    screen.showCursor(0, 7);
    screen.releaseScreen();
    EXPECT_FALSE(screen.keyLabelsShown());
    EXPECT_EQ(rowText(screen, 25), repeated(' ', 80));
    EXPECT_EQ(screen.cell(25, 40).attr, 0x07);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorShape(), CursorShape{});
    EXPECT_EQ(screen.cursorRow(), 12);
    EXPECT_EQ(screen.cursorColumn(), 30);
}

TEST(TextScreenDamage, MarksWrittenCellsAndClears) {
    TextScreen screen;
    screen.locate(3, 4);
    // Clearing here leaves only the writes that follow to be seen as damage.
    screen.clearDamage();
    screen.writeChar('x');
    EXPECT_TRUE(screen.isDirty(3, 4));
    EXPECT_FALSE(screen.isDirty(3, 5));
    EXPECT_FALSE(screen.clearedSinceDamage());
    // A row's damage is also given as one span from its first to its last dirty column: the cells
    // at 4, 70 and 71 give 4 to 71.
    screen.locate(3, 70);
    screen.writeText("yz");
    EXPECT_EQ(screen.firstDirtyColumn(3), 4);
    EXPECT_EQ(screen.lastDirtyColumn(3), 71);
    EXPECT_FALSE(screen.rowWhollyDirty(3));
    EXPECT_FALSE(screen.rowDirty(2));
    // In a clean row the first column is greater than the last, so a loop from one to the other
    // does not run at all.
    EXPECT_GT(screen.firstDirtyColumn(2), screen.lastDirtyColumn(2));

    screen.setColors(14, 1);
    screen.clearScreen();
    // A colour change after the clear must not recolour the cleared cells, which keep 0x1E, nor
    // take back the note that the screen was cleared.
    screen.setColors(7, 0);
    EXPECT_TRUE(screen.clearedSinceDamage());
    EXPECT_EQ(screen.cell(12, 40).attr, 0x1E);
    EXPECT_TRUE(screen.isDirty(25, 80));

    EXPECT_TRUE(screen.rowWhollyDirty(3));
    EXPECT_EQ(screen.firstDirtyColumn(3), 1);
    EXPECT_EQ(screen.lastDirtyColumn(3), 80);

    screen.clearDamage();
    EXPECT_FALSE(screen.anyDirty());
    EXPECT_FALSE(screen.clearedSinceDamage());
    EXPECT_FALSE(screen.isDirty(3, 4));
    EXPECT_FALSE(screen.rowDirty(3));

    screen.damageAll();
    EXPECT_TRUE(screen.isDirty(1, 1));
    EXPECT_TRUE(screen.isDirty(25, 80));
}

// Takes the damage like a real display would, and notes what it saw.
class RecordingPresenter : public ScreenPresenter {
public:
    // The damage has to be cleared here: what is left over would bring another call after the next
    // operation, even one that changes nothing.
    void present(TextScreen& screen) override {
        ++calls;
        seenRow = screen.cursorRow();
        seenColumn = screen.cursorColumn();
        screen.clearDamage();
    }
    int calls = 0;
    int seenRow = 0;
    int seenColumn = 0;
};

TEST(TextScreenPresenter, CalledOncePerOperationAndOnlyOnChange) {
    struct Case {
        const char* name;
        std::function<void(TextScreen&)> act;
        int calls;
    };
    // Each operation that changes something gives one call however many rows it touches, so locate
    // followed by a scrolling newLine gives two. A Batch joins its operations into a single call
    // at its end. New colours alone give none, as they affect only cells written later.
    const Case cases[] = {
        {"long text with line end", [](TextScreen& s) { s.printText(repeated('x', 200)); }, 1},
        {"spaces", [](TextScreen& s) { s.printSpaces(5); }, 1},
        {"one char", [](TextScreen& s) { s.writeChar('x'); }, 1},
        {"scrolling line end",
         [](TextScreen& s) {
             s.locate(24, 1);
             s.newLine();
         },
         2},
        {"clear", [](TextScreen& s) { s.clearScreen(); }, 1},
        {"key labels", [](TextScreen& s) { s.toggleKeyLabels(); }, 1},
        {"locate elsewhere", [](TextScreen& s) { s.locate(9, 9); }, 1},
        {"show cursor", [](TextScreen& s) { s.showCursor(6, 7); }, 1},
        {"release", [](TextScreen& s) { s.releaseScreen(); }, 1},
        {"batch of several",
         [](TextScreen& s) {
             TextScreen::Batch batch(s);
             s.clearScreen();
             s.locate(7, 19);
             s.writeText("File #1 path ");
             s.showCursor(6, 7);
         },
         1},
        {"colours only", [](TextScreen& s) { s.setColors(14, 1); }, 0},
        {"locate where it is", [](TextScreen& s) { s.locate(2, 3); }, 0},
        {"move where it is", [](TextScreen& s) { s.moveCursor(2, 3); }, 0},
        {"hide hidden cursor", [](TextScreen& s) { s.hideCursor(); }, 0},
        {"no spaces", [](TextScreen& s) { s.printSpaces(80); }, 0},
        {"empty text", [](TextScreen& s) { s.writeText(""); }, 0},
        {"refused colours", [](TextScreen& s) { EXPECT_THROW(s.setColors(40, 0), RuntimeError); },
         0},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        screen.initScreen(1, 1);
        screen.locate(2, 3);  // the first operation hides the cursor
        RecordingPresenter presenter;
        // The presenter is set only after the first operation, so hiding the start cursor is not
        // counted. The cursor then stands at 2, 3, where two of the cases move it again.
        screen.setPresenter(&presenter);
        c.act(screen);
        EXPECT_EQ(presenter.calls, c.calls) << c.name;
    }
}

TEST(TextScreenPresenter, SeesTheFinishedOperation) {
    TextScreen screen;
    RecordingPresenter presenter;
    screen.setPresenter(&presenter);
    // Eight bytes from column 75 do not fit, so the text goes to row 5 and its line end to row 6.
    // The presenter must see that final position and none from halfway.
    screen.locate(4, 75);
    screen.printText("abcdefgh");
    EXPECT_EQ(presenter.seenRow, 6);
    EXPECT_EQ(presenter.seenColumn, 1);
    EXPECT_FALSE(screen.anyDirty());
}

TEST(TextScreenPresenter, NotCalledWhileAnErrorPassesAndLaterTakesTheDamage) {
    TextScreen screen;
    screen.locate(2, 3);
    RecordingPresenter presenter;
    screen.setPresenter(&presenter);
    try {
        // The error leaves the block with the batch still open, so the batch ends during
        // unwinding. It must not call the presenter then, and the x stays marked as damage for the
        // next operation to hand over.
        TextScreen::Batch batch(screen);
        screen.writeChar('x');
        screen.locate(0, 1);
    } catch (const RuntimeError&) {
    }
    EXPECT_EQ(presenter.calls, 0);
    EXPECT_TRUE(screen.isDirty(2, 3));

    screen.hideCursor();  // changes nothing itself, but the damage is still there
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_FALSE(screen.anyDirty());
}

}  // namespace
}  // namespace tav
