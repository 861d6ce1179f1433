// Code page 437, the PC character set, as Unicode: one entry per code, laid out like a code chart.
// 1..31 and 127 are their graphic glyphs; 0 and 255 show as blanks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::host {

// clang-format off
inline constexpr std::array<char32_t, 256> cp437_unicode = {
//  _0      _1      _2      _3      _4      _5      _6      _7      _8      _9      _A      _B      _C      _D      _E      _F
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 0_
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 1_
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 2_
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 3_
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 4_
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 5_
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 6_
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, // 7_
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 8_
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 9_
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A_
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B_
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C_
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D_
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E_
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020, // F_
};
// clang-format on

// The UTF-8 form of one code point, at most four bytes.
struct utf8_char {
    std::array<char, 4> bytes{};
    std::size_t size = 0;
};

constexpr utf8_char encode_utf8(char32_t c) {
    utf8_char out;
    if (c < 0x80) {
        out.bytes[0] = static_cast<char>(c);
        out.size = 1;
    } else if (c < 0x800) {
        out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        out.size = 2;
    } else if (c < 0x10000) {
        out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        out.size = 3;
    } else {
        out.bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        out.bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out.bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        out.size = 4;
    }
    return out;
}

// Stand-ins for a locale that is not UTF-8. Every code has a printable ASCII stand-in; the box-drawing
// codes B3h..DAh also name the VT100 line-drawing glyph (terminfo "acsc" key) that shows them, with
// the double lines taken as their single-line equivalents: j k l m are the corners ┘ ┐ ┌ └, t u v w
// the tees ├ ┤ ┴ ┬, n the cross, q the horizontal and x the vertical line. 0: no line-drawing glyph.
// clang-format off
inline constexpr std::array<char, 256> cp437_ascii = {
//  _0   _1   _2   _3   _4   _5   _6   _7   _8   _9   _A   _B   _C   _D   _E   _F
    ' ', 'o', 'O', '*', '*', '*', '*', '*', '#', 'o', '#', 'm', 'f', 'd', 'd', '*', // 0_
    '>', '<', '|', '!', 'P', 'S', '_', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v', // 1_
    ' ', '!', '"', '#', '$', '%', '&', '\'','(', ')', '*', '+', ',', '-', '.', '/', // 2_
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?', // 3_
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', // 4_
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\',']', '^', '_', // 5_
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', // 6_
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^', // 7_
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A', // 8_
    'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f', // 9_
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', '?', '?', '!', '<', '>', // A_
    '#', '#', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+', // B_
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '=', '+', '+', // C_
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#', // D_
    'a', 'B', 'G', 'p', 'E', 's', 'u', 't', 'F', 'O', 'O', 'd', '8', 'f', 'e', 'n', // E_
    '=', '+', '>', '<', '|', '|', '/', '~', 'o', '.', '.', 'v', 'n', '2', '#', ' ', // F_
};

inline constexpr std::array<char, 256> cp437_acs = {
//  _0   _1   _2   _3   _4   _5   _6   _7   _8   _9   _A   _B   _C   _D   _E   _F
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 1_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 2_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 3_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 4_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 5_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 6_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 7_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 8_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 9_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // A_
    0,   0,   0,   'x', 'u', 'u', 'u', 'k', 'k', 'u', 'x', 'k', 'j', 'j', 'j', 'k', // B_
    'm', 'v', 'w', 't', 'q', 'n', 't', 't', 'm', 'l', 'v', 'w', 't', 'q', 'n', 'v', // C_
    'v', 'w', 'w', 'm', 'm', 'l', 'l', 'n', 'n', 'j', 'l', 0,   0,   0,   0,   0,   // D_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // E_
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // F_
};
// clang-format on

namespace detail {
constexpr bool stand_ins_are_printable() {
    for (std::size_t code = 0; code < 256; ++code) {
        const char ascii = cp437_ascii[code];
        if (ascii < 0x20 || ascii > 0x7E) return false;
        if (code >= 0x20 && code <= 0x7E && ascii != static_cast<char>(code)) return false;
        const bool box = code >= 0xB3 && code <= 0xDA;
        if (box != (cp437_acs[code] != 0)) return false;
    }
    return true;
}
constexpr bool glyphs_are_graphic() {
    for (const char32_t c : cp437_unicode)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return true;
}
}  // namespace detail
static_assert(detail::stand_ins_are_printable(), "an ASCII stand-in is not printable ASCII");
static_assert(detail::glyphs_are_graphic(), "a glyph is a control character");

// The code page 437 code of a Unicode character typed at the keyboard, or -1 when it has none.
// ASCII maps to itself; the glyphs of the control codes are not taken as typed characters.
constexpr int cp437_from_unicode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    for (int code = 0x80; code <= 0xFE; ++code)
        if (cp437_unicode[static_cast<std::size_t>(code)] == c) return code;
    return -1;
}

}  // namespace platform::host
