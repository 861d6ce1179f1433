// Turns the bytes a terminal sends into PC keys and mouse events. Pure: it does no I/O and reads no
// clock; it is fed bytes with the time they arrived and told when time has passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/pc_keyboard.h"

namespace platform::terminal {

using host::pc_key;

// A mouse report: the text cell (clamped to 0..79 and 0..24) and the buttons held after it
// (bit 0 left, bit 1 right, bit 2 middle).
struct mouse_event {
    int column = 0;
    int row = 0;
    std::uint16_t buttons = 0;
    friend bool operator==(const mouse_event&, const mouse_event&) = default;
};

// The terminal's answer to a question for the cursor's place (CSI 6n): its row and column, from 0.
struct cursor_position {
    int row = 0;
    int column = 0;
    friend bool operator==(const cursor_position&, const cursor_position&) = default;
};

struct input_event {
    enum class kind { key, mouse, position };
    kind type = kind::key;
    pc_key key{};
    mouse_event mouse{};
    cursor_position position{};
    friend bool operator==(const input_event&, const input_event&) = default;
};

// A key string the terminal's terminfo entry names (kcuu1, kf1, khome, ...).
struct key_string {
    std::string sequence;
    pc_key key;
};

class input_decoder {
public:
    // A lone ESC followed by nothing for this long is the Escape key.
    static constexpr std::uint64_t escape_timeout_ms = 30;

    // The CSI and SS3 forms are always known; terminfo strings are added to them.
    explicit input_decoder(std::vector<key_string> terminfo_keys = {});

    // Bytes read from the terminal (times on a monotonic clock in milliseconds). They arrived after
    // earliest_ms, when the terminal was last seen holding nothing, and by latest_ms, when they were
    // read: what waited before them is resolved by time only if even the earliest arrival came too
    // late for it, and what they leave unfinished waits from the latest. A reader that was busy
    // elsewhere thus never turns the start of a key into Escape.
    void feed(std::string_view bytes, std::uint64_t earliest_ms, std::uint64_t latest_ms);
    void feed(std::string_view bytes, std::uint64_t now_ms) { feed(bytes, now_ms, now_ms); }

    // The terminal was seen holding nothing at now_ms, with every byte before it fed: a pending ESC
    // (or an unfinished sequence) whose time-out has passed by then is resolved.
    void advance(std::uint64_t now_ms);

    // When advance() has something to resolve, if anything is pending.
    std::optional<std::uint64_t> deadline() const;

    // Takes the oldest decoded event; false when there is none.
    bool next(input_event& out);

private:
    // An unfinished sequence longer than this is not kept: the rest of it is skipped byte by byte.
    static constexpr std::size_t max_pending = 64;

    // Skipping the rest of an over-long sequence: a CSI up to its final byte, a control string up to
    // its BEL or ESC-backslash (string_escape: its last byte was the ESC).
    enum class skipping : std::uint8_t { nothing, csi, string, string_escape };

    void take(unsigned char byte);  // one byte, decoded as far as it can be
    void decode(bool timed_out);    // decodes pending_ from its start; timed_out: no more is coming
    void skip(unsigned char byte);  // one byte while skipping_ is set
    bool waiting() const { return !pending_.empty() || skipping_ != skipping::nothing; }

    std::vector<key_string> keys_;    // the terminfo strings, checked before the built-in forms
    std::string pending_;             // the start of an unfinished sequence (or UTF-8 character)
    std::uint64_t last_byte_ms_ = 0;  // when its latest byte arrived
    skipping skipping_ = skipping::nothing;
    std::uint16_t buttons_ = 0;  // the mouse buttons held, as the reports said
    std::deque<input_event> events_;
};

}  // namespace platform::terminal
