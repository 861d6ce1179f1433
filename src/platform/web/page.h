// What the page gives the module: the handful of services a browser stands in for. Each is an import
// of module "qlhelp"; the link fails on any other outside symbol, as the DOS link does.
#pragma once

#include <cstdint>

namespace platform::web {

// One input as the page hands it over.
struct page_event {
    std::int32_t kind;  // event_kind
    std::int32_t a;     // key: 1 when extended; mouse: column
    std::int32_t b;     // key: character or scan code; mouse: row
    std::int32_t c;     // mouse: buttons (bit 0 left, bit 1 right, bit 2 middle)
};

enum event_kind : std::int32_t { no_event = 0, key_event = 1, mouse_event = 2 };

// Wait without end, until the user does something.
inline constexpr std::int32_t wait_forever = -1;

#if defined(__wasm__)
#define QLHELP_PAGE_IMPORT(name) __attribute__((import_module("qlhelp"), import_name(name)))
#else
// Built for the host, the page is a test's stand-in: plain functions of the same names.
#define QLHELP_PAGE_IMPORT(name)
#endif

extern "C" {

// Suspends the module until an input arrives or the time-out (milliseconds) has passed. The only
// import that suspends: the module is rewound into it afterwards.
QLHELP_PAGE_IMPORT("wait") void page_wait(std::int32_t timeout_ms);

// Milliseconds since the page started this run, wrapping at 2^32.
QLHELP_PAGE_IMPORT("now") std::uint32_t page_now_ms();

// The oldest input not yet taken, or no_event.
QLHELP_PAGE_IMPORT("next_event") std::int32_t page_next_event(page_event* event);

// The 2,000 cell words of the screen as shown, the pointer already drawn in, and as the viewer wrote them
// (what the page reads out to a screen reader, which the pointer must not change).
QLHELP_PAGE_IMPORT("present") void page_present(const std::uint16_t* shown, const std::uint16_t* written);

// Ends the run; the page never comes back into the module after it.
[[noreturn]] QLHELP_PAGE_IMPORT("exit") void page_exit(std::int32_t status);

}  // extern "C"

}  // namespace platform::web
