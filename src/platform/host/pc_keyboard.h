// The PC keyboard as DOS hands it out: an ordinary character code, or an extended key given as 0
// and then its scan code. One home for the codes every back-end turns its input into.
#pragma once

#include <cstdint>

namespace platform::host {

struct pc_key {
    bool extended = false;
    std::uint8_t code = 0;
    friend bool operator==(const pc_key&, const pc_key&) = default;
};

// The character code of the Escape key.
inline constexpr std::uint8_t escape_code = 27;

// PC scan codes of the extended keys.
namespace scan {
// Ctrl-@ (Ctrl-2) gives a zero character code, which DOS can only deliver as an extended key: 0, then 3.
inline constexpr std::uint8_t ctrl_2 = 3;
inline constexpr std::uint8_t f1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t alt_backspace = 14;
inline constexpr std::uint8_t alt_enter = 28;
inline constexpr std::uint8_t alt_tab = 165;
}  // namespace scan

}  // namespace platform::host
