#include "scripted_pc.h"

#include "platform/host/clock_tick.h"

namespace testing_pc {

scripted_pc::scripted_pc() {
    // Recognisable handlers, so a test can tell the one that was there before from ours.
    for (unsigned i = 0; i < 256; ++i) vectors_[i] = 0xF0000000u + i * 4;
}

void scripted_pc::type(std::string_view bytes) {
    for (char c : bytes) keys_.push_back(static_cast<std::uint8_t>(c));
}

void scripted_pc::type_extended(std::uint8_t scan_code) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
}

void scripted_pc::script_mouse(std::int16_t x_pixels, std::int16_t y_pixels, std::int16_t buttons) {
    mouse_script_.push_back({buttons, x_pixels, y_pixels});
}

std::size_t scripted_pc::count(std::string_view name) const {
    std::size_t n = 0;
    for (const call& c : calls) n += c.name == name;
    return n;
}

std::vector<const call*> scripted_pc::calls_named(std::string_view name) const {
    std::vector<const call*> out;
    for (const call& c : calls)
        if (c.name == name) out.push_back(&c);
    return out;
}

std::size_t scripted_pc::video_stores_since(std::size_t from) const {
    std::size_t n = 0;
    for (std::size_t i = from; i < calls.size(); ++i)
        n += calls[i].name == "poke16" || calls[i].name == "bios_scroll_up" || calls[i].name == "bios_write_char_attr";
    return n;
}

void scripted_pc::log(std::string name, std::vector<long> args) { calls.push_back({std::move(name), std::move(args)}); }

void scripted_pc::note_store() {
    if (pointer_visible()) stores_while_pointer_shown.push_back(calls.size() - 1);
}

std::uint16_t scripted_pc::dos_version() {
    log("dos_version");
    return dos_version_answer;
}

platform::dos_answer scripted_pc::dos_open(std::uint8_t mode, const char* name_z) {
    log("dos_open", {mode});
    return files_.open(mode, name_z);
}

platform::dos_answer scripted_pc::dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    log("dos_read", {handle, count});
    return files_.read(handle, count, buffer);
}

platform::dos_answer scripted_pc::dos_close(std::uint16_t handle) {
    log("dos_close", {handle});
    return files_.close(handle);
}

std::uint8_t scripted_pc::dos_char_input() {
    log("dos_char_input");
    if (keys_.empty()) {
        scripts_ran_out = true;
        return 27;
    }
    const std::uint8_t byte = keys_.front();
    keys_.pop_front();
    return byte;
}

void scripted_pc::exit_program(std::uint8_t status) {
    log("exit_program", {status});
    exit_status = status;
    throw program_exit{status};
}

platform::far_pointer scripted_pc::get_vector(std::uint8_t interrupt) {
    log("get_vector", {interrupt});
    return vectors_[interrupt];
}

void scripted_pc::set_vector(std::uint8_t interrupt, platform::far_pointer handler) {
    log("set_vector", {interrupt, static_cast<long>(handler)});
    vectors_[interrupt] = handler;
}

platform::video_state scripted_pc::bios_video_mode() {
    log("bios_video_mode");
    video.set_mode(video_mode);
    return {video_mode, video_columns, active_page};
}

void scripted_pc::bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                                 std::uint8_t bottom, std::uint8_t right) {
    log("bios_scroll_up", {lines, attribute, top, left, bottom, right});
    note_store();
    video.scroll_up(lines, attribute, top, left, bottom, right);
}

void scripted_pc::bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    log("bios_set_cursor", {page, row, column});
    video.set_cursor(page, row, column);
}

void scripted_pc::bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                                       std::uint16_t count) {
    log("bios_write_char_attr", {character, page, attribute, count});
    note_store();
    video.write_char_attr(character, page, attribute, count);
}

bool scripted_pc::bios_keystroke_waiting() {
    log("bios_keystroke_waiting");
    if (!keys_.empty()) return true;
    // A mouse script only counts while the viewer reads the mouse between two keyboard polls.
    if (!mouse_script_.empty() && mouse_read_since_poll_) {
        mouse_read_since_poll_ = false;
        return false;
    }
    // Nothing left to play: end the run the way a user would.
    scripts_ran_out = true;
    keys_.push_back(27);
    return true;
}

void scripted_pc::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
    log("poke16", {segment, offset, word});
    note_store();
    video.poke16(segment, offset, word);
}

std::uint16_t scripted_pc::peek16(std::uint16_t segment, std::uint16_t offset) {
    log("peek16", {segment, offset});
    return video.peek16(segment, offset);
}

void scripted_pc::wait_for_tick() {
    log("wait_for_tick", {static_cast<long>(now_us)});
    now_us = platform::host::next_tick_us(now_us);
}

std::uint16_t scripted_pc::mouse_reset() {
    log("mouse_reset");
    mouse.reset(mouse_present);
    return mouse.present() ? platform::host::mouse_driver_installed : 0;
}

void scripted_pc::mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) {
    log("mouse_set_ratio", {horizontal, vertical});
    mouse.set_ratio(horizontal, vertical);
}

platform::mouse_reading scripted_pc::mouse_read_state() {
    log("mouse_read_state");
    mouse_read_since_poll_ = true;
    if (!mouse_script_.empty()) {
        mouse_now_ = mouse_script_.front();
        mouse_script_.pop_front();
    }
    return mouse_now_;
}

void scripted_pc::mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) {
    log("mouse_set_text_pointer", {type, screen_mask, cursor_mask});
    mouse.set_text_pointer(type, screen_mask, cursor_mask);
}

void scripted_pc::mouse_show() {
    log("mouse_show");
    mouse.show();
}

void scripted_pc::mouse_hide() {
    log("mouse_hide");
    mouse.hide();
}

}  // namespace testing_pc
