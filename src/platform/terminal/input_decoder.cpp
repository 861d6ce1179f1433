// The terminal's input as PC keys and mouse events: cursor, editing and function keys in their CSI,
// SS3 and terminfo forms, Alt keys as the PC's extended codes, characters in code page 437, and
// SGR and X10 mouse reports.
//
// Bytes are taken one at a time into pending_, which holds at most one unfinished item: an escape
// sequence, a UTF-8 character or the start of a terminfo key string. After each byte the items at
// the start of pending_ that are complete are decoded and removed. An item is complete when no byte
// that could follow can change what it means; until then it waits, at most escape_timeout_ms after
// its latest byte. When that time has passed (advance(), or feed() with bytes that came later still)
// nothing more is coming: a lone ESC is the Escape key, anything else unfinished is dropped. An ESC
// that another byte follows in time and that starts no sequence is the Alt key with that byte, never
// Escape; an ESC before a key's whole sequence is that key with Alt. Which key a complete sequence
// names is looked up in key_sequences; this file finds where sequences end, and when.
#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/host/cp437.h"
#include "platform/host/text_mode.h"
#include "platform/terminal/key_sequences.h"

namespace platform::terminal {

using host::cp437_from_unicode;
using key_sequences::alt_key;
using key_sequences::csi_key;
using key_sequences::named_key;
using key_sequences::parameters;
using key_sequences::parse_parameters;
using key_sequences::ss3_key;
using key_sequences::takes_modifiers;
using key_sequences::with_modifiers;
namespace held = key_sequences::held;

namespace {

constexpr unsigned char esc = 0x1B;
constexpr unsigned char bel = 0x07;

namespace scan = host::scan;

constexpr pc_key extended(std::uint8_t code) { return pc_key{true, code}; }
constexpr pc_key ordinary(std::uint8_t code) { return pc_key{false, code}; }

bool in(int c, int low, int high) { return c >= low && c <= high; }
bool final_byte(unsigned char c) { return in(c, 0x40, 0x7E); }
bool string_introducer(unsigned char c) {
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';  // OSC, DCS, APC, PM, SOS
}

// A mouse report as the terminal sent it: button byte b (without X10's offset), 1-based cell.
struct mouse_report {
    int b = 0;
    int x = 0;
    int y = 0;
    bool release = false;  // SGR's final 'm'
};

// What the start of the pending bytes is.
struct step {
    enum class outcome : std::uint8_t { unfinished, done };
    enum class body : std::uint8_t { other, csi, string };  // what an unfinished item is inside

    outcome result = outcome::done;
    std::size_t used = 0;  // bytes taken when done (none of an unfinished item)
    body inside = body::other;
    std::optional<named_key> key;
    std::optional<mouse_report> mouse;
    std::optional<cursor_position> position;
};

step unfinished(step::body inside = step::body::other) {
    step s;
    s.result = step::outcome::unfinished;
    s.inside = inside;
    return s;
}
step done(std::size_t used) {
    step s;
    s.used = used;
    return s;
}
step done(std::size_t used, pc_key key) {
    step s = done(used);
    s.key = named_key{key};
    return s;
}

unsigned char at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// CSI row ; column R answers a question for the cursor's place. On row 1 it is also how some terminals
// send F3 with a modifier, and is left to be that key: the viewer never asks there.
std::optional<cursor_position> position_report(const parameters& p, unsigned char final) {
    if (final != 'R' || !p.plain || p.count != 2 || p[0] < 2 || p[1] < 1) return std::nullopt;
    return cursor_position{p[0] - 1, p[1] - 1};
}

// ESC [ ... : a key, a mouse report, or something swallowed whole.
step parse_csi(std::string_view bytes) {
    const std::size_t size = bytes.size();
    if (size < 3) return unfinished(step::body::csi);
    const unsigned char first = at(bytes, 2);

    if (first == 'M') {  // X10 mouse: three raw bytes follow, each value + 32
        if (size < 6) return unfinished();
        step s = done(6);
        s.mouse = mouse_report{at(bytes, 3) - 32, at(bytes, 4) - 32, at(bytes, 5) - 32, false};
        return s;
    }
    if (first == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
        if (size < 4) return unfinished(step::body::csi);
        const unsigned char c = at(bytes, 3);
        if (in(c, 'A', 'E')) return done(4, extended(static_cast<std::uint8_t>(scan::f1 + (c - 'A'))));
        return in(c, 0x20, 0x7E) ? done(4) : done(3);
    }

    std::size_t i = 2;
    unsigned char marker = 0;
    if (in(first, 0x3C, 0x3F)) {  // a private marker: < = > ?
        marker = first;
        ++i;
    }
    const std::size_t parameters_start = i;
    while (i < size && in(at(bytes, i), 0x30, 0x3F)) ++i;
    const std::string_view text = bytes.substr(parameters_start, i - parameters_start);

    // rxvt's Shift-Ins and the like: CSI n $, where '$' is the final byte, not an intermediate.
    const auto digit = [](char c) { return in(static_cast<unsigned char>(c), '0', '9'); };
    if (marker == 0 && i < size && at(bytes, i) == '$' && !text.empty() &&
        std::all_of(text.begin(), text.end(), digit)) {
        step s = done(i + 1);
        s.key = csi_key(parse_parameters(text), '$');
        return s;
    }

    bool intermediates = false;
    while (i < size && in(at(bytes, i), 0x20, 0x3F)) {
        intermediates = intermediates || in(at(bytes, i), 0x20, 0x2F);
        ++i;
    }
    if (i == size) return unfinished(step::body::csi);
    const unsigned char final = at(bytes, i);
    if (!final_byte(final)) return done(i);  // broken off: dropped, and the byte is read afresh

    step s = done(i + 1);
    if (intermediates) return s;
    const parameters p = parse_parameters(text);
    if (marker == '<') {
        if ((final == 'M' || final == 'm') && p.plain && p.count == 3)
            s.mouse = mouse_report{p[0], p[1], p[2], final == 'm'};
        return s;
    }
    if (marker != 0) return s;
    s.position = position_report(p, final);
    if (!s.position) s.key = csi_key(p, final);
    return s;
}

// ESC O ... : SS3 and the byte it shifts (old terminals put modifier digits between).
step parse_ss3(std::string_view bytes) {
    std::size_t i = 2;
    while (i < bytes.size() && in(at(bytes, i), 0x30, 0x3F)) ++i;
    if (i == bytes.size()) return unfinished(step::body::csi);
    const unsigned char final = at(bytes, i);
    if (!in(final, 0x20, 0x7E)) return done(i);
    step s = done(i + 1);
    s.key = ss3_key(parse_parameters(bytes.substr(2, i - 2)), final);
    return s;
}

// ESC ] ... (and the other control strings), ended by BEL or ESC backslash; swallowed.
step parse_string(std::string_view bytes) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const unsigned char c = at(bytes, i);
        if (c == bel) return done(i + 1);
        if (c == esc) {
            if (i + 1 == bytes.size()) return unfinished(step::body::string);
            if (bytes[i + 1] == '\\') return done(i + 2);
            return done(i);  // another sequence starts: the string is dropped
        }
    }
    return unfinished(step::body::string);
}

// A character of more than one byte: its code page 437 code, or nothing.
step parse_utf8(std::string_view bytes) {
    const unsigned char lead = at(bytes, 0);
    // Its length, and the bits of the code point it holds; a stray continuation byte, or one that
    // never starts a character, is dropped.
    const std::size_t length = in(lead, 0xC2, 0xDF) ? 2 : in(lead, 0xE0, 0xEF) ? 3 : in(lead, 0xF0, 0xF4) ? 4 : 0;
    if (length == 0) return done(1);
    char32_t c = lead & (0x7F >> length);

    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return unfinished();
        const unsigned char next = at(bytes, i);
        unsigned char low = 0x80, high = 0xBF;
        if (i == 1) {  // no overlong forms, surrogates or code points past U+10FFFF
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        if (!in(next, low, high)) return done(i);  // dropped; the byte is read afresh
        c = (c << 6) | (next & 0x3F);
    }
    const int code = cp437_from_unicode(c);
    return code >= 0x80 ? done(length, ordinary(static_cast<std::uint8_t>(code))) : done(length);
}

step parse_escape(std::string_view bytes) {
    if (bytes.size() < 2) return unfinished();
    const unsigned char second = at(bytes, 1);
    if (second == '[') return parse_csi(bytes);
    if (second == 'O') return parse_ss3(bytes);
    if (string_introducer(second)) return parse_string(bytes);
    if (second >= 0x80) {
        // Alt with a character beyond ASCII: the PC keyboard has no such key, so the whole
        // character goes with the ESC and nothing is given.
        const step character = parse_utf8(bytes.substr(1));
        if (character.result == step::outcome::unfinished) return character;
        return done(1 + character.used);
    }
    if (const std::optional<pc_key> key = alt_key(second)) return done(2, *key);
    return done(2);
}

step parse_byte(unsigned char c) {
    switch (c) {
        case 0x00: return done(1, extended(scan::ctrl_2));  // Ctrl-@, as the PC gives Ctrl-2
        case 0x08:
        case 0x7F: return done(1, ordinary(8));
        case 0x0A:
        case 0x0D: return done(1, ordinary(13));
        default: return done(1, ordinary(c));  // Tab, Ctrl-A..Ctrl-Z, Ctrl-\ ] ^ _, printable ASCII
    }
}

// The built-in forms.
step parse_builtin(std::string_view bytes) {
    const unsigned char c = at(bytes, 0);
    if (c == esc) return parse_escape(bytes);
    if (c >= 0x80) return parse_utf8(bytes);
    return parse_byte(c);
}

step parse(std::string_view bytes, const std::vector<key_string>& keys, bool timed_out);

// ESC before a key's own sequence, in time: that key with Alt, as rxvt and terminals whose Alt
// sends ESC give it. Anything else after the first ESC (another ESC, a mouse report, a sequence
// that is no key of the PC's) leaves the first the Escape key, and the rest is read afresh.
step parse_alt_prefixed(std::string_view bytes, const std::vector<key_string>& keys, bool timed_out) {
    const step escape_alone = done(1, ordinary(host::escape_code));
    if (timed_out || (bytes.size() > 2 && at(bytes, 2) == esc)) return escape_alone;
    const step key = parse(bytes.substr(1), keys, false);
    if (key.result == step::outcome::unfinished) return key;
    if (!key.key || !takes_modifiers(key.key->key)) return escape_alone;
    step s = done(1 + key.used);
    s.key = named_key{key.key->key, key.key->modifiers | held::alt};
    return s;
}

// The start of `bytes` (not empty). Terminfo strings come first: the longest that matches, and while
// the bytes could still become a longer one, they wait (unless nothing more is coming).
step parse(std::string_view bytes, const std::vector<key_string>& keys, bool timed_out) {
    const key_string* best = nullptr;
    bool longer_possible = false;
    for (const key_string& k : keys) {
        const std::string_view s = k.sequence;
        if (bytes.starts_with(s)) {
            if (best == nullptr || s.size() > best->sequence.size()) best = &k;
        } else if (s.starts_with(bytes)) {
            longer_possible = true;
        }
    }
    if (longer_possible && !timed_out) return unfinished();
    if (best != nullptr) return done(best->sequence.size(), best->key);
    if (bytes.size() >= 2 && at(bytes, 0) == esc && at(bytes, 1) == esc)
        return parse_alt_prefixed(bytes, keys, timed_out);
    return parse_builtin(bytes);
}

// Applies a report to the held buttons; the event it makes, if any (wheel and extra buttons: none).
std::optional<mouse_event> mouse_event_of(const mouse_report& r, std::uint16_t& buttons) {
    if (r.b < 0 || r.b > 255 || (r.b & (64 | 128)) != 0) return std::nullopt;
    const int number = r.b & 3;  // 0 left, 1 middle, 2 right, 3 none / released
    const std::uint16_t bit = number == 0 ? 1 : number == 1 ? 4 : 2;
    if (r.release) {
        // A release of a button not held (or of "button 3") says all are up.
        if (number == 3 || (buttons & bit) == 0) buttons = 0;
        else buttons = static_cast<std::uint16_t>(buttons & ~bit);
    } else if (number == 3) {
        buttons = 0;  // X10 release, or motion (b & 32) with no button held
    } else {
        buttons = static_cast<std::uint16_t>(buttons | bit);  // press, or motion with it held
    }
    mouse_event e;
    e.column = std::clamp(r.x - 1, 0, host::text_columns - 1);
    e.row = std::clamp(r.y - 1, 0, host::text_rows - 1);
    e.buttons = buttons;
    return e;
}

bool is_mouse_introducer(std::string_view s) { return s == "\x1b[M" || s == "\x1b[<"; }

}  // namespace

input_decoder::input_decoder(std::vector<key_string> terminfo_keys) {
    // Strings that can never be waited for sensibly are left out: empty ones, a lone ESC (which
    // would make every sequence start with a key), the mouse introducers (terminfo's kmous) and
    // ones too long to be kept.
    for (key_string& k : terminfo_keys) {
        if (k.sequence.empty() || k.sequence == "\x1b" || is_mouse_introducer(k.sequence) ||
            k.sequence.size() >= max_pending)
            continue;
        keys_.push_back(std::move(k));
    }
}

void input_decoder::feed(std::string_view bytes, std::uint64_t earliest_ms, std::uint64_t latest_ms) {
    advance(earliest_ms);  // what waited too long before these bytes came is resolved first
    if (bytes.empty()) return;
    for (const char c : bytes) take(static_cast<unsigned char>(c));
    if (waiting()) last_byte_ms_ = std::max(earliest_ms, latest_ms);
}

void input_decoder::advance(std::uint64_t now_ms) {
    if (!waiting() || now_ms < last_byte_ms_ || now_ms - last_byte_ms_ < escape_timeout_ms) return;
    skipping_ = skipping::nothing;
    decode(true);
}

std::optional<std::uint64_t> input_decoder::deadline() const {
    if (!waiting()) return std::nullopt;
    constexpr std::uint64_t latest = std::numeric_limits<std::uint64_t>::max();
    return last_byte_ms_ > latest - escape_timeout_ms ? latest : last_byte_ms_ + escape_timeout_ms;
}

bool input_decoder::next(input_event& out) {
    if (events_.empty()) return false;
    out = events_.front();
    events_.pop_front();
    return true;
}

void input_decoder::take(unsigned char byte) {
    if (skipping_ != skipping::nothing) {
        skip(byte);
        return;
    }
    pending_.push_back(static_cast<char>(byte));
    decode(false);
}

void input_decoder::skip(unsigned char byte) {
    switch (skipping_) {
        case skipping::csi:
            if (in(byte, 0x20, 0x3F)) return;
            skipping_ = skipping::nothing;
            if (!final_byte(byte)) take(byte);  // broken off: the byte is read afresh
            return;
        case skipping::string:
            if (byte == bel) skipping_ = skipping::nothing;
            else if (byte == esc) skipping_ = skipping::string_escape;
            return;
        case skipping::string_escape:
            skipping_ = skipping::nothing;
            if (byte == '\\') return;
            pending_.push_back(static_cast<char>(esc));  // another sequence starts
            take(byte);
            return;
        case skipping::nothing: take(byte); return;
    }
}

void input_decoder::decode(bool timed_out) {
    while (!pending_.empty()) {
        const step s = parse(pending_, keys_, timed_out);
        if (s.result == step::outcome::unfinished) {
            if (timed_out) {
                if (pending_.size() == 1 && at(pending_, 0) == esc) {
                    input_event e;
                    e.key = ordinary(host::escape_code);
                    events_.push_back(e);
                }
                pending_.clear();  // an unfinished sequence or character is dropped
            } else if (pending_.size() >= max_pending) {
                if (s.inside == step::body::csi) skipping_ = skipping::csi;
                else if (s.inside == step::body::string)
                    skipping_ = at(pending_, pending_.size() - 1) == esc ? skipping::string_escape : skipping::string;
                pending_.clear();
            }
            return;
        }
        if (const std::optional<pc_key> key = s.key ? with_modifiers(s.key->key, s.key->modifiers) : std::nullopt) {
            input_event e;
            e.key = *key;
            events_.push_back(e);
        }
        if (s.mouse) {
            if (const auto m = mouse_event_of(*s.mouse, buttons_)) {
                input_event e;
                e.type = input_event::kind::mouse;
                e.mouse = *m;
                events_.push_back(e);
            }
        }
        if (s.position) {
            input_event e;
            e.type = input_event::kind::position;
            e.position = *s.position;
            events_.push_back(e);
        }
        pending_.erase(0, s.used);
    }
}

}  // namespace platform::terminal
