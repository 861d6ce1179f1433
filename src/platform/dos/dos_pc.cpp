#include "platform/dos/dos_pc.h"

#include "platform/dos/handlers.h"

// Each service is one software interrupt. The code runs in real mode with 32-bit registers, so every
// register an interrupt may change is named to the compiler. The video BIOS and mouse drivers of some
// machines change BP, SI or DI as well: BP is saved around their calls, SI and DI are given up.

namespace platform::dos {

namespace {

far_pointer far(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<far_pointer>(segment) << 16 | offset;
}

std::uint16_t code_segment() {
    std::uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}

// A handler of the start-up code, in this program's segment.
far_pointer own_handler(void (*handler)()) {
    return far(code_segment(), static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler)));
}

// AX, BX, CX and DX, in and out of a software interrupt.
struct regs {
    std::uint16_t ax, bx, cx, dx;
};

// BP is saved around the call: some BIOSes change it in interrupt 10h.
template <std::uint8_t number>
regs call_interrupt(regs r) {
    asm volatile("pushl %%ebp\n\tint %4\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 : "i"(number)
                 : "esi", "edi", "cc", "memory");
    return r;
}

regs video_bios(regs r) { return call_interrupt<0x10>(r); }    // BIOS video
regs mouse_driver(regs r) { return call_interrupt<0x33>(r); }  // the mouse driver

// Function 30h; DOS 1 does not have it and answers AL = 0.
std::uint16_t ask_dos_version() {
    std::uint16_t ax = 0x3000;
    // BX and CX come back with the OEM and serial numbers.
    asm volatile("int $0x21" : "+a"(ax) : : "ebx", "ecx", "cc");
    return ax;
}

}  // namespace

void end_program(std::uint8_t status) {
    // Interrupt 20h takes CS to be the program segment prefix, as a .COM's always is.
    if ((ask_dos_version() & 0xFF) < 2) asm volatile("int $0x20" : : : "memory");
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00 | status)) : "memory");
    for (;;) {
    }
}

std::uint16_t dos_pc::dos_version() { return ask_dos_version(); }

dos_answer dos_pc::dos_open(std::uint8_t mode, const char* name_z) {
    std::uint16_t ax = static_cast<std::uint16_t>(0x3D00 | mode);
    bool carry;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : "d"(name_z) : "memory");
    return {carry, ax};
}

dos_answer dos_pc::dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    std::uint16_t ax = 0x3F00;
    bool carry;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : "b"(handle), "c"(count), "d"(buffer) : "memory");
    return {carry, ax};
}

dos_answer dos_pc::dos_close(std::uint16_t handle) {
    std::uint16_t ax = 0x3E00;
    bool carry;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : "b"(handle) : "memory");
    return {carry, ax};
}

std::uint8_t dos_pc::dos_char_input() {
    std::uint16_t ax = 0x0700;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return static_cast<std::uint8_t>(ax);
}

void dos_pc::exit_program(std::uint8_t status) { end_program(status); }

far_pointer dos_pc::get_vector(std::uint8_t interrupt) {
    std::uint16_t ax = static_cast<std::uint16_t>(0x3500 | interrupt);
    std::uint16_t offset, segment;
    // ES is the compiler's too (string instructions): it is put back at once.
    asm volatile("pushl %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopl %%es"
                 : "+a"(ax), "=r"(segment), "=b"(offset)
                 :
                 : "cc");
    return far(segment, offset);
}

void dos_pc::set_vector(std::uint8_t interrupt, far_pointer handler) {
    // Chained first: a tick may come the moment the vector is set.
    if (handler == tick_counter_address()) qlhelp_tick_chain = get_vector(interrupt);
    const auto segment = static_cast<std::uint16_t>(handler >> 16);
    const auto offset = static_cast<std::uint16_t>(handler);
    // DS:DX is the handler; DS is ours again before anything else reads memory.
    asm volatile("pushl %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopl %%ds"
                 :
                 : "a"(static_cast<std::uint16_t>(0x2500 | interrupt)), "r"(segment), "d"(offset)
                 : "cc", "memory");
}

video_state dos_pc::bios_video_mode() {
    const regs r = video_bios({0x0F00, 0, 0, 0});
    return {static_cast<std::uint8_t>(r.ax), static_cast<std::uint8_t>(r.ax >> 8),
            static_cast<std::uint8_t>(r.bx >> 8)};
}

void dos_pc::bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                            std::uint8_t bottom, std::uint8_t right) {
    video_bios({static_cast<std::uint16_t>(0x0600 | lines), static_cast<std::uint16_t>(attribute << 8),
                static_cast<std::uint16_t>(top << 8 | left), static_cast<std::uint16_t>(bottom << 8 | right)});
}

void dos_pc::bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    video_bios({0x0200, static_cast<std::uint16_t>(page << 8), 0, static_cast<std::uint16_t>(row << 8 | column)});
}

void dos_pc::bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                                  std::uint16_t count) {
    video_bios(
        {static_cast<std::uint16_t>(0x0900 | character), static_cast<std::uint16_t>(page << 8 | attribute), count, 0});
}

bool dos_pc::bios_keystroke_waiting() {
    std::uint16_t ax = 0x0100;
    bool waiting;
    asm volatile("int $0x16" : "=@ccnz"(waiting), "+a"(ax) : : "memory");
    return waiting;
}

void dos_pc::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
    // FS is never used by the compiled code, so it can point at the screen for the one store.
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%2)"
                 :
                 : "r"(segment), "r"(word), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
}

std::uint16_t dos_pc::peek16(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t word;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %w0"
                 : "=r"(word)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return word;
}

far_pointer dos_pc::tick_counter_address() { return own_handler(&qlhelp_tick_handler); }

void dos_pc::ignore_ctrl_break() { set_vector(0x23, own_handler(&qlhelp_break_handler)); }

void dos_pc::wait_for_tick() {
    const std::uint16_t start = qlhelp_tick_count;
    while (qlhelp_tick_count == start) {
    }
}

std::uint16_t dos_pc::mouse_reset() {
    if (get_vector(0x33) == 0) return 0;
    return mouse_driver({0x0000, 0, 0, 0}).ax;
}

void dos_pc::mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) {
    mouse_driver({0x000F, 0, horizontal, vertical});
}

mouse_reading dos_pc::mouse_read_state() {
    const regs r = mouse_driver({0x0003, 0, 0, 0});
    return {static_cast<std::int16_t>(r.bx), static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx)};
}

void dos_pc::mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) {
    mouse_driver({0x000A, type, screen_mask, cursor_mask});
}

void dos_pc::mouse_show() { mouse_driver({0x0001, 0, 0, 0}); }

void dos_pc::mouse_hide() { mouse_driver({0x0002, 0, 0, 0}); }

}  // namespace platform::dos
