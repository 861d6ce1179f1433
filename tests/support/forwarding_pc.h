// A back-end that hands every service on to another one: the base of the test back-ends that watch
// what the viewer does (catching its frames, pacing its inputs) without changing it. They override
// only the services they watch.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/pc.h"

namespace testing_pc {

class forwarding_pc : public platform::pc {
public:
    explicit forwarding_pc(platform::pc& inner) : inner_(inner) {}

    std::uint16_t dos_version() override { return inner_.dos_version(); }
    platform::dos_answer dos_open(std::uint8_t mode, const char* name_z) override {
        return inner_.dos_open(mode, name_z);
    }
    platform::dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override {
        return inner_.dos_read(handle, count, buffer);
    }
    platform::dos_answer dos_close(std::uint16_t handle) override { return inner_.dos_close(handle); }
    std::uint8_t dos_char_input() override { return inner_.dos_char_input(); }
    [[noreturn]] void exit_program(std::uint8_t status) override {
        inner_.exit_program(status);
        std::abort();  // not reached: the compiler cannot see through the virtual call that it ends
    }
    platform::far_pointer get_vector(std::uint8_t interrupt) override { return inner_.get_vector(interrupt); }
    void set_vector(std::uint8_t interrupt, platform::far_pointer handler) override {
        inner_.set_vector(interrupt, handler);
    }
    platform::video_state bios_video_mode() override { return inner_.bios_video_mode(); }
    void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                        std::uint8_t bottom, std::uint8_t right) override {
        inner_.bios_scroll_up(lines, attribute, top, left, bottom, right);
    }
    void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) override {
        inner_.bios_set_cursor(page, row, column);
    }
    void bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                              std::uint16_t count) override {
        inner_.bios_write_char_attr(character, page, attribute, count);
    }
    bool bios_keystroke_waiting() override { return inner_.bios_keystroke_waiting(); }
    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override {
        inner_.poke16(segment, offset, word);
    }
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) override {
        return inner_.peek16(segment, offset);
    }
    void wait_for_tick() override { inner_.wait_for_tick(); }
    platform::far_pointer tick_counter_address() override { return inner_.tick_counter_address(); }
    std::uint16_t mouse_reset() override { return inner_.mouse_reset(); }
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override {
        inner_.mouse_set_ratio(horizontal, vertical);
    }
    platform::mouse_reading mouse_read_state() override { return inner_.mouse_read_state(); }
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override {
        inner_.mouse_set_text_pointer(type, screen_mask, cursor_mask);
    }
    void mouse_show() override { inner_.mouse_show(); }
    void mouse_hide() override { inner_.mouse_hide(); }

protected:
    ~forwarding_pc() = default;

private:
    platform::pc& inner_;
};

}  // namespace testing_pc
