// The DOS back-end: every PC service through its real interrupt, for the viewer built as a tiny-model
// .COM (CS = DS = ES = SS, all data within one 64 KiB segment).
#pragma once

#include "platform/pc.h"

namespace platform::dos {

class dos_pc final : public pc {
public:
    dos_pc() = default;

    // Points interrupt 23h at a handler that ignores Ctrl-Break, for the rest of the run: with BREAK
    // ON, DOS's own handler would end the program in the middle of any DOS call, the one that puts
    // the timer tick back among them. DOS restores 23h from the program segment prefix at the end.
    void ignore_ctrl_break();

    std::uint16_t dos_version() override;
    dos_answer dos_open(std::uint8_t mode, const char* name_z) override;
    dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override;
    dos_answer dos_close(std::uint16_t handle) override;
    std::uint8_t dos_char_input() override;
    [[noreturn]] void exit_program(std::uint8_t status) override;
    far_pointer get_vector(std::uint8_t interrupt) override;
    // Installing the tick counter first points it at the handler that is there, to which it passes
    // every tick on.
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

    // Returns when the tick counter has moved on; the viewer hooks the counter before it waits.
    void wait_for_tick() override;
    // The tick handler of the start-up code, in this program's own segment.
    far_pointer tick_counter_address() override;

    // Without a driver the mouse vector may be 0000:0000 on old DOS versions: the reset then answers
    // 0 without calling it, and the viewer makes no other mouse call.
    std::uint16_t mouse_reset() override;
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override;
    mouse_reading mouse_read_state() override;
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override;
    void mouse_show() override;
    void mouse_hide() override;
};

// Ends the program: through function 4Ch with the status, or on DOS 1, which lacks it, through
// interrupt 20h with status 0.
[[noreturn]] void end_program(std::uint8_t status);

}  // namespace platform::dos
