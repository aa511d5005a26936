#include "console/AnswerQuoting.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "console/ItemConversion.h"

namespace tav {
namespace {

// Every string over `alphabet` of `length` bytes at most.
std::vector<Text> allStrings(std::string_view alphabet, std::size_t length) {
    std::vector<Text> all{""};
    for (std::size_t begin = 0, size = 1; size <= length; ++size) {
        const std::size_t end = all.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet) all.push_back(all[i] + c);
        }
        begin = end;
    }
    return all;
}

std::optional<Text> converted(const Text& line) {
    const ConvertedItem item = convertOneItem(line);
    if (item.outcome != Conversion::Accepted) return std::nullopt;
    return item.item;
}

// The bytes the conversion treats apart, and one it does not.
constexpr std::string_view kTricky = "a ,\"\t";

// Which values some line gives back, found by converting every short line:
// whatever the conversion rules are, `exact` must say the same.
TEST(AnswerQuoting, ExactlyTheValuesSomeLineGivesBackAreExact) {
    std::set<Text> reachable;
    for (const Text& line : allStrings(kTricky, 7)) {
        if (auto item = converted(line)) reachable.insert(*item);
    }
    for (const Text& value : allStrings(kTricky, 5)) {
        SCOPED_TRACE("value [" + value + "]");
        const TypedLine typed = typedLineFor(value);
        EXPECT_EQ(typed.exact, reachable.count(value) == 1);
        const auto back = converted(typed.line);
        ASSERT_TRUE(back.has_value()) << "the line is refused: " << typed.line;
        if (typed.exact) {
            EXPECT_EQ(*back, value);
        } else {
            Text withoutQuotes = value;
            std::erase(withoutQuotes, '"');
            EXPECT_EQ(*back, withoutQuotes);
        }
    }
}

TEST(AnswerQuoting, QuotesOnlyWhereTheConversionWouldChangeTheValue) {
    const struct {
        const char* name;
        Text value;
        Text line;
    } cases[] = {
        {"a plain value", "C:\\FILES", "C:\\FILES"},
        {"empty", "", ""},
        {"a quote after the first byte", "Jo \"Kel\" Smith", "Jo \"Kel\" Smith"},
        {"a trailing tab stays", "ab\t", "ab\t"},
        {"bytes above 127", "\x82t\xe9", "\x82t\xe9"},
        {"a comma", "Smith, Jo", "\"Smith, Jo\""},
        {"a leading blank", " x", "\" x\""},
        {"a trailing space", "x ", "\"x \""},
        {"a leading tab", "\tx", "\"\tx\""},
        {"blanks only", "   ", "\"   \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typedLineFor(c.value), (TypedLine{c.line, true}));
    }
}

TEST(AnswerQuoting, LongValuesStayWithinTheEditorsLine) {
    const Text full(255, 'x');
    const Text comma = Text(253, 'x') + ",";
    const struct {
        const char* name;
        Text value;
        TypedLine expected;
    } cases[] = {
        {"255 plain bytes", full, {full, true}},
        {"253 bytes needing quotes: both quotes fit",
         Text(252, 'x') + ",",
         {"\"" + Text(252, 'x') + ",\"", true}},
        {"254 bytes needing quotes: the closing quote is left off", comma, {"\"" + comma, true}},
        {"255 bytes needing quotes: cut by one", comma + "y", {"\"" + comma, false}},
        {"longer than 255: cut there", full + "yz", {full, false}},
        {"a cut that would end in a space goes back before it",
         Text(254, 'x') + "  z",
         {Text(254, 'x'), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TypedLine typed = typedLineFor(c.value);
        EXPECT_EQ(typed, c.expected);
        EXPECT_LE(typed.line.size(), 255U);
    }
}

// The bytes a line of redirected input enters as themselves: the character
// keys and the Ctrl keys that type a byte (README's key table).
TEST(AnswerQuoting, APipedLineLeavesOutWhatRedirectedInputCannotType) {
    const std::set<int> controlsTyped{1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26};
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const Text value = Text("a") + static_cast<char>(byte) + "b";
        const bool typed = (byte >= 32 && byte != 253) || controlsTyped.count(byte) == 1;
        Text expected = typed ? value : Text("ab");
        if (byte == ',' || byte == '"') expected = typedLineFor(value).line;
        EXPECT_EQ(pipedLineFor(value), (TypedLine{expected, typed}));
    }
    EXPECT_EQ(pipedLineFor(" \x1b"
                           "a,b"),
              (TypedLine{"\" a,b\"", false}));
}

// A file beginning with a byte-order mark is read as text, not as the code
// page's bytes: a first answer that begins like one gets a blank before it.
TEST(AnswerQuoting, AFirstLineNeverBeginsWithAByteOrderMark) {
    for (const Text value : {"\xEF\xBB\xBF"
                             "A.ZIP",
                             "\xFF\xFE",
                             "\xFE\xFF"
                             "x"}) {
        EXPECT_EQ(firstPipedLineFor(value), (TypedLine{" " + value, true}));
        EXPECT_EQ(pipedLineFor(value), (TypedLine{value, true}));
    }
    EXPECT_EQ(firstPipedLineFor("\xEF\xBB"), (TypedLine{"\xEF\xBB", true}));
    EXPECT_EQ(firstPipedLineFor("GAMES.ZIP"), (TypedLine{"GAMES.ZIP", true}));
    EXPECT_EQ(firstPipedLineFor("\xFF\xFE\"a\" b"), (TypedLine{" \xFF\xFE\"a\" b", true}));
    const Text full = "\xFF\xFE" + Text(253, 'x');
    EXPECT_EQ(firstPipedLineFor(full), (TypedLine{" " + full.substr(0, 254), false}));
}

}  // namespace
}  // namespace tav
