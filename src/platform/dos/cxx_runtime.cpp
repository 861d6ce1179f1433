// What the compiler calls on its own in a freestanding build: the memory routines, and the hooks of
// virtual functions and static objects. Nothing else is provided, so a unit that needs more (the heap,
// the C library, 64-bit division, floating point) fails the link.
#include <cstddef>

#include "platform/dos/dos_pc.h"

extern "C" {

// String instructions with 32-bit addresses (ESI, EDI, ECX), as the compiled code's pointers are.
void* memcpy(void* dest, const void* src, std::size_t n) {
    void* d = dest;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dest;
}

void* memset(void* dest, int value, std::size_t n) {
    void* d = dest;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return dest;
}

void* memmove(void* dest, const void* src, std::size_t n) {
    if (dest <= src || static_cast<const char*>(src) + n <= dest) return memcpy(dest, src, n);
    // Overlapping with the destination above: copy from the top down.
    void* d = static_cast<char*>(dest) + n - 1;
    const void* s = static_cast<const char*>(src) + n - 1;
    asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dest;
}

int memcmp(const void* a, const void* b, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    for (; n != 0; --n, ++p, ++q)
        if (*p != *q) return *p - *q;
    return 0;
}

// A pure virtual function called during construction: end quietly, like every failure.
[[noreturn]] void __cxa_pure_virtual() { platform::dos::end_program(0); }

// The program ends through DOS without running destructors, so none is recorded.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;

}  // extern "C"

// Called by virtual destructors; nothing here is ever allocated.
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
