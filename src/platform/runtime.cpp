#include "platform/runtime.h"

namespace platform {

void runtime::raise(std::string_view name) {
    failure_name_ = name;
    end_sequence();
}

void runtime::end_sequence() {
    if (tick_hooked_) {
        pc_.set_vector(timer_tick_interrupt, saved_tick_handler_);
        tick_hooked_ = false;
    }
    pc_.exit_program(0);
    __builtin_unreachable();  // a back-end's exit_program never comes back
}

void runtime::timed_pause(std::uint32_t milliseconds) {
    if (!tick_hooked_) {
        saved_tick_handler_ = pc_.get_vector(timer_tick_interrupt);
        pc_.set_vector(timer_tick_interrupt, pc_.tick_counter_address());
        tick_hooked_ = true;
    }
    // Signed so that the last tick may overshoot; 32 bits hold any pause the viewer asks for.
    std::int32_t remaining = static_cast<std::int32_t>(milliseconds * 1000u);
    while (remaining > 0) {
        pc_.wait_for_tick();
        remaining -= static_cast<std::int32_t>(tick_microseconds);
    }
}

}  // namespace platform
