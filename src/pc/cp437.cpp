#include "pc/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pc {
namespace {

// The glyph of each byte, sixteen to a row; the comment names the row's first byte.
constexpr std::array<char16_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00 blank, faces, suits, bullet
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08 inverse bullet, circles, signs, notes, sun
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10 pointers, arrows, pilcrow, section
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18 arrows, right angle, triangles
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20 ASCII
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x78 ... house
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80 accented letters
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98 ... currency signs, florin
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8 ... fractions, guillemets
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0 shades, box drawing
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8 ... blocks
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0 Greek and mathematics
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // 0xF8 ... square, 0xFF blank
};

struct EncodedGlyph {
    char bytes[4];
    uint8_t length;
};

constexpr EncodedGlyph Encode(char32_t c) {
    EncodedGlyph g{};
    if (c < 0x80) {
        g.bytes[0] = static_cast<char>(c);
        g.length = 1;
    } else if (c < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        g.length = 2;
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        g.length = 3;
    }
    return g;
}

constexpr std::array<EncodedGlyph, 256> EncodeAll() {
    std::array<EncodedGlyph, 256> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = Encode(kGlyphs[i]);
    return out;
}

// Pre-encoded so that rendering a cell is a copy.
constexpr std::array<EncodedGlyph, 256> kUtf8 = EncodeAll();

// Code points that are not in the table but look like one of its glyphs.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {0x00A0, 0xFF},  // no-break space: the byte the code page puts it at
    {0x03B2, 0xE1},  // Greek small beta, drawn as sharp s
    {0x03BC, 0xE6},  // Greek small mu, drawn as the micro sign
    {0x2126, 0xEA},  // ohm sign, drawn as capital omega
    {0x2211, 0xE4},  // n-ary summation, drawn as capital sigma
    {0x2205, 0xED},  // empty set, drawn as small phi
};

struct ReverseEntry {
    char32_t code_point;
    uint8_t byte;
};

// Sorted by code point; built once from the glyph table. 0x00 and 0xFF only show as blanks,
// so the space maps back to 0x20 alone.
constexpr size_t kReverseSize = 254 + std::size(kLookAlikes);

const std::array<ReverseEntry, kReverseSize>& ReverseTable() {
    static const auto table = [] {
        std::array<ReverseEntry, kReverseSize> t{};
        size_t n = 0;
        for (int b = 1; b < 0xFF; ++b) t[n++] = {kGlyphs[b], static_cast<uint8_t>(b)};
        for (const auto& [cp, b] : kLookAlikes) t[n++] = {cp, b};
        std::sort(t.begin(), t.end(),
                  [](const ReverseEntry& a, const ReverseEntry& b) { return a.code_point < b.code_point; });
        return t;
    }();
    return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

std::string_view Cp437ToUtf8(uint8_t byte) {
    const EncodedGlyph& g = kUtf8[byte];
    return std::string_view(g.bytes, g.length);
}

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
    const auto& t = ReverseTable();
    auto it = std::lower_bound(t.begin(), t.end(), code_point,
                               [](const ReverseEntry& e, char32_t c) { return e.code_point < c; });
    if (it == t.end() || it->code_point != code_point) return std::nullopt;
    return it->byte;
}

std::string Cp437TextToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += Cp437ToUtf8(static_cast<uint8_t>(c));
    return out;
}

Utf8Step DecodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return {Utf8Status::Incomplete, 0, 0};
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    if (b0 < 0x80) return {Utf8Status::Ok, 1, b0};
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return {Utf8Status::Invalid, 1, 0};
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<size_t>(i) >= bytes.size()) return {Utf8Status::Incomplete, 0, 0};
        const auto b = static_cast<uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80) return {Utf8Status::Invalid, 1, 0};
        cp = cp << 6 | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {Utf8Status::Invalid, 1, 0};
    return {Utf8Status::Ok, length, cp};
}

void AppendUtf8(std::string& out, char32_t c) {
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
}

}  // namespace pc
