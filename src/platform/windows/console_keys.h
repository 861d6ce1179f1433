// The console's key records as PC keys: what a key-down record gives DOS character input. Pure, and
// free of windows.h, so it is tested on any host: the record's fields come in as plain integers.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/pc_keyboard.h"

namespace platform::windows {

// The fields of a KEY_EVENT_RECORD the translation reads.
struct key_record {
    bool key_down = true;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;       // uChar.UnicodeChar; a surrogate half is no key
    std::uint32_t modifiers = 0;  // dwControlKeyState
};

// dwControlKeyState's bits.
namespace control_state {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
}  // namespace control_state

// The PC key a record stands for; nothing for a key-up, a modifier alone, or a key the PC has no
// code for.
std::optional<host::pc_key> pc_key_of(const key_record& record);

}  // namespace platform::windows
