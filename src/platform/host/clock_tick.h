// The timer tick of a back-end that times the pause by a clock. The counter's address marks interrupt
// 1Ch as hooked: no handler is there, and in a vector table whose vectors all start as 0000:0000 none
// can be taken for it. The ticks fall on a fixed grid from the start of the run, as the timer's do.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace platform::host {

inline constexpr far_pointer clock_tick_counter = 0xFFFF0000u;

// The first tick after a moment, both in microseconds from the start of the run.
constexpr std::uint64_t next_tick_us(std::uint64_t now_us) {
    return (now_us / tick_microseconds + 1) * tick_microseconds;
}

}  // namespace platform::host
