#include "platform/terminal/page_text.h"

#include <cstdint>
#include <cstdlib>

#include "console/environment.h"
#include "console/screen.h"
#include "console/settings.h"
#include "help/topic_list.h"
#include "platform/host/cp437.h"
#include "platform/host/emulated_pc.h"
#include "platform/runtime.h"

namespace platform::terminal {

namespace {

// The PC the pages are drawn on: the emulated PC in colour text mode, with no file and no mouse. A page
// takes no input, so whatever would wait for some ends the run instead of hanging it.
class drawing_pc final : public host::emulated_pc<drawing_pc> {
    friend class host::emulated_pc<drawing_pc>;

public:
    using emulated_pc::video;

    // Only a failure of the drawing could end the run, and the pages would then be missing: never a
    // success.
    [[noreturn]] void exit_program(std::uint8_t) override { std::_Exit(1); }

private:
    struct no_files {
        static constexpr std::uint16_t file_not_found = 2, invalid_handle = 6;
        dos_answer open(std::uint8_t, const char*) { return {true, file_not_found}; }
        dos_answer read(std::uint16_t, std::uint16_t, void*) { return {true, invalid_handle}; }
        dos_answer close(std::uint16_t) { return {true, invalid_handle}; }
    };

    bool attach() { return true; }
    void poll_input() {}
    void show_screen() {}
    [[noreturn]] void wait_input(std::uint64_t) { exit_program(1); }
    std::uint64_t elapsed_us() { return 0; }
    no_files& files() { return files_; }
    bool mouse_attached() { return false; }

    no_files files_;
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
