// What a mouse position means: a topic entry, one of the three key labels of the bottom line, or nothing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime.h"

namespace help {

struct mouse_state {
    std::int16_t column = 0;
    std::int16_t row = 0;
    std::int16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
    friend bool operator==(const mouse_state&, const mouse_state&) = default;
};

using hit_code = std::int16_t;
inline constexpr hit_code hit_none = 0;
inline constexpr hit_code hit_up = 700;
inline constexpr hit_code hit_down = 800;
inline constexpr hit_code hit_escape = 900;
// Marks a region whose code is the topic on that row: row - 3.
inline constexpr hit_code hit_topic_on_row = -1;

inline constexpr std::int16_t left_button_alone = 1;
inline constexpr std::uint32_t hit_pause_ms = 200;

struct hit_region {
    int top, bottom, left, right;
    hit_code code;
};

// First matching line first; every other position is hit_none.
// clang-format off
inline constexpr std::array<hit_region, 5> hit_regions = {{
    // rows     columns   code
    {23, 23,    1,  4,    hit_up},            // up-arrow and "-Up"
    {23, 23,    6, 11,    hit_down},          // down-arrow and "-Down"
    {23, 23,   69, 78,    hit_escape},        // "ESC-Cancel"
    {23, 23,    0, 79,    hit_none},          // the rest of the label row
    { 4, 21,    2, 16,    hit_topic_on_row},  // the topic entries
}};
// clang-format on

constexpr hit_code hit_at(int row, int column) {
    for (const hit_region& r : hit_regions)
        if (row >= r.top && row <= r.bottom && column >= r.left && column <= r.right)
            return r.code == hit_topic_on_row ? static_cast<hit_code>(row - 3) : r.code;
    return hit_none;
}

class mouse_hit_tester {
public:
    explicit mouse_hit_tester(platform::runtime& rt) : rt_(rt) {}

    // Looks at the position only for the left button alone, then pauses 0.2 s (paced so that a held
    // button moved from cell to cell acts once per cell); records the state on every call.
    hit_code mouse_hit_test(int row, int column, const mouse_state& current);

    const mouse_state& previous_mouse_state() const { return previous_; }

private:
    platform::runtime& rt_;
    mouse_state previous_{};
};

}  // namespace help
