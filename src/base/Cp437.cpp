#include "base/Cp437.h"

#include <array>
#include <utility>

namespace tav {

namespace {

// The glyph of every byte of the PC code page, the control range included.
constexpr std::array<char32_t, 256> kGlyphs{
    U'\u0020',  // 0x00 NUL, shown blank
    U'\u263A',  // 0x01 white smiling face
    U'\u263B',  // 0x02 black smiling face
    U'\u2665',  // 0x03 black heart suit
    U'\u2666',  // 0x04 black diamond suit
    U'\u2663',  // 0x05 black club suit
    U'\u2660',  // 0x06 black spade suit
    U'\u2022',  // 0x07 bullet
    U'\u25D8',  // 0x08 inverse bullet
    U'\u25CB',  // 0x09 white circle
    U'\u25D9',  // 0x0A inverse white circle
    U'\u2642',  // 0x0B male sign
    U'\u2640',  // 0x0C female sign
    U'\u266A',  // 0x0D eighth note
    U'\u266B',  // 0x0E beamed eighth notes
    U'\u263C',  // 0x0F white sun with rays
    U'\u25BA',  // 0x10 black right-pointing pointer
    U'\u25C4',  // 0x11 black left-pointing pointer
    U'\u2195',  // 0x12 up down arrow
    U'\u203C',  // 0x13 double exclamation mark
    U'\u00B6',  // 0x14 pilcrow sign
    U'\u00A7',  // 0x15 section sign
    U'\u25AC',  // 0x16 black rectangle
    U'\u21A8',  // 0x17 up down arrow with base
    U'\u2191',  // 0x18 upwards arrow
    U'\u2193',  // 0x19 downwards arrow
    U'\u2192',  // 0x1A rightwards arrow
    U'\u2190',  // 0x1B leftwards arrow
    U'\u221F',  // 0x1C right angle
    U'\u2194',  // 0x1D left right arrow
    U'\u25B2',  // 0x1E black up-pointing triangle
    U'\u25BC',  // 0x1F black down-pointing triangle
    U'\u0020',  // 0x20 space
    U'\u0021',  // 0x21 exclamation mark
    U'\u0022',  // 0x22 quotation mark
    U'\u0023',  // 0x23 number sign
    U'\u0024',  // 0x24 dollar sign
    U'\u0025',  // 0x25 percent sign
    U'\u0026',  // 0x26 ampersand
    U'\u0027',  // 0x27 apostrophe
    U'\u0028',  // 0x28 left parenthesis
    U'\u0029',  // 0x29 right parenthesis
    U'\u002A',  // 0x2A asterisk
    U'\u002B',  // 0x2B plus sign
    U'\u002C',  // 0x2C comma
    U'\u002D',  // 0x2D hyphen-minus
    U'\u002E',  // 0x2E full stop
    U'\u002F',  // 0x2F solidus
    U'\u0030',  // 0x30 digit zero
    U'\u0031',  // 0x31 digit one
    U'\u0032',  // 0x32 digit two
    U'\u0033',  // 0x33 digit three
    U'\u0034',  // 0x34 digit four
    U'\u0035',  // 0x35 digit five
    U'\u0036',  // 0x36 digit six
    U'\u0037',  // 0x37 digit seven
    U'\u0038',  // 0x38 digit eight
    U'\u0039',  // 0x39 digit nine
    U'\u003A',  // 0x3A colon
    U'\u003B',  // 0x3B semicolon
    U'\u003C',  // 0x3C less-than sign
    U'\u003D',  // 0x3D equals sign
    U'\u003E',  // 0x3E greater-than sign
    U'\u003F',  // 0x3F question mark
    U'\u0040',  // 0x40 commercial at
    U'\u0041',  // 0x41 latin capital letter a
    U'\u0042',  // 0x42 latin capital letter b
    U'\u0043',  // 0x43 latin capital letter c
    U'\u0044',  // 0x44 latin capital letter d
    U'\u0045',  // 0x45 latin capital letter e
    U'\u0046',  // 0x46 latin capital letter f
    U'\u0047',  // 0x47 latin capital letter g
    U'\u0048',  // 0x48 latin capital letter h
    U'\u0049',  // 0x49 latin capital letter i
    U'\u004A',  // 0x4A latin capital letter j
    U'\u004B',  // 0x4B latin capital letter k
    U'\u004C',  // 0x4C latin capital letter l
    U'\u004D',  // 0x4D latin capital letter m
    U'\u004E',  // 0x4E latin capital letter n
    U'\u004F',  // 0x4F latin capital letter o
    U'\u0050',  // 0x50 latin capital letter p
    U'\u0051',  // 0x51 latin capital letter q
    U'\u0052',  // 0x52 latin capital letter r
    U'\u0053',  // 0x53 latin capital letter s
    U'\u0054',  // 0x54 latin capital letter t
    U'\u0055',  // 0x55 latin capital letter u
    U'\u0056',  // 0x56 latin capital letter v
    U'\u0057',  // 0x57 latin capital letter w
    U'\u0058',  // 0x58 latin capital letter x
    U'\u0059',  // 0x59 latin capital letter y
    U'\u005A',  // 0x5A latin capital letter z
    U'\u005B',  // 0x5B left square bracket
    U'\u005C',  // 0x5C reverse solidus
    U'\u005D',  // 0x5D right square bracket
    U'\u005E',  // 0x5E circumflex accent
    U'\u005F',  // 0x5F low line
    U'\u0060',  // 0x60 grave accent
    U'\u0061',  // 0x61 latin small letter a
    U'\u0062',  // 0x62 latin small letter b
    U'\u0063',  // 0x63 latin small letter c
    U'\u0064',  // 0x64 latin small letter d
    U'\u0065',  // 0x65 latin small letter e
    U'\u0066',  // 0x66 latin small letter f
    U'\u0067',  // 0x67 latin small letter g
    U'\u0068',  // 0x68 latin small letter h
    U'\u0069',  // 0x69 latin small letter i
    U'\u006A',  // 0x6A latin small letter j
    U'\u006B',  // 0x6B latin small letter k
    U'\u006C',  // 0x6C latin small letter l
    U'\u006D',  // 0x6D latin small letter m
    U'\u006E',  // 0x6E latin small letter n
    U'\u006F',  // 0x6F latin small letter o
    U'\u0070',  // 0x70 latin small letter p
    U'\u0071',  // 0x71 latin small letter q
    U'\u0072',  // 0x72 latin small letter r
    U'\u0073',  // 0x73 latin small letter s
    U'\u0074',  // 0x74 latin small letter t
    U'\u0075',  // 0x75 latin small letter u
    U'\u0076',  // 0x76 latin small letter v
    U'\u0077',  // 0x77 latin small letter w
    U'\u0078',  // 0x78 latin small letter x
    U'\u0079',  // 0x79 latin small letter y
    U'\u007A',  // 0x7A latin small letter z
    U'\u007B',  // 0x7B left curly bracket
    U'\u007C',  // 0x7C vertical line
    U'\u007D',  // 0x7D right curly bracket
    U'\u007E',  // 0x7E tilde
    U'\u2302',  // 0x7F house
    U'\u00C7',  // 0x80 latin capital letter c with cedilla
    U'\u00FC',  // 0x81 latin small letter u with diaeresis
    U'\u00E9',  // 0x82 latin small letter e with acute
    U'\u00E2',  // 0x83 latin small letter a with circumflex
    U'\u00E4',  // 0x84 latin small letter a with diaeresis
    U'\u00E0',  // 0x85 latin small letter a with grave
    U'\u00E5',  // 0x86 latin small letter a with ring above
    U'\u00E7',  // 0x87 latin small letter c with cedilla
    U'\u00EA',  // 0x88 latin small letter e with circumflex
    U'\u00EB',  // 0x89 latin small letter e with diaeresis
    U'\u00E8',  // 0x8A latin small letter e with grave
    U'\u00EF',  // 0x8B latin small letter i with diaeresis
    U'\u00EE',  // 0x8C latin small letter i with circumflex
    U'\u00EC',  // 0x8D latin small letter i with grave
    U'\u00C4',  // 0x8E latin capital letter a with diaeresis
    U'\u00C5',  // 0x8F latin capital letter a with ring above
    U'\u00C9',  // 0x90 latin capital letter e with acute
    U'\u00E6',  // 0x91 latin small letter ae
    U'\u00C6',  // 0x92 latin capital letter ae
    U'\u00F4',  // 0x93 latin small letter o with circumflex
    U'\u00F6',  // 0x94 latin small letter o with diaeresis
    U'\u00F2',  // 0x95 latin small letter o with grave
    U'\u00FB',  // 0x96 latin small letter u with circumflex
    U'\u00F9',  // 0x97 latin small letter u with grave
    U'\u00FF',  // 0x98 latin small letter y with diaeresis
    U'\u00D6',  // 0x99 latin capital letter o with diaeresis
    U'\u00DC',  // 0x9A latin capital letter u with diaeresis
    U'\u00A2',  // 0x9B cent sign
    U'\u00A3',  // 0x9C pound sign
    U'\u00A5',  // 0x9D yen sign
    U'\u20A7',  // 0x9E peseta sign
    U'\u0192',  // 0x9F latin small letter f with hook
    U'\u00E1',  // 0xA0 latin small letter a with acute
    U'\u00ED',  // 0xA1 latin small letter i with acute
    U'\u00F3',  // 0xA2 latin small letter o with acute
    U'\u00FA',  // 0xA3 latin small letter u with acute
    U'\u00F1',  // 0xA4 latin small letter n with tilde
    U'\u00D1',  // 0xA5 latin capital letter n with tilde
    U'\u00AA',  // 0xA6 feminine ordinal indicator
    U'\u00BA',  // 0xA7 masculine ordinal indicator
    U'\u00BF',  // 0xA8 inverted question mark
    U'\u2310',  // 0xA9 reversed not sign
    U'\u00AC',  // 0xAA not sign
    U'\u00BD',  // 0xAB vulgar fraction one half
    U'\u00BC',  // 0xAC vulgar fraction one quarter
    U'\u00A1',  // 0xAD inverted exclamation mark
    U'\u00AB',  // 0xAE left-pointing double angle quotation mark
    U'\u00BB',  // 0xAF right-pointing double angle quotation mark
    U'\u2591',  // 0xB0 light shade
    U'\u2592',  // 0xB1 medium shade
    U'\u2593',  // 0xB2 dark shade
    U'\u2502',  // 0xB3 box drawings light vertical
    U'\u2524',  // 0xB4 box drawings light vertical and left
    U'\u2561',  // 0xB5 box drawings vertical single and left double
    U'\u2562',  // 0xB6 box drawings vertical double and left single
    U'\u2556',  // 0xB7 box drawings down double and left single
    U'\u2555',  // 0xB8 box drawings down single and left double
    U'\u2563',  // 0xB9 box drawings double vertical and left
    U'\u2551',  // 0xBA box drawings double vertical
    U'\u2557',  // 0xBB box drawings double down and left
    U'\u255D',  // 0xBC box drawings double up and left
    U'\u255C',  // 0xBD box drawings up double and left single
    U'\u255B',  // 0xBE box drawings up single and left double
    U'\u2510',  // 0xBF box drawings light down and left
    U'\u2514',  // 0xC0 box drawings light up and right
    U'\u2534',  // 0xC1 box drawings light up and horizontal
    U'\u252C',  // 0xC2 box drawings light down and horizontal
    U'\u251C',  // 0xC3 box drawings light vertical and right
    U'\u2500',  // 0xC4 box drawings light horizontal
    U'\u253C',  // 0xC5 box drawings light vertical and horizontal
    U'\u255E',  // 0xC6 box drawings vertical single and right double
    U'\u255F',  // 0xC7 box drawings vertical double and right single
    U'\u255A',  // 0xC8 box drawings double up and right
    U'\u2554',  // 0xC9 box drawings double down and right
    U'\u2569',  // 0xCA box drawings double up and horizontal
    U'\u2566',  // 0xCB box drawings double down and horizontal
    U'\u2560',  // 0xCC box drawings double vertical and right
    U'\u2550',  // 0xCD box drawings double horizontal
    U'\u256C',  // 0xCE box drawings double vertical and horizontal
    U'\u2567',  // 0xCF box drawings up single and horizontal double
    U'\u2568',  // 0xD0 box drawings up double and horizontal single
    U'\u2564',  // 0xD1 box drawings down single and horizontal double
    U'\u2565',  // 0xD2 box drawings down double and horizontal single
    U'\u2559',  // 0xD3 box drawings up double and right single
    U'\u2558',  // 0xD4 box drawings up single and right double
    U'\u2552',  // 0xD5 box drawings down single and right double
    U'\u2553',  // 0xD6 box drawings down double and right single
    U'\u256B',  // 0xD7 box drawings vertical double and horizontal single
    U'\u256A',  // 0xD8 box drawings vertical single and horizontal double
    U'\u2518',  // 0xD9 box drawings light up and left
    U'\u250C',  // 0xDA box drawings light down and right
    U'\u2588',  // 0xDB full block
    U'\u2584',  // 0xDC lower half block
    U'\u258C',  // 0xDD left half block
    U'\u2590',  // 0xDE right half block
    U'\u2580',  // 0xDF upper half block
    U'\u03B1',  // 0xE0 greek small letter alpha
    U'\u00DF',  // 0xE1 latin small letter sharp s
    U'\u0393',  // 0xE2 greek capital letter gamma
    U'\u03C0',  // 0xE3 greek small letter pi
    U'\u03A3',  // 0xE4 greek capital letter sigma
    U'\u03C3',  // 0xE5 greek small letter sigma
    U'\u00B5',  // 0xE6 micro sign
    U'\u03C4',  // 0xE7 greek small letter tau
    U'\u03A6',  // 0xE8 greek capital letter phi
    U'\u0398',  // 0xE9 greek capital letter theta
    U'\u03A9',  // 0xEA greek capital letter omega
    U'\u03B4',  // 0xEB greek small letter delta
    U'\u221E',  // 0xEC infinity
    U'\u03C6',  // 0xED greek small letter phi
    U'\u03B5',  // 0xEE greek small letter epsilon
    U'\u2229',  // 0xEF intersection
    U'\u2261',  // 0xF0 identical to
    U'\u00B1',  // 0xF1 plus-minus sign
    U'\u2265',  // 0xF2 greater-than or equal to
    U'\u2264',  // 0xF3 less-than or equal to
    U'\u2320',  // 0xF4 top half integral
    U'\u2321',  // 0xF5 bottom half integral
    U'\u00F7',  // 0xF6 division sign
    U'\u2248',  // 0xF7 almost equal to
    U'\u00B0',  // 0xF8 degree sign
    U'\u2219',  // 0xF9 bullet operator
    U'\u00B7',  // 0xFA middle dot
    U'\u221A',  // 0xFB square root
    U'\u207F',  // 0xFC superscript latin small letter n
    U'\u00B2',  // 0xFD superscript two
    U'\u25A0',  // 0xFE black square
    U'\u00A0',  // 0xFF NO-BREAK SPACE, shown blank
};

// Characters a keyboard or a paste may send for a code-page glyph that has a
// look-alike elsewhere in Unicode.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 5> kAliases{{
    {U'\u03B2', 0xE1},  // greek small letter beta, for sharp s
    {U'\u03BC', 0xE6},  // greek small letter mu, for micro sign
    {U'\u2211', 0xE4},  // n-ary summation, for capital sigma
    {U'\u2126', 0xEA},  // ohm sign, for capital omega
    {U'\u2205', 0xED},  // empty set, for small phi
}};

}  // namespace

char32_t cp437Glyph(std::uint8_t byte) {
    return kGlyphs[byte];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<std::uint8_t>(code);
    // Only the printable upper half: a pasted control glyph must not act as a Ctrl key.
    for (int byte = 0x7F; byte <= 0xFF; ++byte) {
        if (kGlyphs[static_cast<std::size_t>(byte)] == code) return static_cast<std::uint8_t>(byte);
    }
    for (const auto& [alias, byte] : kAliases) {
        if (alias == code) return byte;
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendGlyph(std::string& out, std::uint8_t byte) {
    if (byte == 0x00 || byte == 0xFF) {
        out += ' ';
        return;
    }
    appendUtf8(out, kGlyphs[byte]);
}

}  // namespace tav
