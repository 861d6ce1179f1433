// The test back-end: a PC whose video memory, cursor, keyboard, mouse, clock and calls can be set and
// inspected. It cannot hang a test: when both its key and mouse scripts have run out it answers Escape,
// and exit_program unwinds to the test instead of ending the process.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host/emulated_pc.h"
#include "platform/host/mouse_driver.h"
#include "platform/host/posix_files.h"
#include "platform/host/video_memory.h"
#include "platform/pc.h"

namespace testing_pc {

// What exit_program throws; the test catches it.
struct program_exit {
    int status;
};

// Runs a body that should end the program, which unwinds from exit_program with program_exit (or
// another end with a status); gives the status it ended with, or -1 when the body returned without
// ending the program.
template <typename End = program_exit, typename Body>
int run_to_exit(Body&& body) {
    try {
        body();
    } catch (const End& e) {
        return e.status;
    }
    return -1;
}

struct call {
    std::string name;
    std::vector<long> args;
};

class scripted_pc final : public platform::pc {
public:
    scripted_pc();

    // Where its tick counter is: apart from every handler the vector table starts with.
    static constexpr platform::far_pointer tick_counter = 0x7C1C0000u;

    // Settings of the machine.
    std::uint16_t dos_version_answer = platform::host::dos_5_0;
    std::uint8_t video_mode = platform::host::colour_text_mode;
    std::uint8_t video_columns = 80;
    std::uint8_t active_page = 0;
    bool mouse_present = true;

    // Scripts. Keys are the bytes DOS function 07h gives; mouse states are taken one per poll.
    void type(std::string_view bytes);
    void type_extended(std::uint8_t scan_code);
    void script_mouse(std::int16_t x_pixels, std::int16_t y_pixels, std::int16_t buttons);
    void script_mouse_cell(int column, int row, std::int16_t buttons) {
        script_mouse(static_cast<std::int16_t>(column * 8), static_cast<std::int16_t>(row * 8), buttons);
    }

    // What happened.
    platform::host::video_memory video{platform::host::colour_text_mode};
    std::vector<call> calls;
    std::uint64_t now_us = 0;
    int exit_status = -1;
    bool scripts_ran_out = false;
    platform::host::mouse_driver mouse;  // the driver's show/hide counter, text pointer and ratios

    std::size_t count(std::string_view name) const;
    bool called(std::string_view name) const { return count(name) > 0; }
    std::vector<const call*> calls_named(std::string_view name) const;
    bool pointer_visible() const { return mouse.shown(); }
    platform::far_pointer vector(std::uint8_t interrupt) const { return vectors_[interrupt]; }
    // The 16-bit stores into video memory since call index `from`.
    std::size_t video_stores_since(std::size_t from) const;
    // The call indices of the video stores (poke16, BIOS scroll or write) made while the pointer was shown.
    std::vector<std::size_t> stores_while_pointer_shown;

    // platform::pc
    std::uint16_t dos_version() override;
    platform::dos_answer dos_open(std::uint8_t mode, const char* name_z) override;
    platform::dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override;
    platform::dos_answer dos_close(std::uint16_t handle) override;
    std::uint8_t dos_char_input() override;
    [[noreturn]] void exit_program(std::uint8_t status) override;
    platform::far_pointer get_vector(std::uint8_t interrupt) override;
    void set_vector(std::uint8_t interrupt, platform::far_pointer handler) override;
    platform::video_state bios_video_mode() override;
    void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                        std::uint8_t bottom, std::uint8_t right) override;
    void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
    void bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                              std::uint16_t count) override;
    bool bios_keystroke_waiting() override;
    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override;
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) override;
    void wait_for_tick() override;
    platform::far_pointer tick_counter_address() override { return tick_counter; }
    std::uint16_t mouse_reset() override;
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override;
    platform::mouse_reading mouse_read_state() override;
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override;
    void mouse_show() override;
    void mouse_hide() override;

private:
    void log(std::string name, std::vector<long> args = {});
    void note_store();  // after the store's log entry

    std::deque<std::uint8_t> keys_;
    std::deque<platform::mouse_reading> mouse_script_;
    platform::mouse_reading mouse_now_{0, 0, 0};
    bool mouse_read_since_poll_ = true;
    platform::far_pointer vectors_[256];
    platform::host::posix_files files_;
};

}  // namespace testing_pc
