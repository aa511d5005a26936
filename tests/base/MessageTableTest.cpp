// The message table against the list of texts written out here: every error
// number with an entry, every one without, the report pieces and the fixed
// conditions.
#include "base/MessageTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <source_location>
#include <string>

#include "base/RuntimeError.h"

namespace tav {
namespace {

// The keys are plain error numbers; the test adds msg::kErrorBase to get the table's own code.
// Number 255 is listed although its text equals the fallback, because it has an entry of its own:
// messageText must return a value for it, not nullopt.
const std::map<int, std::string> kErrorTexts = {
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
};

TEST(MessageTable, EveryErrorNumberHasItsTextOrUnprintableError) {
    // A literal count, so that an entry dropped from or added to the map fails here instead of
    // moving silently to the other branch below.
    ASSERT_EQ(kErrorTexts.size(), 44u);
    for (int number = 1; number <= 255; ++number) {
        SCOPED_TRACE(number);
        const auto code = static_cast<std::uint16_t>(msg::kErrorBase + number);
        const auto listed = kErrorTexts.find(number);
        // An unlisted number such as 1 must have no entry, while errorText still returns the
        // fallback. The two are checked apart, so a table that stored the fallback text under 1
        // would fail.
        if (listed == kErrorTexts.end()) {
            EXPECT_FALSE(messageText(code).has_value());
            EXPECT_EQ(errorText(static_cast<std::uint16_t>(number)), "Unprintable error");
        } else {
            EXPECT_EQ(messageText(code), listed->second);
            EXPECT_EQ(errorText(static_cast<std::uint16_t>(number)), listed->second);
        }
        // textOfCode also takes the bare number, without the base, and must agree with errorText.
        EXPECT_EQ(textOfCode(static_cast<std::uint16_t>(number)),
                  errorText(static_cast<std::uint16_t>(number)));
    }
}

TEST(MessageTable, PiecesAndFixedConditions) {
    const std::map<std::uint16_t, std::string> pieces = {
        {0x8000, "Redo from start"},
        {0x8007, "Hit any key to return to system"},
        {0x8008, " in "},
        {0x800B, "module "},
        {0x800C, " at address "},
        {0x800D, "*Break*"},
    };
    // The codes between the listed ones are tried too: 0x8001 must give an empty string and not a
    // neighbour's text.
    for (std::uint16_t code = 0x8000; code <= 0x800F; ++code) {
        SCOPED_TRACE(code);
        const auto listed = pieces.find(code);
        EXPECT_EQ(pieceText(code), listed == pieces.end() ? "" : listed->second);
    }
    EXPECT_EQ(textOfCode(0x9000), "String space corrupt");
    // The same words as error 7, reached by a code of its own.
    EXPECT_EQ(textOfCode(0x9802), "Out of memory");
    EXPECT_EQ(messageText(0x0000), std::nullopt);
}

// The site is the same for the same call in every run and tells calls apart.
TEST(Site, FollowsTheCallersPlace) {
    const auto first = std::source_location::current();
    // Both calls stand in the same function, so a site made from file and function alone would be
    // equal for both.
    const auto second = std::source_location::current();
    EXPECT_EQ(Site::of(first), Site::of(first));
    EXPECT_NE(Site::of(first), Site::of(second));
    try {
        // Passing first explicitly means the error must carry that site and not the place of this
        // raise call.
        raise(err::kDiskFull, first);
        FAIL() << "raise returned";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kDiskFull);
        EXPECT_EQ(error.site(), Site::of(first));
    }
}

}  // namespace
}  // namespace tav
