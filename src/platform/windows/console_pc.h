// The Windows console back-end: the viewer's PC in a Win32 console, the emulated PC over the console
// of console.h. The console stands for the keyboard, the mouse, the clock and the display: cells go
// out as the console's own (the PC's attribute byte has the console's layout), characters through the
// one code page 437 chart. Once the idle rule says the viewer has seen that nothing is going on, the
// back-end waits on the console's input, without spinning.
#pragma once

#include <cstdint>

#include "platform/host/emulated_pc.h"
#include "platform/host/resize_rule.h"
#include "platform/windows/console.h"
#include "platform/windows/win32_files.h"

namespace platform::windows {

class console_pc final : public host::emulated_pc<console_pc> {
public:
    console_pc() = default;
    [[noreturn]] void exit_program(std::uint8_t status) override;

private:
    friend class host::emulated_pc<console_pc>;
    bool attach() { return true; }  // a program without a console was refused before it began
    void poll_input();
    void take_input();
    void show_screen();
    void wait_input(std::uint64_t limit_us);
    std::uint64_t elapsed_us() const { return console_.elapsed_us(); }
    win32_files& files() { return files_; }
    void mouse_used();

    void show_note();
    void clear_note();

    console console_;
    win32_files files_;
    host::resize_rule resizes_;
    bool mouse_taken_ = false;
    std::uint64_t last_take_us_ = 0;  // when the console's input was last taken

    // The window as last taken (at the start and at each resize): its top-left is where the screen is
    // drawn, its size whether the screen fits.
    window_box window_ = console_.window();
    // What the console shows of the screen, so an unchanged row is not written again.
    screen_cells_array shown_{};
    bool shown_valid_ = false;
    // The size note, while the window is too small: its row, and the cells it took from the row's start.
    int note_row_ = 0;
    int note_length_ = 0;
};

}  // namespace platform::windows
