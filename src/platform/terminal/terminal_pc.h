// The terminal back-end: the emulated PC on the terminal the program runs in. The terminal profile
// says what the terminal can do, the presenter shows video memory and the pointer, terminal_input
// reads and decodes what the terminal sends, and tty owns raw mode and the signals. The terminal is
// left alone until the viewer first needs it, and only when it can run there, so a run that the
// checks reject leaves the screen exactly as it was. A window too small for the screen shows the
// size note instead, and the viewer waits (at the start) or goes on unseen (later) until the window
// is large enough again; a window that changed is followed by window_follower.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/emulated_pc.h"
#include "platform/host/posix_files.h"
#include "platform/host/resize_rule.h"
#include "platform/terminal/continue_rule.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/terminal/window_follower.h"

namespace platform::terminal {

class terminal_pc final : public host::emulated_pc<terminal_pc> {
public:
    terminal_pc();
    ~terminal_pc();
    terminal_pc(const terminal_pc&) = delete;
    terminal_pc& operator=(const terminal_pc&) = delete;

    // Why this terminal cannot host the viewer at all, as one line for the user; empty when it can.
    std::string refusal() const { return refusal_message(profile_.refused, profile_.term); }

    [[noreturn]] void exit_program(std::uint8_t status) override;

private:
    friend class host::emulated_pc<terminal_pc>;
    using clock = std::chrono::steady_clock;
    using microseconds = std::chrono::microseconds;

    // What the emulated PC asks of its back-end
    bool attach() { return take_terminal(); }
    void poll_input() { pump(microseconds::zero()); }
    void show_screen() { flush_screen(); }
    void wait_input(std::uint64_t limit_us);
    std::uint64_t elapsed_us() const { return static_cast<std::uint64_t>(elapsed().count()); }
    host::posix_files& files() { return files_; }
    bool mouse_attached() { return profile_.usable() && profile_.reports_mouse && take_terminal(); }
    void mouse_used();  // the first use of a driver the reset found turns the terminal's reports on

    // The terminal
    bool take_terminal();
    void take_size();  // the window's size, read at the start and on every resize
    void wait_for_window();
    std::string enter_sequence() const;
    std::string leave_sequence() const;
    void flush_screen();
    bool follow_resizes();  // false: the window changed again meanwhile
    void render_frame();    // into frame_: what brings the terminal to the video memory
    void write_attending(std::string_view bytes);
    void take_back();
    [[noreturn]] void lose_terminal();

    // Input
    enum class waiting_for : std::uint8_t { anything, cursor_answer };
    void pump(std::optional<microseconds> limit, waiting_for what = waiting_for::anything);
    int read_while_writing();  // milliseconds the write may then wait for room (-1: no limit, or give up)
    void take_events();
    void handle_signals(bool writing);
    microseconds elapsed() const { return std::chrono::duration_cast<microseconds>(clock::now() - start_); }

    const clock::time_point start_;
    terminal_profile profile_;
    host::posix_files files_;
    // Built when the terminal is taken: a run that cannot show anything needs neither.
    std::optional<presenter> presenter_;
    std::optional<terminal_input> input_;
    std::optional<window_follower> window_;
    bool active_ = false;  // the terminal is taken
    bool mouse_reporting_ = false;
    std::string frame_;
    bool frame_dropped_ = false;  // a stop while the frame waited to be written: it is drawn again whole

    continue_rule continues_;
    host::resize_rule resizes_;  // a resize repaints every written cell, once the resizes have settled
    int resizes_since_repaint_ = 0;
    microseconds last_resize_repaint_{-std::chrono::seconds(10)};
};

}  // namespace platform::terminal
