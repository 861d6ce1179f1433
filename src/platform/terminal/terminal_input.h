// The terminal's input as the back-end takes it: waits on the terminal and on the signal pipe,
// reads what the terminal holds, tells the decoder when each read's bytes may have arrived (after
// the terminal was last seen holding nothing, and by the read), and lets time decide a lone ESC
// only once the terminal has been seen empty after its time-out. Never writes to the terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/terminal/input_decoder.h"

namespace platform::terminal {

class terminal_input {
public:
    using clock = std::chrono::steady_clock;
    using microseconds = std::chrono::microseconds;

    // `start`: the moment times are counted from, shared with whoever reads the clock beside it.
    terminal_input(int fd, clock::time_point start, std::vector<key_string> keys);

    // Waits until the terminal or the signal pipe (when there is one) has something, or `limit` has
    // passed (none: no limit; the decoder's own time-out shortens it). True when signal notes wait:
    // the caller takes them before take() reads what the wait found.
    bool wait(std::optional<microseconds> limit);
    // Reads what wait() found on the terminal, unless the terminal's mode changed since (in line mode a
    // read would wait for Enter), and lets time decide what the decoder holds.
    void take();
    // Reads what the terminal holds now, without waiting, and lets time decide: while a write waits.
    // Then how long that wait may last before time decides something, in ms (-1: no limit).
    int take_now();
    // One more read while the terminal holds something now: false when it holds nothing.
    bool take_more();

    bool next(input_event& out) { return decoder_.next(out); }
    // Raw mode was given up and taken back: what a wait found readable may block now.
    void mode_changed() { ++mode_changes_; }
    // The terminal is gone (end of input, a hang-up, an error): nobody is there any more.
    bool gone() const { return gone_; }

    microseconds elapsed() const { return std::chrono::duration_cast<microseconds>(clock::now() - start_); }

private:
    std::uint64_t now_ms() const { return static_cast<std::uint64_t>(elapsed().count() / 1000); }
    bool readable_now();  // and when it holds nothing, notes the moment
    void read();
    void settle();

    int fd_;
    clock::time_point start_;
    input_decoder decoder_;
    bool gone_ = false;
    bool found_readable_ = false;  // by the last wait
    std::uint32_t mode_changes_ = 0;
    std::uint32_t mode_changes_at_wait_ = 0;
    // The latest moment the terminal was seen holding nothing to read (ms, as now_ms()): whatever is
    // read later arrived after it.
    std::uint64_t quiet_ms_ = 0;
};

}  // namespace platform::terminal
