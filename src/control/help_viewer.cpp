#include "control/help_viewer.h"

namespace control {

namespace {

// The fixed screen around the list and the working area, painted in this order.
constexpr std::string_view title = "Quillory Ledgers Extended HELP";
constexpr std::uint8_t up_arrow = 24, down_arrow = 25, blank = 32;

}  // namespace

void help_viewer::help_viewer_main() {
    selected_topic_ = opening_topic;
    quit_requested_ = false;
    u_.settings.read_settings();
    set_up_mouse();
    u_.environment.check_video_mode();
    paint_fixed_screen();
    u_.topics.show_topic(opening_topic);

    while (!quit_requested_) {
        if (!key_pass()) mouse_pass();
    }
    if (mouse_active_) u_.machine.mouse_hide();
}

void help_viewer::set_up_mouse() {
    // The driver is reset whatever the settings say; it is used only when they allow it.
    const std::uint16_t status = u_.machine.mouse_reset();
    const console::mouse_settings& mouse = u_.settings.settings().mouse;
    mouse_active_ = mouse.mouse_enabled == 1 && status != 0;
    if (!mouse_active_) return;
    u_.machine.mouse_set_ratio(mouse.horizontal_ratio, mouse.vertical_ratio);
    const platform::mouse_reading reading = u_.machine.mouse_read_state();
    mouse_ = {reading.x, reading.y, reading.buttons};
    u_.machine.mouse_set_text_pointer(0, 0x7F00, mouse.pointer_mask);
    u_.machine.mouse_show();
}

void help_viewer::paint_fixed_screen() {
    console::screen& s = u_.screen;
    for (int row = 3; row <= 21; ++row) s.write_char_highlight(blank, 18, row);
    u_.topics.draw_topic_list(opening_topic);
    s.write_text_highlight(title, 33, 3);
    s.write_char(up_arrow, 1, 23);
    s.write_text("-Up", 2, 23);
    s.write_char(down_arrow, 6, 23);
    s.write_text("-Down", 7, 23);
    s.write_text("ESC-Cancel", 69, 23);
}

bool help_viewer::key_pass() {
    if (!u_.keyboard.key_available()) return false;
    if (mouse_active_) u_.machine.mouse_hide();
    const console::key k = u_.keyboard.read_key();
    key_extended_ = k.extended;
    key_code_ = k.code;
    handle_key();
    if (mouse_active_) u_.machine.mouse_show();
    return true;
}

void help_viewer::read_mouse() {
    const platform::mouse_reading reading = u_.machine.mouse_read_state();
    std::int16_t buttons = reading.buttons;
    if (u_.settings.settings().mouse.swap_buttons != 0) {
        if (buttons == 1) buttons = 2;
        else if (buttons == 2) buttons = 1;
    }
    mouse_ = {static_cast<std::int16_t>(reading.x / 8), static_cast<std::int16_t>(reading.y / 8), buttons};
}

void help_viewer::mouse_pass() {
    if (mouse_active_) read_mouse();
    // Without the mouse both states stay as they are, so this path goes no further.
    if (mouse_ == u_.hit_tester.previous_mouse_state()) return;
    u_.machine.mouse_hide();
    act_on_hit(u_.hit_tester.mouse_hit_test(mouse_.row, mouse_.column, mouse_));
    u_.machine.mouse_show();
}

void help_viewer::act_on_hit(help::hit_code code) {
    switch (code) {
        case help::hit_up: key_extended_ = true, key_code_ = scan::up, handle_key(); break;
        case help::hit_down: key_extended_ = true, key_code_ = scan::down, handle_key(); break;
        case help::hit_escape: key_extended_ = false, key_code_ = escape_char, handle_key(); break;
        case help::hit_none: break;
        default: change_selection(code); break;
    }
}

void help_viewer::handle_key() {
    const int count = u_.topics.count();
    switch (action_of(key_extended_, key_code_)) {
        case key_action::previous_topic: change_selection(selected_topic_ > 1 ? selected_topic_ - 1 : count); break;
        case key_action::next_topic: change_selection(selected_topic_ < count ? selected_topic_ + 1 : 1); break;
        case key_action::quit: quit_requested_ = true; break;
        case key_action::none: break;
    }
}

void help_viewer::change_selection(int topic) {
    u_.topics.mark_topic(false, selected_topic_);
    selected_topic_ = topic;
    u_.topics.show_topic(topic);
    u_.topics.mark_topic(true, topic);
}

}  // namespace control
