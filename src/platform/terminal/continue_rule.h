// What a continue means: the viewer stops itself on Ctrl-Z (handing the terminal back first) and
// takes the terminal back as soon as it runs again, so the continue note that follows is its own and
// changes nothing; a continue after a stop from outside (SIGSTOP, which cannot be caught) finds the
// terminal as someone else left it, and the viewer takes it back then. Pure: a two-state machine.
#pragma once

#include <cstdint>

namespace platform::terminal {

enum class continue_state : std::uint8_t {
    running,           // no continue is expected
    own_continue_due,  // the viewer's own stop has returned; its continue note is still to come
};

enum class continue_input : std::uint8_t {
    own_stop_returned,  // the viewer stopped itself and was continued (it has taken the terminal back)
    continue_noted,     // a continue note came through the signal pipe
};

struct continue_step {
    continue_state next;
    bool take_back;  // take the terminal back now: raw mode, and everything drawn again
};

constexpr continue_step continue_transition(continue_state state, continue_input input) {
    if (input == continue_input::own_stop_returned) return {continue_state::own_continue_due, false};
    return {continue_state::running, state == continue_state::running};
}

class continue_rule {
public:
    bool on(continue_input input) {
        const continue_step step = continue_transition(state_, input);
        state_ = step.next;
        return step.take_back;
    }

private:
    continue_state state_ = continue_state::running;
};

}  // namespace platform::terminal
