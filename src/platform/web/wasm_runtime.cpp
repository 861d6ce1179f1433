// What the compiled units need besides themselves, and nothing more: the heap that video memory's
// segments come from, and abort for libc++'s range checks. Memory copies and fills are instructions
// of the module (bulk memory), so no memcpy or memset is given; anything else a unit calls fails the
// link, so the units stay within the subset the DOS build can take as well.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/web/runtime_heap.h"

extern "C" unsigned char __heap_base;  // set by the linker: the first byte after the stack and data

namespace platform::web {

namespace {

constexpr std::size_t wasm_page = 65536;

// The only mutable state of the runtime, as a heap must have.
std::uintptr_t heap_top = 0;

}  // namespace

void* heap_allocate(std::size_t bytes) {
    if (heap_top == 0) heap_top = reinterpret_cast<std::uintptr_t>(&__heap_base);
    const std::uintptr_t start = (heap_top + 15) & ~static_cast<std::uintptr_t>(15);
    const std::uintptr_t end = start + bytes;
    if (end < start) __builtin_trap();
    const std::uintptr_t have = __builtin_wasm_memory_size(0) * wasm_page;
    if (end > have) {
        const std::size_t pages = (end - have + wasm_page - 1) / wasm_page;
        if (__builtin_wasm_memory_grow(0, pages) == static_cast<std::size_t>(-1)) __builtin_trap();
    }
    heap_top = end;
    return reinterpret_cast<void*>(start);
}

}  // namespace platform::web

// libc++ calls it where a range check fails (std::string_view::substr): the run traps.
extern "C" void abort() { __builtin_trap(); }

// A run ends by the page's exit, or with its instance, without running destructors: none is recorded.
extern "C" int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

void* operator new(std::size_t bytes) { return platform::web::heap_allocate(bytes); }
void* operator new[](std::size_t bytes) { return platform::web::heap_allocate(bytes); }
// Nothing is given back: the instance goes as a whole.
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
void operator delete[](void*) noexcept {}
void operator delete[](void*, std::size_t) noexcept {}
