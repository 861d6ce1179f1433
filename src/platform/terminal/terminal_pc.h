// The real back-end: the viewer's PC on the terminal the program runs in. Video memory is shown by
// the presenter, keys and the mouse come through the input decoder, files are POSIX files, and the
// timer is a monotonic clock. The terminal is left alone until the viewer first needs it, and only
// when it can run there, so a run that the checks reject leaves the screen exactly as it was.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/posix_files.h"
#include "platform/host/video_memory.h"
#include "platform/pc.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/presenter.h"

namespace platform::terminal {

// What the terminal in standard input and output can do, read from terminfo and the locale. Reading
// it writes nothing to the terminal.
struct terminal_profile {
    bool usable = false;         // a terminal of at least 80x25 on both ends that can address the cursor
    bool reports_mouse = false;  // xterm-style mouse reports can be asked for
    terminal_caps caps;
    std::vector<key_string> keys;
    std::string enable_acs;               // enacs
    std::string keypad_on, keypad_off;    // smkx, rmkx
    std::string cursor_off, cursor_on;    // civis, cnorm (or their common forms)
    std::string park_cursor;              // to the start of row 24, where the shell's prompt goes

    static terminal_profile probe();
};

class terminal_pc final : public pc {
public:
    terminal_pc();
    ~terminal_pc();
    terminal_pc(const terminal_pc&) = delete;
    terminal_pc& operator=(const terminal_pc&) = delete;

    std::uint16_t dos_version() override;
    dos_answer dos_open(std::uint8_t mode, const char* name_z) override;
    dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override;
    dos_answer dos_close(std::uint16_t handle) override;
    std::uint8_t dos_char_input() override;
    [[noreturn]] void exit_program(std::uint8_t status) override;
    far_pointer get_vector(std::uint8_t interrupt) override;
    void set_vector(std::uint8_t interrupt, far_pointer handler) override;

    video_state bios_video_mode() override;
    void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                        std::uint8_t bottom, std::uint8_t right) override;
    void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
    void bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                              std::uint16_t count) override;

    bool bios_keystroke_waiting() override;

    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override;
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) override;

    void wait_for_tick() override;

    std::uint16_t mouse_reset() override;
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override;
    mouse_reading mouse_read_state() override;
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override;
    void mouse_show() override;
    void mouse_hide() override;

private:
    using clock = std::chrono::steady_clock;
    using microseconds = std::chrono::microseconds;

    // The mouse driver's state: what the terminal reported, what the viewer has been given, and
    // the software text pointer.
    struct mouse_driver {
        bool present = false;
        std::deque<mouse_reading> pending;   // reports the viewer has not read yet, oldest first
        mouse_reading current{};             // what a read gives when nothing is pending
        std::optional<mouse_event> pointer_cell;  // the newest reported cell
        int show_counter = -1;                    // visible at 0
        std::uint16_t pointer_type = 0;
        std::uint16_t screen_mask = 0x77FF;
        std::uint16_t cursor_mask = 0x7700;
        std::uint16_t horizontal_ratio = 8;
        std::uint16_t vertical_ratio = 16;
    };

    // The terminal
    bool take_terminal();
    std::string enter_sequence() const;
    std::string leave_sequence() const;
    std::uint16_t shown_segment() const;
    text_pointer pointer() const;
    void flush_screen();
    void repaint();
    [[noreturn]] void lose_terminal();

    // Input
    void pump(std::optional<microseconds> limit);
    std::optional<microseconds> wait_limit(std::optional<microseconds> limit) const;
    void read_terminal();
    void take_events();
    void take_key(const pc_key& key);
    void take_mouse(const mouse_event& event);
    void note_arrival();
    void handle_signals();
    void wait_for_input();
    microseconds elapsed() const;
    std::uint64_t now_ms() const;

    const clock::time_point start_;
    terminal_profile profile_;
    host::video_memory video_;
    host::posix_files files_;
    presenter presenter_;
    input_decoder decoder_;
    bool active_ = false;
    bool mouse_reporting_ = false;
    std::deque<std::uint8_t> key_bytes_;
    mouse_driver mouse_;
    std::array<far_pointer, 256> vectors_{};
    std::string frame_;

    // Whether the viewer is idle: its last keystroke poll found nothing and nothing it can see
    // has changed since (no key or mouse report arrived, no key read, no new mouse state given,
    // no pause).
    bool last_poll_quiet_ = false;
    bool changed_since_poll_ = false;
    std::uint32_t arrivals_ = 0;  // keys and mouse states taken from the terminal so far
};

}  // namespace platform::terminal
