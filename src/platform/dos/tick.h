// The timer-tick counter: a handler of a few instructions in the start-up code, hooked onto interrupt
// 1Ch. It counts each tick and passes it on to the handler that was there before, so that other
// resident programs keep their ticks.
#pragma once

#include <cstdint>

#include "platform/pc.h"

extern "C" {
// The handler itself; only its address is used.
void qlhelp_tick_handler();
// Ticks counted since the start; changed at interrupt time only.
extern volatile std::uint16_t qlhelp_tick_count;
// Where each tick goes on to; set before the handler is installed.
extern platform::far_pointer qlhelp_tick_chain;
}
