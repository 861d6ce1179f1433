// The module's one heap: memory above the static data and the stack, handed out upwards and never
// given back (each run is a new instance, so nothing outlives it).
#pragma once

#include <cstddef>

namespace platform::web {

// Aligned to 16 bytes; traps when the browser gives no more memory.
void* heap_allocate(std::size_t bytes);

}  // namespace platform::web
