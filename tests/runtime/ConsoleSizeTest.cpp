/*
 * Pins the smallest display the pages accept and the exact wording shown when it is smaller.
 */
#include "runtime/ConsoleSize.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(ConsoleSize, ThePagesNeedEightyColumnsAndTwentyFourRows) {
    struct Case {
        int columns;
        int rows;
        bool fits;
    };
    // Each limit is tested at its edge with the other one met: 79 columns fail with 25 rows, and
    // 23 rows fail with 80 columns, so neither can make up for the other.
    const Case cases[] = {
        {80, 24, true},  {80, 25, true},  {200, 60, true},
        {79, 25, false}, {80, 23, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitsThePages(c.columns, c.rows), c.fits) << c.columns << "x" << c.rows;
    }
}

TEST(ConsoleSize, TheMessageNamesTheDisplayItsSizeAndTheSizeNeeded) {
    EXPECT_EQ(tooSmallMessage("terminal", 79, 24),
              "tavconfig: the terminal has 79 columns and 24 rows; the pages need at least 80 "
              "columns and 24 rows (25 to show the key-label row).\n");
    EXPECT_EQ(tooSmallMessage("console window", 120, 20),
              "tavconfig: the console window has 120 columns and 20 rows; the pages need at "
              "least 80 columns and 24 rows (25 to show the key-label row).\n");
}

}  // namespace
}  // namespace tav
