#include "platform/web/web_pc.h"

#include "platform/web/page.h"

namespace platform::web {

namespace {

bool same_look(const host::text_pointer& a, const host::text_pointer& b) {
    if (a.visible != b.visible) return false;
    if (!a.visible) return true;
    return a.column == b.column && a.row == b.row && a.screen_mask == b.screen_mask && a.cursor_mask == b.cursor_mask;
}

// The page's wait takes milliseconds; a partial one is waited whole, so the tick has come when it ends.
std::int32_t as_timeout_ms(std::uint64_t limit_us) {
    if (limit_us == host::wait_forever) return wait_forever;
    const std::uint64_t ms = (limit_us + 999) / 1000;
    constexpr std::uint64_t longest = 0x7FFFFFFF;
    return static_cast<std::int32_t>(ms < longest ? ms : longest);
}

}  // namespace

web_pc::web_pc(const std::uint8_t* settings, std::size_t size) : file_(settings, size), last_now_ms_(page_now_ms()) {}

std::uint64_t web_pc::elapsed_us() {
    const std::uint32_t now = page_now_ms();
    elapsed_ms_ += static_cast<std::uint32_t>(now - last_now_ms_);
    last_now_ms_ = now;
    return elapsed_ms_ * 1000;
}

void web_pc::poll_input() {
    page_event event{};
    for (std::int32_t kind = page_next_event(&event); kind != no_event; kind = page_next_event(&event)) {
        if (kind == key_event) key_arrived({event.a != 0, static_cast<std::uint8_t>(event.b)});
        else if (kind == mouse_event) mouse_arrived(event.a, event.b, static_cast<std::uint16_t>(event.c & 7));
    }
}

void web_pc::wait_input(std::uint64_t limit_us) {
    show_screen();
    page_wait(as_timeout_ms(limit_us));
    poll_input();
}

void web_pc::show_screen() {
    const host::text_pointer look = mouse().pointer();
    if (presented_ && video().generation() == presented_generation_ && same_look(look, presented_pointer_)) return;
    frame_ = video().screen(video().bios_segment());
    // The software pointer, drawn into the copy only.
    if (look.visible) {
        std::uint16_t& cell = frame_[static_cast<std::size_t>(look.row * host::text_columns + look.column)];
        cell = look.over(cell);
    }
    page_present(frame_.data(), video().screen(video().bios_segment()).data());
    presented_ = true;
    presented_generation_ = video().generation();
    presented_pointer_ = look;
}

void web_pc::exit_program(std::uint8_t status) {
    // The screen stays as last drawn, as the PC's does.
    show_screen();
    page_exit(status);
}

}  // namespace platform::web
