// The screens the real viewer draws, caught where the terminal back-end would flush them: the viewer
// runs on the scripted PC, and every keyboard poll, key read, tick wait or exit that finds video memory
// changed since the last one takes a copy of the colour screen and its written cells.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/environment.h"
#include "console/screen.h"
#include "console/settings.h"
#include "control/program.h"
#include "help/topic_list.h"
#include "platform/runtime.h"
#include "platform/host/video_memory.h"
#include "scripted_pc.h"

namespace testing_pc {

// A topic's page drawn alone on a fresh colour screen with the default settings.
inline void draw_page_alone(scripted_pc& pc, int topic) {
    platform::runtime rt(pc);
    console::environment env(rt);
    env.check_dos_version();
    env.check_video_mode();
    console::display_settings settings;
    console::screen screen(pc, env, settings);
    help::topic_list topics(rt, screen);
    topics.build_tables();
    topics.show_topic(topic);
}

struct screen_frame {
    std::array<std::uint16_t, platform::host::video_memory::cells> cells{};
    std::array<std::uint8_t, platform::host::video_memory::cells> written{};
};

class frame_recorder final : public platform::pc {
public:
    explicit frame_recorder(scripted_pc& machine) : pc_(machine) {}

    std::vector<screen_frame> frames;

    std::uint16_t dos_version() override { return pc_.dos_version(); }
    platform::dos_answer dos_open(std::uint8_t mode, const char* name_z) override { return pc_.dos_open(mode, name_z); }
    platform::dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) override {
        return pc_.dos_read(handle, count, buffer);
    }
    platform::dos_answer dos_close(std::uint16_t handle) override { return pc_.dos_close(handle); }
    std::uint8_t dos_char_input() override {
        take_frame();
        return pc_.dos_char_input();
    }
    [[noreturn]] void exit_program(std::uint8_t status) override {
        take_frame();
        pc_.exit_program(status);
    }
    platform::far_pointer get_vector(std::uint8_t interrupt) override { return pc_.get_vector(interrupt); }
    void set_vector(std::uint8_t interrupt, platform::far_pointer handler) override {
        pc_.set_vector(interrupt, handler);
    }
    platform::video_state bios_video_mode() override { return pc_.bios_video_mode(); }
    void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                        std::uint8_t bottom, std::uint8_t right) override {
        pc_.bios_scroll_up(lines, attribute, top, left, bottom, right);
    }
    void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) override {
        pc_.bios_set_cursor(page, row, column);
    }
    void bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                              std::uint16_t count) override {
        pc_.bios_write_char_attr(character, page, attribute, count);
    }
    bool bios_keystroke_waiting() override {
        take_frame();
        return pc_.bios_keystroke_waiting();
    }
    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override {
        pc_.poke16(segment, offset, word);
    }
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) override { return pc_.peek16(segment, offset); }
    void wait_for_tick() override {
        take_frame();
        pc_.wait_for_tick();
    }
    platform::far_pointer tick_counter_address() override { return pc_.tick_counter_address(); }
    std::uint16_t mouse_reset() override { return pc_.mouse_reset(); }
    void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) override {
        pc_.mouse_set_ratio(horizontal, vertical);
    }
    platform::mouse_reading mouse_read_state() override { return pc_.mouse_read_state(); }
    void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) override {
        pc_.mouse_set_text_pointer(type, screen_mask, cursor_mask);
    }
    void mouse_show() override { pc_.mouse_show(); }
    void mouse_hide() override { pc_.mouse_hide(); }

private:
    void take_frame() {
        if (pc_.video.generation() == generation_) return;
        generation_ = pc_.video.generation();
        screen_frame frame;
        frame.cells = pc_.video.screen(platform::host::colour_segment);
        frame.written = pc_.video.written(platform::host::colour_segment);
        frames.push_back(frame);
    }

    scripted_pc& pc_;
    std::uint32_t generation_ = 0;
};

// The opening screen and the screen after each of `downs` Down presses (and whatever the way out
// changes), as the viewer draws them on a colour screen.
inline std::vector<screen_frame> viewer_frames(int downs) {
    scripted_pc machine;
    for (int i = 0; i < downs; ++i) machine.type_extended(80);
    frame_recorder recorder(machine);
    run_to_exit([&] { control::run_program(recorder); });
    return recorder.frames;
}

}  // namespace testing_pc
