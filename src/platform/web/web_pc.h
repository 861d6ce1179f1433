// The web back-end: the viewer's PC in a browser page. Video memory and the mouse driver's state are
// the shared host units, the key queue and the idle rule the ones the terminal uses; the page stands
// for the keyboard, the mouse, the clock and the display, through the imports of page.h. The viewer
// polls without pause; once the idle rule says it has seen that nothing is going on, the module hands
// the screen to the page and suspends until the user does something, so an idle page runs no code.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/clock_tick.h"
#include "platform/host/idle_rule.h"
#include "platform/host/key_queue.h"
#include "platform/host/mouse_driver.h"
#include "platform/host/text_mode.h"
#include "platform/host/text_pointer.h"
#include "platform/host/video_memory.h"
#include "platform/pc.h"
#include "platform/web/page.h"
#include "platform/web/page_file.h"

namespace platform::web {

class web_pc final : public pc {
public:
    // The settings file's bytes, or null for none; they must outlive the run.
    web_pc(const std::uint8_t* settings, std::size_t size);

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
    far_pointer tick_counter_address() override { return host::clock_tick_counter; }

    std::uint16_t mouse_reset() override;
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override;
    mouse_reading mouse_read_state() override;
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override;
    void mouse_show() override;
    void mouse_hide() override;

private:
    void take_events();
    void wait_for_input(std::int32_t timeout_ms);
    void present();
    std::uint64_t elapsed_us();

    host::video_memory video_{3};
    host::mouse_driver mouse_;
    host::key_queue keys_;
    host::idle_rule idle_;
    page_file file_;
    std::array<far_pointer, 256> vectors_{};

    // The page's clock wraps at 2^32 ms; the run's own count does not.
    std::uint32_t last_now_ms_ = 0;
    std::uint64_t elapsed_ms_ = 0;

    // What the page was last given, so an unchanged screen is not handed over again.
    std::array<std::uint16_t, host::video_memory::cells> frame_{};
    bool presented_ = false;
    std::uint32_t presented_generation_ = 0;
    host::text_pointer presented_pointer_{};
};

}  // namespace platform::web
