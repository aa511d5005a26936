/*
 * Checks how one typed line becomes a single text item or is refused, and when storage is
 * requested for it. A table of lines covers blanks, quotes and commas; the two tests after it pass
 * a storage callback that records the length or raises an error.
 */
#include "console/ItemConversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/RuntimeError.h"

namespace tav {
namespace {

struct ConversionCase {
    const char* name;
    Text line;
    ConvertedItem expected;
};

ConvertedItem accepted(Text item) {
    return {Conversion::Accepted, std::move(item)};
}
const ConvertedItem kRefused{Conversion::Refused, {}};

TEST(ItemConversion, FindsExactlyOneTextItem) {
    // A quote opens a quoted item only as the first byte after leading blanks, so a"b" keeps both
    // quotes. Once a quoted item is closed, only blanks may follow, so "ab"c is refused.
    const std::vector<ConversionCase> cases{
        {"empty line", "", accepted("")},
        {"blanks only", "   ", accepted("")},
        {"leading and trailing blanks go", "  ab  ", accepted("ab")},
        {"tabs and line feeds lead like blanks", "\t\n ab", accepted("ab")},
        {"only trailing spaces are removed, not tabs", "ab\t", accepted("ab\t")},
        {"inner blanks stay", "a  b", accepted("a  b")},
        {"a path", "c:\\files", accepted("c:\\files")},
        {"quoted item keeps commas and blanks", "\"a, b\"", accepted("a, b")},
        {"quoted item without its closing quote runs to the end", "\"abc  ", accepted("abc  ")},
        {"blanks after the closing quote are skipped", " \"ab\" \t\n", accepted("ab")},
        {"an empty quoted item", "\"\"", accepted("")},
        {"a quote after the first byte is an ordinary byte", "a\"b\"", accepted("a\"b\"")},
        {"bytes above 127 are ordinary", "\x82t\xe9", accepted("\x82t\xe9")},
        {"two items", "a,b", kRefused},
        {"a trailing comma", "ab,", kRefused},
        {"a comma alone", ",", kRefused},
        {"text after the closing quote", "\"ab\"c", kRefused},
        {"a comma after the closing quote", "\"ab\",", kRefused},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertOneItem(c.line), c.expected);
    }
}

TEST(ItemConversion, AsksStorageForTheAcceptedItemOnly) {
    std::vector<std::size_t> asked;
    const TextStorage storage = [&](std::size_t length) { asked.push_back(length); };
    EXPECT_EQ(convertOneItem("  abc  ", storage), accepted("abc"));
    EXPECT_EQ(convertOneItem("a,b", storage), kRefused);
    // The blanks around abc are not counted, so the length is 3 and not 7, and a,b adds no
    // request. The braces make a list holding the single value 3, not three zeros.
    EXPECT_EQ(asked, std::vector<std::size_t>{3});
}

TEST(ItemConversion, LackOfStorageRaisesOutOfStringSpace) {
    // Stands for storage that has run out; the error must pass through convertOneItem with its
    // code unchanged.
    const TextStorage none = [](std::size_t) { raise(err::kOutOfStringSpace); };
    try {
        convertOneItem("abc", none);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kOutOfStringSpace);
    }
}

}  // namespace
}  // namespace tav
