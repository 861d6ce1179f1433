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
#include "forwarding_pc.h"
#include "help/topic_list.h"
#include "platform/host/video_memory.h"
#include "platform/runtime.h"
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

class frame_recorder final : public forwarding_pc {
public:
    explicit frame_recorder(scripted_pc& machine) : forwarding_pc(machine), pc_(machine) {}

    std::vector<screen_frame> frames;

    std::uint8_t dos_char_input() override {
        take_frame();
        return pc_.dos_char_input();
    }
    [[noreturn]] void exit_program(std::uint8_t status) override {
        take_frame();
        pc_.exit_program(status);
    }
    bool bios_keystroke_waiting() override {
        take_frame();
        return pc_.bios_keystroke_waiting();
    }
    void wait_for_tick() override {
        take_frame();
        pc_.wait_for_tick();
    }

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
