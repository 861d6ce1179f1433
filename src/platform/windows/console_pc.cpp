#include "platform/windows/console_pc.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "platform/host/cp437.h"
#include "platform/host/window_fit.h"

namespace platform::windows {

namespace {

constexpr int columns = host::text_columns;
constexpr int rows = host::text_rows;
// How often an idle viewer looks at the window's size: a quarter of a second.
constexpr std::uint64_t window_check_us = 250000;
// How often the console is asked for input while keys are still queued: a hundredth of a second.
constexpr std::uint64_t busy_take_us = 10000;

console_cell cell_of(std::uint16_t word) {
    return {static_cast<char16_t>(host::cp437_unicode[word & 0xFF]), static_cast<std::uint16_t>(word >> 8)};
}

std::chrono::microseconds as_duration(std::uint64_t us) { return std::chrono::microseconds(us); }

}  // namespace

void console_pc::mouse_used() {
    if (mouse_taken_) return;
    mouse_taken_ = true;
    console_.use_mouse();
}

void console_pc::poll_input() {
    // While keys wait in the queue the viewer takes them without asking the console each time: every
    // console call is a round trip to the console's host, and a flood of keys would otherwise cost
    // some of them per key, keeping an Escape at its end waiting.
    if (!key_queue_empty() && elapsed_us() - last_take_us_ < busy_take_us) return;
    take_input();
}

void console_pc::take_input() {
    last_take_us_ = elapsed_us();
    std::array<console_event, 64> events{};
    for (std::size_t got = console_.take(events.data(), events.size()); got > 0;
         got = console_.take(events.data(), events.size())) {
        for (std::size_t i = 0; i < got; ++i) {
            const console_event& event = events[i];
            if (event.what == console_event::kind::resized) {
                resizes_.resized(as_duration(elapsed_us()));
            } else if (event.what == console_event::kind::mouse) {
                // While the size note shows, the mouse does nothing. Positions are the buffer's.
                if (note_length_ == 0)
                    mouse_arrived(event.column - window_.left, event.row - window_.top, event.buttons);
            } else if (const std::optional<host::pc_key> key = pc_key_of(event.key)) {
                // While the size note shows, Escape alone acts.
                if (note_length_ > 0 && *key != host::pc_key{false, host::escape_code}) continue;
                for (std::uint16_t n = 0; n < event.repeat && key_arrived(*key); ++n) {
                }
            }
        }
    }
    // A window resized within its buffer sends no record: its size is looked at on every pass. One
    // only moved (scrolled back through what the console showed before) is just looked through: the
    // screen stays where it is, so nothing the user scrolled to is written over.
    const window_box box = console_.window();
    if (box.columns != window_.columns || box.rows != window_.rows) resizes_.resized(as_duration(elapsed_us()));
    // Asked after the records are taken: the control handler sets the request before it writes the
    // record that wakes the wait, so a wake-up taken here always finds the request set.
    if (console_.end_asked()) exit_program(0);
    if (resizes_.due(as_duration(elapsed_us()))) {
        resizes_.repainted();
        window_ = console_.window();
        shown_valid_ = false;
    }
}

void console_pc::wait_input(std::uint64_t limit_us) {
    // Never for ever: a window resized within its buffer can only be seen by looking.
    limit_us = std::min(limit_us, window_check_us);
    // A resize waiting to settle is repainted when it falls due.
    if (const std::optional<std::chrono::microseconds> due = resizes_.deadline()) {
        const auto now = static_cast<std::int64_t>(elapsed_us());
        const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(0, due->count() - now));
        limit_us = std::min(limit_us, left);
    }
    const auto timeout_ms = static_cast<std::int32_t>((limit_us + 999) / 1000);
    console_.wait(timeout_ms);
    take_input();
    if (!shown_valid_) show_screen();
}

void console_pc::clear_note() {
    if (note_length_ == 0) return;
    const std::u16string blanks(static_cast<std::size_t>(note_length_), u' ');
    console_.write_text(blanks.data(), note_length_, note_row_, 0, console_.default_attributes(), window_);
    note_length_ = 0;
}

void console_pc::show_note() {
    if (shown_valid_ && note_length_ > 0) return;
    clear_note();
    const std::string text = host::size_note_text(window_.columns, window_.rows);
    const std::u16string line(text.begin(), text.end());
    note_row_ = window_.rows - 1;
    note_length_ = static_cast<int>(line.size());
    console_.write_text(line.data(), note_length_, note_row_, 0, console_.default_attributes(), window_);
    shown_valid_ = true;
}

void console_pc::show_screen() {
    if (!host::window_fits(window_.columns, window_.rows)) {
        show_note();
        return;
    }
    if (note_length_ > 0) {
        clear_note();
        shown_valid_ = false;
    }
    const std::uint16_t segment = video().bios_segment();
    const auto& memory = video().screen(segment);
    const auto& written = video().written(segment);
    // What the viewer never wrote stays as the console showed it at start.
    screen_cells_array frame = console_.before();
    for (std::size_t i = 0; i < frame.size(); ++i)
        if (written[i]) frame[i] = cell_of(memory[i]);
    // The software pointer, drawn into the copy only.
    const host::text_pointer look = mouse().pointer();
    if (look.visible) {
        const auto at = static_cast<std::size_t>(look.row * columns + look.column);
        frame[at] = cell_of(look.over(memory[at]));
    }
    // Only the runs of rows that changed, each run one rectangle.
    int first = -1;
    for (int row = 0; row <= rows; ++row) {
        const bool same = row == rows || (shown_valid_ &&
                                          std::equal(frame.begin() + row * columns, frame.begin() + (row + 1) * columns,
                                                     shown_.begin() + row * columns));
        if (!same && first < 0) first = row;
        if (same && first >= 0) {
            console_.write_rows(frame, first, row - 1, window_);
            first = -1;
        }
    }
    shown_ = frame;
    shown_valid_ = true;
}

void console_pc::exit_program(std::uint8_t status) {
    // The screen stays as last drawn, as the PC's does; a size note is taken off again, so nothing is
    // left in a window too small for the viewer.
    if (host::window_fits(window_.columns, window_.rows)) show_screen();
    else clear_note();
    console_.restore(window_);
    console::end_process(status);
}

}  // namespace platform::windows
