// The main procedure: set-up, the loop that polls keyboard and mouse, and the key handler.
#pragma once

#include <array>
#include <cstdint>

#include "console/environment.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "help/hit_test.h"
#include "help/topic_list.h"

namespace control {

inline constexpr int opening_topic = 13;

namespace scan {
inline constexpr std::int16_t up = 72;
inline constexpr std::int16_t down = 80;
}  // namespace scan
inline constexpr std::int16_t escape_char = 27;

// What a key does; only these three keys do anything.
enum class key_action : std::uint8_t { none, previous_topic, next_topic, quit };

struct key_binding {
    bool extended;
    std::int16_t code;
    key_action action;
};

// clang-format off
inline constexpr std::array<key_binding, 3> key_bindings = {{
    {true,  scan::up,    key_action::previous_topic},
    {true,  scan::down,  key_action::next_topic},
    {false, escape_char, key_action::quit},
}};
// clang-format on

// The extended flag is part of the match: the letters H and P, and an extended 27, do nothing.
constexpr key_action action_of(bool extended, std::int16_t code) {
    for (const key_binding& b : key_bindings)
        if (b.extended == extended && b.code == code) return b.action;
    return key_action::none;
}

// The units the main procedure works with; the program entry owns them.
struct viewer_units {
    platform::pc& machine;
    console::environment& environment;
    console::settings_reader& settings;
    console::screen& screen;
    console::keyboard& keyboard;
    help::topic_list& topics;
    help::mouse_hit_tester& hit_tester;
};

class help_viewer {
public:
    explicit help_viewer(const viewer_units& units) : u_(units) {}

    // Returns when the user quits.
    void help_viewer_main();

    int selected_topic() const { return selected_topic_; }

private:
    void set_up_mouse();
    void paint_fixed_screen();
    bool key_pass();
    void mouse_pass();
    void act_on_hit(help::hit_code code);
    void handle_key();
    void change_selection(int topic);
    void read_mouse();

    viewer_units u_;
    int selected_topic_ = opening_topic;
    bool quit_requested_ = false;
    bool key_extended_ = false;
    std::int16_t key_code_ = 0;
    bool mouse_active_ = false;
    help::mouse_state mouse_{};  // the current state, as polled
};

}  // namespace control
