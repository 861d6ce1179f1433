#include "platform/web/web_pc.h"

namespace platform::web {

namespace {

constexpr std::uint16_t dos_5_0 = 0x0005;  // AL major 5, AH minor 0
constexpr std::uint8_t colour_text_mode = 3;
constexpr std::uint16_t driver_installed = 0xFFFF;

int clamp(std::int32_t value, int highest) {
    return value < 0 ? 0 : value > highest ? highest : static_cast<int>(value);
}

bool same_look(const host::text_pointer& a, const host::text_pointer& b) {
    if (a.visible != b.visible) return false;
    if (!a.visible) return true;
    return a.column == b.column && a.row == b.row && a.screen_mask == b.screen_mask && a.cursor_mask == b.cursor_mask;
}

}  // namespace

web_pc::web_pc(const std::uint8_t* settings, std::size_t size) : file_(settings, size), last_now_ms_(page_now_ms()) {}

// ---- The page

std::uint64_t web_pc::elapsed_us() {
    const std::uint32_t now = page_now_ms();
    elapsed_ms_ += static_cast<std::uint32_t>(now - last_now_ms_);
    last_now_ms_ = now;
    return elapsed_ms_ * 1000;
}

void web_pc::take_events() {
    page_event event{};
    for (std::int32_t kind = page_next_event(&event); kind != no_event; kind = page_next_event(&event)) {
        bool arrived = false;
        if (kind == key_event) {
            // A full queue drops the key: the viewer is not keeping up (an Escape is always kept).
            arrived = keys_.push({event.a != 0, static_cast<std::uint8_t>(event.b)});
        } else if (kind == mouse_event) {
            // The page's numbers are clamped, never trusted.
            const host::mouse_driver::cell where{clamp(event.a, host::text_columns - 1),
                                                 clamp(event.b, host::text_rows - 1)};
            arrived = mouse_.report(where, static_cast<std::uint16_t>(event.c & 7));
        }
        if (arrived) idle_.on(host::idle_input::input_arrived);
    }
}

void web_pc::wait_for_input(std::int32_t timeout_ms) {
    present();
    page_wait(timeout_ms);
    take_events();
}

void web_pc::present() {
    const host::text_pointer look = mouse_.pointer();
    if (presented_ && video_.generation() == presented_generation_ && same_look(look, presented_pointer_)) return;
    frame_ = video_.screen(video_.bios_segment());
    // The software pointer, as the driver draws it: the cell ANDed with the screen mask, XORed with the
    // cursor mask. Video memory itself is never changed by it.
    if (look.visible) {
        std::uint16_t& cell = frame_[static_cast<std::size_t>(look.row * host::text_columns + look.column)];
        cell = static_cast<std::uint16_t>((cell & look.screen_mask) ^ look.cursor_mask);
    }
    page_present(frame_.data());
    presented_ = true;
    presented_generation_ = video_.generation();
    presented_pointer_ = look;
}

// ---- DOS

std::uint16_t web_pc::dos_version() { return dos_5_0; }

dos_answer web_pc::dos_open(std::uint8_t mode, const char* name_z) { return file_.open(mode, name_z); }

dos_answer web_pc::dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    return file_.read(handle, count, buffer);
}

dos_answer web_pc::dos_close(std::uint16_t handle) { return file_.close(handle); }

std::uint8_t web_pc::dos_char_input() {
    take_events();
    while (keys_.empty()) wait_for_input(wait_forever);
    idle_.on(host::idle_input::key_read);
    return keys_.pop_byte();
}

void web_pc::exit_program(std::uint8_t status) {
    // The screen stays as last drawn, as the PC's does.
    present();
    page_exit(status);
}

far_pointer web_pc::get_vector(std::uint8_t interrupt) { return vectors_[interrupt]; }

void web_pc::set_vector(std::uint8_t interrupt, far_pointer handler) { vectors_[interrupt] = handler; }

// ---- BIOS video and keyboard, video memory, timer

video_state web_pc::bios_video_mode() { return {colour_text_mode, static_cast<std::uint8_t>(host::text_columns), 0}; }

void web_pc::bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                            std::uint8_t bottom, std::uint8_t right) {
    video_.scroll_up(lines, attribute, top, left, bottom, right);
}

void web_pc::bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    video_.set_cursor(page, row, column);
}

void web_pc::bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                                  std::uint16_t count) {
    video_.write_char_attr(character, page, attribute, count);
}

bool web_pc::bios_keystroke_waiting() {
    take_events();
    // The viewer polls without pause; once it has seen that nothing is going on, the poll suspends
    // here until the page has something, so an idle page runs nothing at all.
    if (keys_.empty() && idle_.on(host::idle_input::poll_found_nothing)) {
        while (idle_.idle()) wait_for_input(wait_forever);
    }
    return !keys_.empty();
}

void web_pc::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
    video_.poke16(segment, offset, word);
}

std::uint16_t web_pc::peek16(std::uint16_t segment, std::uint16_t offset) { return video_.peek16(segment, offset); }

void web_pc::wait_for_tick() {
    idle_.on(host::idle_input::pause_began);
    // Ticks fall on a fixed grid from the start of the run, as the timer's do. Inputs that come
    // meanwhile are queued for the viewer, which reads them after the pause.
    const std::uint64_t next_tick = (elapsed_us() / tick_microseconds + 1) * tick_microseconds;
    for (std::uint64_t now = elapsed_us(); now < next_tick; now = elapsed_us())
        wait_for_input(static_cast<std::int32_t>((next_tick - now + 999) / 1000));
}

// ---- Mouse driver: always there; the page reports cells

std::uint16_t web_pc::mouse_reset() {
    mouse_.reset(true);
    return driver_installed;
}

void web_pc::mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) {
    mouse_.set_ratio(horizontal, vertical);
}

mouse_reading web_pc::mouse_read_state() {
    take_events();
    const host::mouse_driver::read_result read = mouse_.read();
    if (read.changed) idle_.on(host::idle_input::mouse_state_given);
    return read.reading;
}

void web_pc::mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) {
    mouse_.set_text_pointer(type, screen_mask, cursor_mask);
}

void web_pc::mouse_show() { mouse_.show(); }

void web_pc::mouse_hide() { mouse_.hide(); }

}  // namespace platform::web
