#include "platform/terminal/page_text.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "console/environment.h"
#include "console/screen.h"
#include "console/settings.h"
#include "help/topic_list.h"
#include "platform/host/clock_tick.h"
#include "platform/host/cp437.h"
#include "platform/host/video_memory.h"
#include "platform/pc.h"
#include "platform/runtime.h"

namespace platform::terminal {

namespace {

// The PC the pages are drawn on: DOS 5.0, colour text mode 3 and its video memory; no file, key,
// mouse or clock, none of which a page asks for.
class drawing_pc final : public pc {
public:
    const host::video_memory& video() const { return video_; }

    std::uint16_t dos_version() override { return 0x0005; }
    dos_answer dos_open(std::uint8_t, const char*) override { return {true, file_not_found}; }
    dos_answer dos_read(std::uint16_t, std::uint16_t, void*) override { return {true, invalid_handle}; }
    dos_answer dos_close(std::uint16_t) override { return {true, invalid_handle}; }
    std::uint8_t dos_char_input() override { return escape; }
    // Only a failure of the drawing could end the program here, and the pages would then be missing:
    // never a success.
    [[noreturn]] void exit_program(std::uint8_t) override { std::_Exit(1); }
    far_pointer get_vector(std::uint8_t interrupt) override { return vectors_[interrupt]; }
    void set_vector(std::uint8_t interrupt, far_pointer handler) override { vectors_[interrupt] = handler; }

    video_state bios_video_mode() override { return {video_.mode(), host::text_columns, 0}; }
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
    bool bios_keystroke_waiting() override { return false; }

    void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override {
        video_.poke16(segment, offset, word);
    }
    std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) override {
        return video_.peek16(segment, offset);
    }

    void wait_for_tick() override {}
    far_pointer tick_counter_address() override { return host::clock_tick_counter; }

    std::uint16_t mouse_reset() override { return 0; }
    void mouse_set_ratio(std::uint16_t, std::uint16_t) override {}
    mouse_reading mouse_read_state() override { return {0, 0, 0}; }
    void mouse_set_text_pointer(std::uint16_t, std::uint16_t, std::uint16_t) override {}
    void mouse_show() override {}
    void mouse_hide() override {}

private:
    static constexpr std::uint16_t file_not_found = 2, invalid_handle = 6;
    static constexpr std::uint8_t escape = 27;

    host::video_memory video_{3};
    std::array<far_pointer, 256> vectors_{};
};

void append_cell(std::string& line, std::uint16_t word, text_glyphs glyphs) {
    const auto code = static_cast<std::size_t>(word & 0xFF);
    if (glyphs == text_glyphs::ascii) {
        line += host::cp437_ascii[code];
        return;
    }
    const host::utf8_char c = host::encode_utf8(host::cp437_unicode[code]);
    line.append(c.bytes.data(), c.size);
}

}  // namespace

std::string page_text(int topic, text_glyphs glyphs) {
    drawing_pc machine;
    runtime rt(machine);
    console::environment env(rt);
    env.check_dos_version();
    env.check_video_mode();
    const console::display_settings settings;
    console::screen screen(machine, env, settings);
    help::topic_list topics(rt, screen);
    topics.build_tables();
    topics.show_topic(topic);

    const auto& cells = machine.video().screen(env.video_segment());
    const console::screen_area& area = console::working_area;
    std::string text;
    std::size_t blank_rows_pending = 0;
    for (int row = area.top; row <= area.bottom; ++row) {
        std::string line;
        for (int column = area.left; column <= area.right; ++column)
            append_cell(line, cells[static_cast<std::size_t>(row * host::text_columns + column)], glyphs);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            // Kept only once a line follows: between the page's lines, never above or below them.
            if (!text.empty()) ++blank_rows_pending;
            continue;
        }
        text.append(blank_rows_pending, '\n');
        blank_rows_pending = 0;
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace platform::terminal
