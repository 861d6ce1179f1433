// The interrupt handlers of the start-up code, a few instructions each: the compiler saves no
// registers for an interrupt, so none of them is C++.
#pragma once

#include <cstdint>

#include "platform/pc.h"

extern "C" {
// The timer-tick counter, hooked onto interrupt 1Ch. It counts each tick and passes it on to the
// handler that was there before, so that other resident programs keep their ticks.
void qlhelp_tick_handler();
// Ticks counted since the start; changed at interrupt time only.
extern volatile std::uint16_t qlhelp_tick_count;
// Where each tick goes on to; set before the handler is installed.
extern platform::far_pointer qlhelp_tick_chain;

// Interrupt 23h: does nothing, so that DOS goes on after a Ctrl-Break.
void qlhelp_break_handler();
}
