// The PC's codes for the cursor, editing and function keys with Shift, Ctrl or Alt held, as the
// enhanced keyboard's BIOS gives them: one row per key, its plain scan code and the extended codes
// with each modifier. Every back-end that reads modifiers from its own input (terminal sequences, a
// console's key records) turns them into PC keys through this table, so they agree key for key.
#pragma once

#include <cstdint>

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
