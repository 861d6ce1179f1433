// The PC's codes for the cursor, editing and function keys with Shift, Ctrl or Alt held, as the
// enhanced keyboard's BIOS gives them: one row per key, its plain scan code and the extended codes
// with each modifier; and the codes of Alt with the keys of the main block. Every back-end that reads
// modifiers from its own input (terminal sequences, a console's key records, the page's key events)
// turns them into PC keys through these tables, so they agree key for key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/pc_keyboard.h"

namespace platform::host {

struct modified_codes {
    std::uint8_t plain, shift, ctrl, alt;
};

// A cursor or editing key with Shift is the key itself, as on the PC.
// clang-format off
inline constexpr modified_codes modified_keys[] = {
    // plain shift ctrl  alt
    {  71,   71,  119,  151},  // Home
    {  72,   72,  141,  152},  // Up
    {  73,   73,  132,  153},  // PgUp
    {  75,   75,  115,  155},  // Left
    {  77,   77,  116,  157},  // Right
    {  79,   79,  117,  159},  // End
    {  80,   80,  145,  160},  // Down
    {  81,   81,  118,  161},  // PgDn
    {  82,   82,  146,  162},  // Ins
    {  83,   83,  147,  163},  // Del
    {  59,   84,   94,  104},  // F1
    {  60,   85,   95,  105},  // F2
    {  61,   86,   96,  106},  // F3
    {  62,   87,   97,  107},  // F4
    {  63,   88,   98,  108},  // F5
    {  64,   89,   99,  109},  // F6
    {  65,   90,  100,  110},  // F7
    {  66,   91,  101,  111},  // F8
    {  67,   92,  102,  112},  // F9
    {  68,   93,  103,  113},  // F10
    { 133,  135,  137,  139},  // F11
    { 134,  136,  138,  140},  // F12
};
// clang-format on

// Alt with a key of the main block, by the key's place on the PC keyboard, shifted or not (Alt+H
// and Alt+Shift+H are the same key): the letters and the digit row give their extended codes, the
// punctuation keys the codes of the enhanced keyboard. The places are those of a US layout.
struct alt_row {
    std::string_view keys, shifted;  // of one length
    std::uint8_t first_code;
};
// clang-format off
inline constexpr alt_row alt_rows[] = {
    {"qwertyuiop",   "QWERTYUIOP",   16},
    {"asdfghjkl",    "ASDFGHJKL",    30},
    {"zxcvbnm",      "ZXCVBNM",      44},
    {"1234567890-=", "!@#$%^&*()_+", 120},
    {"[]",           "{}",           26},
    {";'`",          ":\"~",         39},
    {"\\",           "|",            43},
    {",./",          "<>?",          51},
};
// clang-format on
static_assert(
    [] {
        for (const alt_row& r : alt_rows)
            if (r.keys.size() != r.shifted.size()) return false;
        return true;
    }(),
    "each key of a row has its shifted character");

// The extended code of Alt with the key that types `c`, or 0 where no key of the main block types it.
// A loop of its own: the module has no memchr for string_view::find.
constexpr std::uint8_t alt_code(unsigned char c) {
    for (const alt_row& r : alt_rows)
        for (std::size_t place = 0; place < r.keys.size(); ++place)
            if (static_cast<unsigned char>(r.keys[place]) == c || static_cast<unsigned char>(r.shifted[place]) == c)
                return static_cast<std::uint8_t>(r.first_code + place);
    return 0;
}

// The row of an extended key, or null for a key the table does not hold.
constexpr const modified_codes* modified_forms(pc_key plain) {
    if (!plain.extended) return nullptr;
    for (const modified_codes& k : modified_keys)
        if (k.plain == plain.code) return &k;
    return nullptr;
}

// The key with what is held. With several held, Alt counts before Ctrl and Ctrl before Shift, as the
// BIOS reads them. False (and `out` untouched) for a modified key the PC does not have.
constexpr bool with_held(pc_key plain, bool shift, bool ctrl, bool alt, pc_key& out) {
    if (!shift && !ctrl && !alt) {
        out = plain;
        return true;
    }
    const modified_codes* forms = modified_forms(plain);
    if (forms == nullptr) return false;
    out = pc_key{true, alt ? forms->alt : ctrl ? forms->ctrl : forms->shift};
    return true;
}

}  // namespace platform::host
