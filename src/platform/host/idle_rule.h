// When the viewer may be left waiting: it polls the keyboard without pause, so the back-end must
// tell a viewer that is idle (it has already seen that nothing is going on) from one that still
// has something new to look at. Pure: told what happened, it answers whether to flush the screen
// and block on its input now.
#pragma once

#include <cstdint>

namespace platform::host {

enum class idle_state : std::uint8_t {
    attentive,  // something changed that the viewer has not yet polled past
    quiet,      // its last keystroke poll found nothing, and nothing changed since
};

enum class idle_input : std::uint8_t {
    poll_found_nothing,  // a keystroke poll with no key waiting
    input_arrived,       // the back-end's input gave a key or a new mouse report
    key_read,            // the viewer took a key
    mouse_state_given,   // a mouse read gave the viewer a state unlike the one before
    pause_began,         // the viewer waits on the timer
};

struct idle_step {
    idle_state next;
    bool flush_and_block;
};

// The whole rule: a second empty poll with nothing new in between means the viewer is idle. Any
// change, or a key still to read, means it is not.
constexpr idle_step idle_transition(idle_state state, idle_input input) {
    if (input != idle_input::poll_found_nothing) return {idle_state::attentive, false};
    return {idle_state::quiet, state == idle_state::quiet};
}

class idle_rule {
public:
    // True when the back-end should flush and block until its input gives something.
    bool on(idle_input input) {
        const idle_step step = idle_transition(state_, input);
        state_ = step.next;
        return step.flush_and_block;
    }
    bool idle() const { return state_ == idle_state::quiet; }

private:
    idle_state state_ = idle_state::attentive;
};

}  // namespace platform::host
