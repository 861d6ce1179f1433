// Which PC key a complete sequence from the terminal names: the CSI and SS3 forms of the cursor,
// editing and function keys with the modifiers xterm and rxvt encode, and Alt with a key of the main
// block. The tables are constant data; where a sequence ends is the decoder's business, not this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host/pc_keyboard.h"

namespace platform::terminal::key_sequences {

using host::pc_key;

// The modifiers held with a key, as xterm counts them: its parameter is one more than their sum.
namespace held {
inline constexpr int shift = 1;
inline constexpr int alt = 2;
inline constexpr int ctrl = 4;
inline constexpr int meta = 8;
inline constexpr int any = shift | alt | ctrl | meta;
}  // namespace held

// A key as the terminal names it: the plain key and the modifiers held with it.
struct named_key {
    pc_key key;
    int modifiers = 0;
};

// The numeric parameters of a CSI: digits and ';' only, each saturating; anything else (':' sub-
// parameters, a private marker) leaves `plain` false. Only the first few are kept.
struct parameters {
    static constexpr std::size_t kept = 4;
    int value[kept] = {};
    std::size_t count = 0;  // how many there are (an empty string has none)
    bool plain = true;

    int operator[](std::size_t i) const { return i < kept && i < count ? value[i] : 0; }
};
parameters parse_parameters(std::string_view text);

// A complete CSI without private marker or intermediates (final byte `final`), as a key if it is one.
std::optional<named_key> csi_key(const parameters& p, unsigned char final);

// A complete SS3 (ESC O, the parameters, the shifted byte `final`), as a key if it is one.
std::optional<named_key> ss3_key(const parameters& p, unsigned char final);

// Alt with the character c (ESC c), as a key if the PC has one.
std::optional<pc_key> alt_key(unsigned char c);

// A named key as the PC gives it, through the modified keys' table; nothing where the PC has no such key.
std::optional<pc_key> with_modifiers(pc_key plain, int modifiers);

// Whether Alt held with this key, sent as an ESC before its sequence, makes a PC key.
bool takes_modifiers(pc_key plain);

}  // namespace platform::terminal::key_sequences
