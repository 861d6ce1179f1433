// The emulated PC every back-end over emulated hardware builds on: video memory, the mouse driver, the
// key queue, the vector table, the services that only forward to them, and the idle protocol (when a
// viewer that polls without pause may be left waiting). A back-end derives from it, naming itself:
//
//     class my_pc final : public host::emulated_pc<my_pc> { friend class host::emulated_pc<my_pc>; ... };
//
// and provides these hooks (private is fine, with the friend line above):
//
//     bool attach();                   // the machine is there to show and type on; false: nobody can type
//                                      // (then keys read as Escape and the video mode as one the viewer rejects);
//                                      // asked before every service that shows or reads, so cheap once true
//     void poll_input();               // take what has arrived, without waiting
//     void show_screen();              // bring what the user sees up to video memory and the pointer
//     void wait_input(std::uint64_t limit_us);  // block until input arrives or the limit (wait_forever) passes;
//                                      // what arrived is taken
//     std::uint64_t elapsed_us();      // a monotonic clock, microseconds from the start of the run
//     F& files();                      // the DOS handle services: open(mode, name), read(handle, count,
//                                      // buffer) and close(handle), each giving a dos_answer
//     [[noreturn]] void exit_program(std::uint8_t status) override;  // the end: the back-end's own
//
// and may provide these, which do nothing of their own otherwise:
//
//     bool mouse_attached();           // whether a reset finds a driver (default: always)
//     void mouse_used();               // before each driver service but the reset
//
// Input reaches the PC one way only: key_arrived() and mouse_arrived(), called by the back-end while it
// takes input (in poll_input, wait_input or wherever else it reads). Each says whether it changed
// anything, and notes that for the idle rule itself, so no back-end can forget a notification. What the
// back-end reads to show the screen: video() and mouse().pointer(); set_video_mode() fixes the mode
// before the run (colour text by default).
//
// A template rather than a second virtual layer: the one PC of a program is then a single final class,
// whose calls link-time optimisation can make direct (the web build relies on it).
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/clock_tick.h"
#include "platform/host/idle_rule.h"
#include "platform/host/key_queue.h"
#include "platform/host/mouse_driver.h"
#include "platform/host/pc_keyboard.h"
#include "platform/host/text_mode.h"
#include "platform/host/video_memory.h"
#include "platform/pc.h"

namespace platform::host {

// The DOS an emulated PC says it runs.
inline constexpr std::uint16_t dos_5_0 = 0x0005;  // AL major 5, AH minor 0

// Outside every mode the viewer's check knows, so it ends the run before anything is drawn.
inline constexpr std::uint8_t rejected_video_mode = 0xFF;

// No limit on a wait for input.
inline constexpr std::uint64_t wait_forever = ~std::uint64_t{0};

template <class Backend>
class emulated_pc : public pc {
public:
    std::uint16_t dos_version() override { return dos_5_0; }
    dos_answer dos_open(std::uint8_t mode, const char* name_z) override { return self().files().open(mode, name_z); }
    dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override {
        return self().files().read(handle, count, buffer);
    }
    dos_answer dos_close(std::uint16_t handle) override { return self().files().close(handle); }

    std::uint8_t dos_char_input() override {
        if (!self().attach()) return escape_code;  // nobody can type: as if the user left
        if (keys_.empty()) self().poll_input();
        while (keys_.empty()) {
            self().show_screen();
            if (keys_.empty()) self().wait_input(wait_forever);  // showing may have read the key already
        }
        idle_.on(idle_input::key_read);
        return keys_.pop_byte();
    }

    far_pointer get_vector(std::uint8_t interrupt) override { return vectors_[interrupt]; }
    void set_vector(std::uint8_t interrupt, far_pointer handler) override { vectors_[interrupt] = handler; }

    video_state bios_video_mode() override {
        constexpr auto columns = static_cast<std::uint8_t>(text_columns);
        if (!self().attach()) return {rejected_video_mode, columns, 0};
        return {video_.mode(), columns, 0};
    }
    void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                        std::uint8_t bottom, std::uint8_t right) override {
        video_.scroll_up(lines, attribute, top, left, bottom, right);
    }
    void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) override {
        video_.set_cursor(page, row, column);
    }
    void bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                              std::uint16_t count) override {
        video_.write_char_attr(character, page, attribute, count);
    }

    bool bios_keystroke_waiting() override {
        if (!self().attach()) return true;  // the Escape dos_char_input will give
        self().poll_input();
        // The viewer polls without pause; once it has seen that nothing is going on, the poll waits
        // here for input instead, so an idle viewer takes no CPU.
        if (keys_.empty() && idle_.on(idle_input::poll_found_nothing)) {
            while (idle_.idle()) {
                self().show_screen();
                if (idle_.idle()) self().wait_input(wait_forever);  // showing may have read input already
            }
        }
        return !keys_.empty();
    }

    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override {
        video_.poke16(segment, offset, word);
    }
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) override {
        return video_.peek16(segment, offset);
    }

    void wait_for_tick() override {
        idle_.on(idle_input::pause_began);
        self().attach();
        self().show_screen();
        // Input that comes meanwhile is queued for the viewer, which reads it after the pause.
        const std::uint64_t next = next_tick_us(self().elapsed_us());
        for (std::uint64_t now = self().elapsed_us(); now < next; now = self().elapsed_us())
            self().wait_input(next - now);
    }
    far_pointer tick_counter_address() override { return clock_tick_counter; }

    std::uint16_t mouse_reset() override {
        mouse_.reset(self().mouse_attached());
        return mouse_.present() ? mouse_driver_installed : 0;
    }
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override {
        self().mouse_used();
        mouse_.set_ratio(horizontal, vertical);
    }
    mouse_reading mouse_read_state() override {
        self().mouse_used();
        if (self().attach()) self().poll_input();
        const mouse_driver::read_result read = mouse_.read();
        if (read.changed) idle_.on(idle_input::mouse_state_given);
        return read.reading;
    }
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override {
        self().mouse_used();
        mouse_.set_text_pointer(type, screen_mask, cursor_mask);
    }
    void mouse_show() override {
        self().mouse_used();
        mouse_.show();
    }
    void mouse_hide() override {
        self().mouse_used();
        mouse_.hide();
    }

protected:
    explicit emulated_pc(std::uint8_t video_mode = colour_text_mode) : video_(video_mode) {}
    ~emulated_pc() = default;

    // A key from the user. False when a full queue dropped it: the viewer is not keeping up (an
    // Escape is always kept).
    bool key_arrived(const pc_key& key) { return noted(keys_.push(key)); }
    // Where the mouse is (a text cell) and the buttons held. A cell off the screen is taken as the
    // nearest one on it: the numbers come from outside and are never trusted.
    bool mouse_arrived(int column, int row, std::uint16_t buttons) {
        const mouse_driver::cell where{clamped(column, text_columns - 1), clamped(row, text_rows - 1)};
        return noted(mouse_.report(where, buttons));
    }

    const video_memory& video() const { return video_; }
    void set_video_mode(std::uint8_t mode) { video_.set_mode(mode); }
    const mouse_driver& mouse() const { return mouse_; }
    bool key_queue_full() const { return keys_.full(); }
    bool key_queue_empty() const { return keys_.empty(); }

    // The defaults of the optional hooks.
    bool mouse_attached() { return true; }
    void mouse_used() {}

private:
    Backend& self() { return static_cast<Backend&>(*this); }

    bool noted(bool changed) {
        if (changed) idle_.on(idle_input::input_arrived);
        return changed;
    }
    static int clamped(int value, int highest) { return value < 0 ? 0 : value > highest ? highest : value; }

    video_memory video_;
    mouse_driver mouse_;
    key_queue keys_;
    idle_rule idle_;
    std::array<far_pointer, 256> vectors_{};
};

}  // namespace platform::host
