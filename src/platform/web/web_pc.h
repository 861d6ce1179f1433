// The web back-end: the viewer's PC in a browser page, the emulated PC over the imports of page.h. The
// page stands for the keyboard, the mouse, the clock and the display. Once the idle rule says the viewer
// has seen that nothing is going on, the module hands the screen to the page and suspends until the user
// does something, so an idle page runs no code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/emulated_pc.h"
#include "platform/host/text_pointer.h"
#include "platform/host/video_memory.h"
#include "platform/web/page_file.h"

namespace platform::web {

class web_pc final : public host::emulated_pc<web_pc> {
public:
    // The settings file's bytes, or null for none; they must outlive the run.
    web_pc(const std::uint8_t* settings, std::size_t size);

    [[noreturn]] void exit_program(std::uint8_t status) override;

private:
    friend class host::emulated_pc<web_pc>;

    bool attach() { return true; }
    void poll_input();
    void show_screen();
    void wait_input(std::uint64_t limit_us);
    std::uint64_t elapsed_us();
    page_file& files() { return file_; }

    page_file file_;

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
