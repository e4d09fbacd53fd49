/*
 * Checks the code page 437 conversions in both directions and the UTF-8 decoder and encoder that
 * go with them. Whole-range loops look for slips in single bytes, the host's iconv serves as an
 * independent reference, and small tables pin the special cases. Byte to UTF-8 to code point to
 * byte is one path, so the first test ties the tables and the decoder together. The tests share no
 * data; the one process-wide setting they change is the LC_CTYPE locale.
 */
#include "pc/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace pc {
namespace {

// Byte 0x82, for example, becomes the two bytes C3 A9, decodes with length 2 to U+00E9 and maps
// back to 0x82.
TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    for (int b = 0; b < 256; ++b) {
        const std::string_view utf8 = Cp437ToUtf8(static_cast<uint8_t>(b));
        const Utf8Step step = DecodeUtf8(utf8);
        ASSERT_EQ(step.status, Utf8Status::Ok) << "byte " << b;
        // The decoded length must cover the whole string, which proves that a byte yields exactly
        // one character.
        EXPECT_EQ(static_cast<size_t>(step.length), utf8.size()) << "byte " << b;
        EXPECT_EQ(step.code_point, Cp437ToUnicode(static_cast<uint8_t>(b))) << "byte " << b;
        // 0x00 and 0xFF only show as blanks; the blank maps back to the space.
        const uint8_t expected = (b == 0x00 || b == 0xFF) ? 0x20 : static_cast<uint8_t>(b);
        EXPECT_EQ(UnicodeToCp437(step.code_point), expected) << "byte " << b;
    }
}

// The host's converter knows the code page outside the control range, where it returns
// control codes instead of the screen's glyphs.
TEST(Cp437, AgreesWithTheHostConverterOutsideTheControlRange) {
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    // iconv_open reports failure with (iconv_t)-1, not null.
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter on this host";
    // 0xFF is left out because the converter returns a no-break space there, while our table shows
    // a blank; 0x7F is DEL to the converter but a glyph here.
    for (int b = 0x20; b < 0xFF; ++b) {
        if (b == 0x7F) continue;
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &in_left, &outp, &out_left), static_cast<size_t>(-1)) << "byte " << b;
        // iconv lowers out_left as it writes, so the difference is the output length: 8 - 6 = 2
        // bytes for 0x82.
        EXPECT_EQ(std::string(out, sizeof out - out_left), std::string(Cp437ToUtf8(static_cast<uint8_t>(b))))
            << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Cp437, ControlRangeShowsGlyphs) {
    struct Case {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '},       // blank
        {0x01, U'\u263A'},  // white face
        {0x07, U'\u2022'},  // bullet
        {0x0D, U'\u266A'},  // note, not a carriage return
        {0x1B, U'\u2190'},  // left arrow, not ESC
        {0x1F, U'\u25BC'},  // down triangle
        {0x7F, U'\u2302'},  // house
        {0xFF, U' '},       // blank
    };
    for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryGlyphTakesOneTerminalCell) {
    // wcwidth depends on LC_CTYPE and cannot measure these glyphs in the plain "C" locale.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)))), 1) << "byte " << b;
    std::setlocale(LC_CTYPE, "C");
}

// This is wider than the inverse of the glyph table: U+00A0 finds 0xFF although 0xFF itself shows
// as a space. A character with no match gives nullopt, not a substitute.
TEST(Cp437, ReverseMapping) {
    struct Case {
        char32_t code_point;
        std::optional<uint8_t> byte;
    } cases[] = {
        {U'A', 0x41},
        {U'\u00E9', 0x82},  // é
        {U'\u2554', 0xC9},  // double frame corner
        {U'\u00A0', 0xFF},  // no-break space
        {U'\u03B2', 0xE1},  // beta is drawn as sharp s
        {U'\u20AC', std::nullopt},  // euro: not in the code page
        {U'\u4E00', std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(UnicodeToCp437(c.code_point), c.byte) << std::hex << static_cast<uint32_t>(c.code_point);
}

TEST(Cp437, TextConversion) {
    // The space before the a also ends the hex escape; without it \xBBa would be read as one
    // number.
    EXPECT_EQ(Cp437TextToUtf8("\xC9\xCD\xBB a\x82"), "\u2554\u2550\u2557 a\u00E9");
}

// Incomplete has length 0, so the bytes can be kept until more arrive. Invalid has length 1, so
// decoding can resume at the next byte: after C3 41 the 41 is still there to be read as A.
TEST(Utf8, Decoding) {
    struct Case {
        std::string bytes;
        Utf8Status status;
        int length;
        char32_t code_point;
    } cases[] = {
        {"a", Utf8Status::Ok, 1, U'a'},
        {"\xC3\xA9x", Utf8Status::Ok, 2, U'\u00E9'},
        {"\xE2\x95\x94", Utf8Status::Ok, 3, U'\u2554'},
        {"\xF0\x9F\x98\x80", Utf8Status::Ok, 4, U'\U0001F600'},
        {"\xC3", Utf8Status::Incomplete, 0, 0},          // rest still to come
        {"\xE2\x95", Utf8Status::Incomplete, 0, 0},
        {"\x80", Utf8Status::Invalid, 1, 0},              // stray continuation byte
        {"\xC3\x41", Utf8Status::Invalid, 1, 0},          // continuation missing
        {"\xC0\x80", Utf8Status::Invalid, 1, 0},          // overlong NUL
        {"\xED\xA0\x80", Utf8Status::Invalid, 1, 0},      // surrogate
        {"\xF4\x90\x80\x80", Utf8Status::Invalid, 1, 0},  // past U+10FFFF
        {"\xFF", Utf8Status::Invalid, 1, 0},
    };
    for (const Case& c : cases) {
        const Utf8Step s = DecodeUtf8(c.bytes);
        EXPECT_EQ(s.status, c.status) << c.bytes;
        EXPECT_EQ(s.length, c.length) << c.bytes;
        if (c.status == Utf8Status::Ok) {
            EXPECT_EQ(s.code_point, c.code_point) << c.bytes;
        }
    }
}

TEST(Utf8, EncodingRoundTrip) {
    // U+07FF is the last two-byte code point and U+0800 the first of three bytes; the others cover
    // one to four bytes.
    for (char32_t cp : {U'a', U'\u00E9', U'\u2554', U'\U0001F600', U'\u07FF', U'\u0800', U'\uFFFD'}) {
        std::string s;
        AppendUtf8(s, cp);
        const Utf8Step step = DecodeUtf8(s);
        EXPECT_EQ(step.status, Utf8Status::Ok);
        EXPECT_EQ(static_cast<size_t>(step.length), s.size());
        EXPECT_EQ(step.code_point, cp);
    }
}

}  // namespace
}  // namespace pc
