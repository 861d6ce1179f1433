// Where a back-end that times the pause by a clock says its tick counter is. No handler is at this
// address: it only marks interrupt 1Ch as hooked in a vector table whose vectors all start as
// 0000:0000, so that none of them can be taken for it.
#pragma once

#include "platform/pc.h"

namespace platform::host {

inline constexpr far_pointer clock_tick_counter = 0xFFFF0000u;

}  // namespace platform::host
