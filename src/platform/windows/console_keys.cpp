// Named keys are taken from the virtual-key code, not the record's scan code: a program that writes
// records into the console (a test driver, a remote session) sets the scan code as it likes.
#include "platform/windows/console_keys.h"

#include "platform/host/cp437.h"
#include "platform/host/pc_key_codes.h"

namespace platform::windows {

namespace {

using host::pc_key;
namespace scan = host::scan;

constexpr pc_key extended(std::uint8_t code) { return pc_key{true, code}; }
constexpr pc_key ordinary(std::uint8_t code) { return pc_key{false, code}; }

// Virtual-key codes.
namespace vk {
constexpr std::uint16_t backspace = 0x08, tab = 0x09, enter = 0x0D, shift = 0x10, control = 0x11, menu = 0x12,
                        pause = 0x13, caps_lock = 0x14, escape = 0x1B, space = 0x20, page_up = 0x21, page_down = 0x22,
                        end = 0x23, home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28, insert = 0x2D,
                        del = 0x2E, digit_0 = 0x30, digit_9 = 0x39, letter_a = 0x41, letter_z = 0x5A,
                        left_windows = 0x5B, right_windows = 0x5C, f1 = 0x70, f10 = 0x79, f11 = 0x7A, f12 = 0x7B,
                        num_lock = 0x90, scroll_lock = 0x91, left_shift = 0xA0, right_menu = 0xA5;
}  // namespace vk

bool modifier_alone(std::uint16_t key) {
    return key == vk::shift || key == vk::control || key == vk::menu || key == vk::caps_lock || key == vk::num_lock ||
           key == vk::scroll_lock || key == vk::left_windows || key == vk::right_windows ||
           (key >= vk::left_shift && key <= vk::right_menu);
}

// The cursor, editing and function keys: their plain PC scan code; 0 for any other key.
std::uint8_t named_key_scan(std::uint16_t key) {
    switch (key) {
        case vk::home: return scan::home;
        case vk::up: return scan::up;
        case vk::page_up: return scan::page_up;
        case vk::left: return scan::left;
        case vk::right: return scan::right;
        case vk::end: return scan::end;
        case vk::down: return scan::down;
        case vk::page_down: return scan::page_down;
        case vk::insert: return scan::insert;
        case vk::del: return scan::del;
        case vk::f11: return scan::f11;
        case vk::f12: return scan::f12;
        default:
            if (key >= vk::f1 && key <= vk::f10) return static_cast<std::uint8_t>(scan::f1 + (key - vk::f1));
            return 0;
    }
}

// The character a key of the main block types on a US layout, unshifted, by which the shared table
// knows its place on the PC keyboard; 0 for any other key. Virtual-key codes name the keys so.
char us_character(std::uint16_t key) {
    if (key >= vk::letter_a && key <= vk::letter_z) return static_cast<char>('a' + (key - vk::letter_a));
    if (key >= vk::digit_0 && key <= vk::digit_9) return static_cast<char>('0' + (key - vk::digit_0));
    switch (key) {
        case 0xBA: return ';';
        case 0xBB: return '=';
        case 0xBC: return ',';
        case 0xBD: return '-';
        case 0xBE: return '.';
        case 0xBF: return '/';
        case 0xC0: return '`';
        case 0xDB: return '[';
        case 0xDC: return '\\';
        case 0xDD: return ']';
        case 0xDE: return '\'';
        default: return 0;
    }
}

// Alt with a key of the main block gives the key's place on the PC keyboard (the shared table), and
// Backspace, Tab and Enter codes of their own; the key with Shift is the same key.
std::optional<pc_key> alt_key(std::uint16_t key) {
    switch (key) {
        case vk::backspace: return extended(scan::alt_backspace);
        case vk::tab: return extended(scan::alt_tab);
        case vk::enter: return extended(scan::alt_enter);
        case vk::space: return ordinary(' ');
        default: break;
    }
    const std::uint8_t code = host::alt_code(static_cast<unsigned char>(us_character(key)));
    if (code == 0) return std::nullopt;
    return extended(code);
}

}  // namespace

std::optional<pc_key> pc_key_of(const key_record& record) {
    if (!record.key_down || modifier_alone(record.virtual_key)) return std::nullopt;
    const bool alt = (record.modifiers & (control_state::left_alt | control_state::right_alt)) != 0;
    const bool ctrl = (record.modifiers & (control_state::left_ctrl | control_state::right_ctrl)) != 0;
    const bool shift = (record.modifiers & control_state::shift) != 0;

    if (const std::uint8_t plain = named_key_scan(record.virtual_key); plain != 0) {
        pc_key key;
        if (!host::with_held(extended(plain), shift, ctrl, alt, key)) return std::nullopt;
        return key;
    }
    // Escape by its key: wine gives an Escape typed on its Unix terminal without the character 27.
    if (record.virtual_key == vk::escape)
        return alt ? std::nullopt : std::optional<pc_key>(ordinary(host::escape_code));
    // Ctrl and Alt together are AltGr, which types a character; Alt alone is a key of its own.
    if (alt && !ctrl) return alt_key(record.virtual_key);
    // Ctrl-@ has the character code 0, which DOS delivers as an extended key.
    if (record.character == 0 && ctrl && record.virtual_key == vk::digit_0 + 2) return extended(scan::ctrl_2);
    if (record.character == 0 || record.virtual_key == vk::pause) return std::nullopt;
    const int code = host::cp437_from_unicode(record.character);
    if (code < 0) return std::nullopt;
    return ordinary(static_cast<std::uint8_t>(code));
}

}  // namespace platform::windows
