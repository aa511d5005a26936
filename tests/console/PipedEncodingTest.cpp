// The encoding of piped answers: a byte-order mark makes the input UTF-8 or
// UTF-16 text, turned into code-page bytes as a UTF-8 terminal's typed
// characters are; without one the bytes stand as they are.
#include "console/PipedEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

// Each element of `reads` is passed to its own decode() call, so the places where the strings end
// are part of the case and not mere layout.
struct EncodingCase {
    const char* name;
    std::vector<std::string> reads;  // the input as it arrives, read by read
    std::string bytes;               // the code-page bytes, the end included
};

// Each call makes a new decoder, because the mark is looked for only at the start of the input and
// bytes may be held over from one read to the next. The result of finish() belongs to the output:
// bytes still held as a possible mark, such as a lone "\xEF", come out only there.
std::string decodedWhole(const std::vector<std::string>& reads) {
    PipedEncoding encoding;
    std::string out;
    for (const std::string& read : reads) out += encoding.decode(read);
    return out + encoding.finish();
}

// The code-page bytes below are the PC's own: e acute 0x82, u diaeresis 0x81,
// a diaeresis 0x84, one half 0xAB, sharp s 0xE1, no-break space 0xFF.
TEST(PipedEncoding, WithoutAMarkTheBytesStandAsTheyAre) {
    // Bytes that look like the start of a mark have to be given back unchanged once the mark
    // fails: EF BB x comes out as all three bytes, in one read or in three. Some literals are cut
    // in two because a hex escape takes in every hex digit that follows, so "\xFFa" would be read
    // as one escape.
    const std::vector<EncodingCase> cases{
        {"CP437 bytes", {"Caf\x82 Z\x81rich\r\n"}, "Caf\x82 Z\x81rich\r\n"},
        {"UTF-8 without a mark", {"Caf\xC3\xA9\n"}, "Caf\xC3\xA9\n"},
        {"a mark's first byte alone", {"\xEF"}, "\xEF"},
        {"two bytes of the UTF-8 mark alone", {"\xEF\xBB"}, "\xEF\xBB"},
        {"a UTF-8 mark's start, then other bytes", {"\xEF\xBBx\r"}, "\xEF\xBBx\r"},
        {"the same, read byte by byte", {"\xEF", "\xBB", "x"}, "\xEF\xBBx"},
        {"0xFF then not 0xFE",
         {"\xFF", "a\xFE"},
         "\xFF"
         "a\xFE"},
        {"0xFE then not 0xFF", {"\xFE\xFE"}, "\xFE\xFE"},
        {"a mark after the start is bytes", {"ab\xEF\xBB\xBF\xFF\xFE"}, "ab\xEF\xBB\xBF\xFF\xFE"},
        {"control bytes and 127", {"a\b\x1b\t\x7f\x1a"}, "a\b\x1b\t\x7f\x1a"},
        {"no input", {}, ""},
    };
    for (const EncodingCase& c : cases) {
        // The trace adds the case's name to a failure, which would otherwise show only the two
        // byte strings.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodedWhole(c.reads), c.bytes);
    }
}

TEST(PipedEncoding, AUtf8MarkMakesTheTextUtf8) {
    // A character goes from UTF-8 to its code point and then to its code-page byte: C3 A9 is
    // U+00E9 and gives 0x82, and C2 with BD from the next read is U+00BD and gives 0xAB. Whatever
    // has no such byte is dropped without a substitute. After a broken sequence the byte that
    // broke it is looked at afresh, so C3 followed by "a" still gives "a".
    const std::vector<EncodingCase> cases{
        {"accented letters",
         {"\xEF\xBB\xBF"
          "Caf\xC3\xA9 Z\xC3\xBCrich\r\n"},
         "Caf\x82 Z\x81rich\r\n"},
        {"the mark alone", {"\xEF\xBB\xBF"}, ""},
        {"the mark read byte by byte", {"\xEF", "\xBB", "\xBF", "\xC3", "\xA4"}, "\x84"},
        {"a character split between reads", {"\xEF\xBB\xBF\xC2", "\xBD\n"}, "\xAB\n"},
        {"a look-alike takes the glyph's byte", {"\xEF\xBB\xBF\xCE\xB2\xC3\x9F"}, "\xE1\xE1"},
        {"no-break space", {"\xEF\xBB\xBF\xC2\xA0"}, "\xFF"},
        {"a control glyph is no control key",
         {"\xEF\xBB\xBF"
          "a\xE2\x98\xBA"
          "b"},
         "ab"},
        {"characters the code page lacks are left out",
         {"\xEF\xBB\xBF"
          "a\xE2\x82\xAC"
          "b\xF0\x9F\x98\x80"
          "c\xE4\xB8\xAD"
          "d\xC2\x80"},
         "abcd"},
        {"a second mark is left out",
         {"\xEF\xBB\xBF"
          "a\xEF\xBB\xBF"
          "b"},
         "ab"},
        {"control characters are their bytes",
         {"\xEF\xBB\xBF"
          "a\b\x1b\t\x7f\r\n"},
         "a\b\x1b\t\x7f\r\n"},
        {"a stray continuation byte is left out",
         {"\xEF\xBB\xBF"
          "a\x80"
          "b"},
         "ab"},
        {"a broken character gives back the byte that broke it",
         {"\xEF\xBB\xBF\xC3"
          "a"},
         "a"},
        {"an overlong form is none",
         {"\xEF\xBB\xBF\xC0\xAF"
          "a"},
         "a"},
        {"a surrogate is none",
         {"\xEF\xBB\xBF\xED\xA0\x80"
          "a"},
         "a"},
        {"a character cut off by the end is none",
         {"\xEF\xBB\xBF"
          "a\xE2\x82"},
         "a"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodedWhole(c.reads), c.bytes);
    }
}

TEST(PipedEncoding, AUtf16MarkMakesTheTextUtf16InItsByteOrder) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes, where a plain literal would end at the first one; it holds
    // for all the adjacent pieces of a literal. Little-endian E9 00 is the unit 0x00E9 and gives
    // 0x82. The bytes 3D D8 00 DE are the pair D83D DE00, one character the code page lacks. A
    // high surrogate followed by "a" loses only the surrogate.
    const std::vector<EncodingCase> cases{
        {"little-endian",
         {"\xFF\xFE"
          "C\0a\0f\0\xE9\0\r\0\n\0"s},
         "Caf\x82\r\n"},
        {"big-endian", {"\xFE\xFF\0C\0a\0f\0\xE9\0\r\0\n"s}, "Caf\x82\r\n"},
        {"a unit split between reads",
         {"\xFF\xFE"
          "a"s,
          "\0\xBD"s, "\0"s},
         "a\xAB"},
        {"the mark split between reads", {"\xFE"s, "\xFF\0"s, "b"s}, "b"},
        {"a character beyond the code page's range",
         {"\xFF\xFE\xAC\x20"
          "a\0"s},
         "a"},
        {"a surrogate pair is one character",
         {"\xFF\xFE\x3D\xD8\x00\xDE"
          "a\0"s},
         "a"},
        {"a high surrogate without its low one",
         {"\xFF\xFE\x3D\xD8"
          "a\0"s},
         "a"},
        {"a low surrogate alone",
         {"\xFF\xFE\x00\xDE"
          "a\0"s},
         "a"},
        {"an odd byte at the end is none",
         {"\xFF\xFE"
          "a\0b"s},
         "a"},
        {"NUL and the control range are their bytes",
         {"\xFE\xFF\0\0\0\b\0\x1b\0\x7f"s},
         "\0\b\x1b\x7f"s},
        {"a second mark is left out",
         {"\xFF\xFE\xFF\xFE"
          "a\0"s},
         "a"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodedWhole(c.reads), c.bytes);
    }
}

// However the reads cut the input (between any two bytes, or byte by byte),
// the bytes that come out are those of the input read at once.
TEST(PipedEncoding, TheReadsCutTheInputAnywhere) {
    using namespace std::string_literals;
    // The inputs put cuts in awkward places: inside characters of two, three and four bytes,
    // inside broken sequences, between the halves of a surrogate pair and inside a mark. In the
    // last one FF FF is no mark, and the FF FE after the first byte must not be taken for one.
    const std::vector<std::string> inputs{
        "\xEF\xBB\xBF"
        "Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80\xC3(\xE2\x82\r\n",
        "\xFF\xFE"
        "a\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0"s,
        "\xFE\xFF\0a\0\xE9\x20\xAC\0\n"s,
        "\xEF\xBBx\x82\r\n",
        "\xFF\xFF\xFE",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        // The expected text comes from the decoder itself, so this test proves only that the cuts
        // make no difference; the tables above fix the right bytes.
        const std::string whole = decodedWhole({input});
        // The cuts at 0 and at size() make one of the two reads empty, and an empty read must
        // neither end the search for the mark nor drop held bytes.
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            EXPECT_EQ(decodedWhole({input.substr(0, cut), input.substr(cut)}), whole)
                << "cut at " << cut;
        }
        std::vector<std::string> bytes;
        for (const char byte : input) bytes.emplace_back(1, byte);
        EXPECT_EQ(decodedWhole(bytes), whole) << "byte by byte";
    }
}

// A character taken whole is given at once, not held back for the next read.
TEST(PipedEncoding, WhatIsCompleteComesOutWithItsRead) {
    PipedEncoding encoding;
    // Two bytes of a possible mark are held back. BF completes the mark, which itself gives
    // nothing, so "a" comes out at once while C3 waits. A9 then completes U+00E9 as 0x82, and
    // finish() has nothing left to give.
    EXPECT_EQ(encoding.decode("\xEF\xBB"), "");
    EXPECT_EQ(encoding.decode("\xBF"
                              "a\xC3"),
              "a");
    EXPECT_EQ(encoding.decode("\xA9\n"), "\x82\n");
    EXPECT_EQ(encoding.finish(), "");
}

}  // namespace
}  // namespace tav
