// The program entry: brings the units up in order on the given PC, runs the viewer and ends the
// process through the end sequence, status 0, on every path.
#pragma once

#include "platform/pc.h"

namespace control {

[[noreturn]] void run_program(platform::pc& machine);

}  // namespace control
