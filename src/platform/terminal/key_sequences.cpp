// The key tables of the terminal's sequences, and the lookups that read them.
#include "platform/terminal/key_sequences.h"

#include <algorithm>

#include "platform/host/pc_key_codes.h"

namespace platform::terminal::key_sequences {

namespace {

namespace scan = host::scan;

constexpr int largest_number = 99999;  // numbers in a sequence saturate here

constexpr pc_key extended(std::uint8_t code) { return pc_key{true, code}; }
constexpr pc_key ordinary(std::uint8_t code) { return pc_key{false, code}; }
constexpr std::uint8_t f(int number) { return static_cast<std::uint8_t>(scan::f1 + number - 1); }  // F1..F10

bool in(int c, int low, int high) { return c >= low && c <= high; }

struct numbered_key {
    int number;
    std::uint8_t code;
    int modifiers;
};

// The keys of CSI n ~, and rxvt's and the Linux console's Shift+F3..F10, which are the VT220's
// F13..F20 (their Shift+F1 and F2 are F11 and F12 themselves, so those two are taken as F11 and F12).
// clang-format off
constexpr numbered_key tilde_keys[] = {
    {1, scan::home, 0},      {7, scan::home, 0},     {2, scan::insert, 0},   {3, scan::del, 0},
    {4, scan::end, 0},       {8, scan::end, 0},      {5, scan::page_up, 0},  {6, scan::page_down, 0},
    {11, f(1), 0},           {12, f(2), 0},          {13, f(3), 0},          {14, f(4), 0},
    {15, f(5), 0},           {17, f(6), 0},          {18, f(7), 0},          {19, f(8), 0},
    {20, f(9), 0},           {21, f(10), 0},         {23, scan::f11, 0},     {24, scan::f12, 0},
    {25, f(3), held::shift}, {26, f(4), held::shift}, {28, f(5), held::shift}, {29, f(6), held::shift},
    {31, f(7), held::shift}, {32, f(8), held::shift}, {33, f(9), held::shift}, {34, f(10), held::shift},
};
// clang-format on

// What rxvt's final bytes in place of '~' say is held.
struct tilde_final {
    unsigned char final;
    int modifiers;
};
constexpr tilde_final tilde_finals[] = {
    {'~', 0},
    {'$', held::shift},
    {'^', held::ctrl},
    {'@', held::ctrl | held::shift},
};

// The keys named by a final letter, in CSI and SS3 forms alike. rxvt's lower-case a..d are its
// modified arrows (`modified`): Shift after CSI, Ctrl after SS3.
struct letter_entry {
    unsigned char final;
    std::uint8_t code;
    bool modified;
};
constexpr letter_entry letter_keys[] = {
    {'A', scan::up, false},   {'B', scan::down, false}, {'C', scan::right, false}, {'D', scan::left, false},
    {'a', scan::up, true},    {'b', scan::down, true},  {'c', scan::right, true},  {'d', scan::left, true},
    {'H', scan::home, false}, {'F', scan::end, false},
};

// The keypad in application mode, after SS3.
constexpr std::string_view keypad_finals = "jklmnopqrstuvwxy";
constexpr std::string_view keypad_keys = "*+,-./0123456789";

std::optional<named_key> tilde_key(int n) {
    for (const numbered_key& k : tilde_keys)
        if (k.number == n) return named_key{extended(k.code), k.modifiers};
    return std::nullopt;
}

std::optional<named_key> letter_key(unsigned char final, int lower_case) {
    for (const letter_entry& k : letter_keys)
        if (k.final == final) return named_key{extended(k.code), k.modified ? lower_case : 0};
    return std::nullopt;
}

std::optional<named_key> function_key(unsigned char final) {  // F1..F4 as P..S
    if (in(final, 'P', 'S')) return named_key{extended(f(1 + (final - 'P')))};
    return std::nullopt;
}

std::optional<named_key> holding(std::optional<named_key> key, int modifiers) {
    if (key) key->modifiers |= modifiers;
    return key;
}

// xterm's modifier parameter as the bits it stands for; nothing for a number beyond them.
std::optional<int> modifiers_of(int parameter) {
    if (parameter <= 1) return 0;
    if (parameter - 1 > held::any) return std::nullopt;
    return parameter - 1;
}

}  // namespace

parameters parse_parameters(std::string_view text) {
    parameters p;
    if (text.empty()) return p;
    p.count = 1;
    int current = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ';') {
            if (p.count <= parameters::kept) p.value[p.count - 1] = current;
            ++p.count;
            current = 0;
        } else if (in(c, '0', '9')) {
            current = std::min(current * 10 + (c - '0'), largest_number);
        } else {
            p.plain = false;
        }
    }
    if (p.count <= parameters::kept) p.value[p.count - 1] = current;
    return p;
}

std::optional<named_key> csi_key(const parameters& p, unsigned char final) {
    if (!p.plain || p.count > 2) return std::nullopt;
    const std::optional<int> modifiers = modifiers_of(p[1]);
    if (!modifiers) return std::nullopt;
    // Cursor keys and F1..F4 come bare or as "1;modifier"; a cursor position report (CSI row;col R)
    // must not look like F3, so R is only taken bare or with a modifier that is one.
    const bool bare_or_modified = p.count == 0 || p[0] <= 1;
    if (final == 'R')
        return p.count == 0 || (p.count == 2 && p[0] == 1 && *modifiers != 0) ? holding(function_key(final), *modifiers)
                                                                              : std::nullopt;
    if (bare_or_modified) {
        if (auto key = letter_key(final, held::shift)) return holding(key, *modifiers);
        if (auto key = function_key(final)) return holding(key, *modifiers);
    }
    if (p.count == 0) return std::nullopt;
    for (const tilde_final& t : tilde_finals)
        if (t.final == final) return holding(tilde_key(p[0]), *modifiers | t.modifiers);
    return std::nullopt;
}

// Older terminals put the modifier alone before the final byte (ESC O 5 A), newer ones as "1;modifier".
std::optional<named_key> ss3_key(const parameters& p, unsigned char final) {
    if (final == 'M') return named_key{ordinary(13)};  // keypad Enter
    if (final == 'X') return named_key{ordinary('=')};
    if (const std::size_t place = keypad_finals.find(static_cast<char>(final)); place != std::string_view::npos)
        return named_key{ordinary(static_cast<std::uint8_t>(keypad_keys[place]))};
    if (!p.plain || p.count > 2 || (p.count == 2 && p[0] != 1)) return std::nullopt;
    const std::optional<int> modifiers = modifiers_of(p[p.count == 0 ? 0 : p.count - 1]);
    if (!modifiers) return std::nullopt;
    if (auto key = letter_key(final, held::ctrl)) return holding(key, *modifiers);
    return holding(function_key(final), *modifiers);
}

// Backspace, Tab and Enter give their own codes; Alt+Space is the space itself, as on the PC. Alt with
// a control character (Alt+Ctrl+key) is no key the PC delivers: nothing.
std::optional<pc_key> alt_key(unsigned char c) {
    if (const std::uint8_t code = host::alt_code(c)) return extended(code);
    switch (c) {
        case ' ': return ordinary(' ');
        case 0x08:
        case 0x7F: return extended(scan::alt_backspace);
        case 0x09: return extended(scan::alt_tab);
        case 0x0A:
        case 0x0D: return extended(scan::alt_enter);
        default: return std::nullopt;
    }
}

// Meta is the PC's Alt.
std::optional<pc_key> with_modifiers(pc_key plain, int modifiers) {
    pc_key out{};
    if (!host::with_held(plain, (modifiers & held::shift) != 0, (modifiers & held::ctrl) != 0,
                         (modifiers & (held::alt | held::meta)) != 0, out))
        return std::nullopt;
    return out;
}

bool takes_modifiers(pc_key plain) { return host::modified_forms(plain) != nullptr; }

}  // namespace platform::terminal::key_sequences
