// QLFEED.COM, the test helper that drives the DOS build in DOSBox. Run once, it stays resident and
// hooks interrupts 16h, 33h, 21h and 1Ch; every later run hands the resident copy a new script.
//
//   QLFEED script-file
//
// A script is a list of operations, one letter each. Those before a 'G' run at once; those after it
// run inside interrupt 16h whenever a program asks for a keystroke (function 01h or 11h) and the BIOS
// buffer is empty, that is once every earlier key has been handled:
//   P mode row column cells[4000]  set the video mode (FFh: keep it), fill page 0, place the cursor
//   D name 0                       write a screen dump (below) to the file name
//   G                              what follows waits for the program's keyboard polls
//   K word                         put a key (scan code * 256 + character) into the BIOS buffer; the
//                                  poll then reports it
//   M buttons x y                  from now on, mouse function 0003h gives this state; the poll reports
//                                  no key, so the program reads the mouse
//   W ticks                        wait until the BIOS tick count has moved on by ticks
//   B                              a Ctrl-Break: as the poll returns to the program, interrupt 23h is
//                                  called there, as DOS calls it when it finds a break pending
//   I segment offset               place an IRET at segment:offset and point interrupt 1Ch at it, in
//                                  place of this helper's counting handler
// When the operations run out, every poll gets Escape, so a program never waits for a key for ever.
//
// DOSBox's VER SET changes only the version DOS reports. Under a version before 2.0 the resident
// copy makes function 4Ch do nothing, as on DOS 1, which does not have it.
//
// A dump is 32 bytes of machine state followed by the 4000 bytes of page 0 of the screen (segment
// B000h in mode 7, A000h in modes above 7, B800h otherwise); the fields are listed in dump_header.
//
// Exit status: 0, or 1 when the script cannot be read.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_pc.h"
#include "platform/dos/handlers.h"

namespace {

struct dump_header {
    char magic[4];               // "QLSD"
    std::uint8_t mode, columns;  // BIOS video service 0Fh
    std::uint16_t segment;       // the segment dumped
    std::uint8_t cursor_column;  // BIOS data area, page 0
    std::uint8_t cursor_row;
    std::int16_t mouse_buttons;  // the mouse driver's own state (function 0003h), never the scripted one
    std::int16_t mouse_x, mouse_y;
    std::uint16_t tick_offset;  // the interrupt 1Ch vector
    std::uint16_t tick_segment;
    std::uint16_t ticks_seen;      // ticks that reached this helper's own 1Ch handler
    std::uint16_t helper_segment;  // where this helper is resident
    std::uint16_t bios_ticks;      // low word of the BIOS tick count
    std::uint8_t mouse_driver;     // 1 when interrupt 33h has a handler
    std::uint8_t reserved;
    std::uint16_t break_offset;  // the interrupt 23h vector
    std::uint16_t break_segment;
};
static_assert(sizeof(dump_header) == 32);

constexpr std::uint16_t screen_bytes = 4000;
constexpr std::uint16_t script_capacity = 16384;
constexpr std::uint16_t escape_key = 0x011B;

struct feed_state {
    std::uint16_t length;    // bytes of script
    std::uint16_t position;  // the next operation run at a poll
    std::uint8_t armed;      // the script had a 'G': polls run it
    std::uint8_t script[script_capacity];
};

feed_state state;
// The copy that has the hooks: this one when it stays resident, else the one found.
std::uint16_t resident_segment;
std::uint8_t dump_buffer[sizeof(dump_header) + screen_bytes];

}  // namespace

// Shared with the interrupt stubs below; the same offsets in every copy of the program.
extern "C" {
struct scripted_mouse {
    std::uint8_t active;
    std::uint8_t unused;
    std::int16_t buttons, x, y;
};
extern scripted_mouse feed_mouse;
extern platform::far_pointer feed_old16, feed_old33, feed_old21, feed_call_target;
extern volatile std::uint8_t feed_break;  // a Ctrl-Break to act on as the poll returns
void feed_int16();
void feed_int33();
void feed_int21();
void feed_idle_poll();
}

// clang-format off
asm(R"(
        .text
        .code16
        # Interrupt 16h. The installation check answers AX = F5A5h, BX = 514Ch with our segment.
feed_int16:
        cmpw    $0xF5A5, %ax
        jne     1f
        cmpw    $0x514C, %bx
        jne     1f
        movw    %cs, %ax
        movw    $0x4C51, %bx
        iret
1:      cmpb    $0x01, %ah
        je      2f
        cmpb    $0x11, %ah
        je      2f
        ljmpw   *%cs:feed_old16
2:      pushw   %ax
        pushfw
        lcallw  *%cs:feed_old16
        jnz     4f                      # a key is waiting: answer as the BIOS did
        cmpb    $0, %cs:feed_busy
        jne     3f
        movb    $1, %cs:feed_busy
        # Run the script in C++, on our own stack, with our segment in DS and ES.
        pushw   %ds
        pushw   %es
        pushal
        movw    %ss, %cs:feed_saved_ss
        movl    %esp, %cs:feed_saved_esp
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $feed_stack_top, %esp
        cld
        xorl    %ebp, %ebp
        calll   feed_idle_poll
        cli
        movw    %cs:feed_saved_ss, %ss
        movl    %cs:feed_saved_esp, %esp
        popal
        popw    %es
        popw    %ds
        movb    $0, %cs:feed_busy
        # A Ctrl-Break from the script, acted on as DOS acts on one: interrupt 23h on the program's
        # stack. DOS goes on when the handler returns by IRET, or by RETF with the carry clear (and
        # drops the flags a RETF leaves); after a RETF with the carry set it ends the program.
        cmpb    $0, %cs:feed_break
        je      3f
        movb    $0, %cs:feed_break
        movw    %sp, %cs:feed_break_sp
        int     $0x23
        jnc     7f
        cmpw    %cs:feed_break_sp, %sp
        je      7f
        movw    $0x4C00, %ax
        int     $0x21
7:      movw    %cs:feed_break_sp, %sp
3:      popw    %ax                     # ask again with the caller's function number
        pushw   %ax
        pushfw
        lcallw  *%cs:feed_old16
4:      # AX and the zero flag as the BIOS gave them; the caller's other flags are kept.
        pushw   %bp
        movw    %sp, %bp                # BP, the saved AX, IP, CS, FLAGS
        jz      5f
        andw    $0xFFBF, 8(%bp)
        jmp     6f
5:      orw     $0x0040, 8(%bp)
6:      popw    %bp
        addw    $2, %sp
        iret

        # Interrupt 33h: function 0003h answers the scripted state while there is one.
feed_int33:
        cmpw    $0x0003, %ax
        jne     1f
        cmpb    $0, %cs:feed_mouse
        je      1f
        movw    %cs:feed_mouse+2, %bx
        movw    %cs:feed_mouse+4, %cx
        movw    %cs:feed_mouse+6, %dx
        iret
1:      ljmpw   *%cs:feed_old33

        # Interrupt 21h: under a reported version before 2.0, function 4Ch answers AL = 0 and does
        # nothing, as DOS 1 does with a function it lacks.
feed_int21:
        cmpb    $0x4C, %ah
        jne     1f
        pushw   %ax
        pushw   %bx
        pushw   %cx
        movb    $0x30, %ah
        pushfw
        lcallw  *%cs:feed_old21
        cmpb    $2, %al
        popw    %cx
        popw    %bx
        popw    %ax
        jae     1f
        movb    $0, %al
        iret
1:      ljmpw   *%cs:feed_old21

        .data
        .balign 4
        .globl  feed_old16, feed_old33, feed_old21, feed_call_target, feed_mouse, feed_break
feed_old16:     .long 0
feed_call_target: .long 0
feed_old33:     .long 0
feed_old21:     .long 0
feed_saved_esp: .long 0
feed_saved_ss:  .word 0
feed_break_sp:  .word 0
feed_busy:      .byte 0
feed_break:     .byte 0
        .balign 2
feed_mouse:     .byte 0, 0
                .word 0, 0, 0
        .bss
        .balign 4
feed_stack:     .skip 4096
feed_stack_top:

        .text
        .code16gcc
)");
// clang-format on

namespace {

platform::dos::dos_pc machine;

platform::far_pointer far(std::uint16_t segment, void (*handler)()) {
    return static_cast<platform::far_pointer>(segment) << 16 |
           static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler));
}

std::uint16_t code_segment() {
    std::uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}

void copy_to_far(std::uint16_t segment, std::uint16_t offset, const void* source, std::size_t n) {
    std::uint32_t d = offset;
    asm volatile("pushl %%es\n\tmovw %w3, %%es\n\trep movsb (%%esi), %%es:(%%edi)\n\tpopl %%es"
                 : "+D"(d), "+S"(source), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

void copy_from_far(void* dest, std::uint16_t segment, std::uint16_t offset, std::size_t n) {
    std::uint32_t s = offset;
    asm volatile("pushl %%ds\n\tmovw %w3, %%ds\n\trep movsb (%%esi), %%es:(%%edi)\n\tpopl %%ds"
                 : "+D"(dest), "+S"(s), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

std::uint16_t video_segment(std::uint8_t mode) {
    if (mode == 7) return 0xB000;
    return mode > 7 ? 0xA000 : 0xB800;
}

// Calls an interrupt handler through its far address, as the INT instruction would.
struct regs {
    std::uint16_t ax, bx, cx, dx;
};
regs call_handler(platform::far_pointer handler, regs r) {
    feed_call_target = handler;
    asm volatile("pushl %%ebp\n\tpushfw\n\tlcallw *feed_call_target\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "esi", "edi", "cc", "memory");
    return r;
}

std::uint16_t offset_of(const volatile void* near) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(near));
}

// A far pointer as the resident copy holds it.
platform::far_pointer resident_vector(const platform::far_pointer& local) {
    platform::far_pointer v;
    copy_from_far(&v, resident_segment, offset_of(&local), sizeof v);
    return v;
}

void write_file(const char* name_z, const void* data, std::uint16_t size) {
    std::uint16_t ax = 0x3C00;
    bool carry;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax) : "c"(0), "d"(name_z) : "memory");
    if (carry) return;
    const std::uint16_t handle = ax;
    ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle), "c"(size), "d"(data) : "cc", "memory");
    machine.dos_close(handle);
}

void dump_screen(const char* name_z) {
    auto& h = *reinterpret_cast<dump_header*>(dump_buffer);
    h = {};
    h.magic[0] = 'Q', h.magic[1] = 'L', h.magic[2] = 'S', h.magic[3] = 'D';
    const platform::video_state video = machine.bios_video_mode();
    h.mode = video.mode;
    h.columns = video.columns;
    h.segment = video_segment(video.mode);
    const std::uint16_t cursor = machine.peek16(0x40, 0x50);
    h.cursor_column = static_cast<std::uint8_t>(cursor);
    h.cursor_row = static_cast<std::uint8_t>(cursor >> 8);
    const platform::far_pointer mouse = resident_vector(feed_old33);
    if (mouse != 0) {
        const regs r = call_handler(mouse, {0x0003, 0, 0, 0});
        h.mouse_driver = 1;
        h.mouse_buttons = static_cast<std::int16_t>(r.bx);
        h.mouse_x = static_cast<std::int16_t>(r.cx);
        h.mouse_y = static_cast<std::int16_t>(r.dx);
    }
    h.tick_offset = machine.peek16(0, 0x1C * 4);
    h.tick_segment = machine.peek16(0, 0x1C * 4 + 2);
    h.ticks_seen = machine.peek16(resident_segment, offset_of(&qlhelp_tick_count));
    h.helper_segment = resident_segment;
    h.bios_ticks = machine.peek16(0x40, 0x6C);
    h.break_offset = machine.peek16(0, 0x23 * 4);
    h.break_segment = machine.peek16(0, 0x23 * 4 + 2);
    copy_from_far(dump_buffer + sizeof(dump_header), h.segment, 0, screen_bytes);
    write_file(name_z, dump_buffer, sizeof dump_buffer);
}

}  // namespace

namespace {

std::uint16_t word_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Bytes of the operation at p, or 0 when it is not one or runs past the end.
std::uint16_t operation_size(const std::uint8_t* p, std::uint16_t left) {
    std::uint16_t size = 0;
    switch (p[0]) {
        case 'P': size = 4 + screen_bytes; break;
        case 'D':
            for (size = 1; size < left && p[size] != 0; ++size) {
            }
            ++size;
            break;
        case 'G':
        case 'B': size = 1; break;
        case 'K':
        case 'W': size = 3; break;
        case 'I': size = 5; break;
        case 'M': size = 7; break;
        default: return 0;
    }
    return size <= left ? size : 0;
}

void set_screen(const std::uint8_t* p) {
    if (p[1] != 0xFF) {
        std::uint16_t ax = p[1];
        asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                     : "+a"(ax)
                     :
                     : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
    }
    const std::uint8_t mode = machine.bios_video_mode().mode;
    copy_to_far(video_segment(mode), 0, p + 4, screen_bytes);
    machine.bios_set_cursor(0, p[2], p[3]);
}

void put_key(std::uint16_t key) { call_handler(resident_vector(feed_old16), {0x0500, 0, key, 0}); }

// Points interrupt 1Ch at an IRET placed at segment:offset.
void plant_tick_handler(std::uint16_t segment, std::uint16_t offset) {
    const std::uint8_t iret = 0xCF;
    copy_to_far(segment, offset, &iret, 1);
    machine.set_vector(0x1C, static_cast<platform::far_pointer>(segment) << 16 | offset);
}

void wait_ticks(std::uint16_t ticks) {
    const std::uint16_t start = machine.peek16(0x40, 0x6C);
    asm volatile("sti");
    while (static_cast<std::uint16_t>(machine.peek16(0x40, 0x6C) - start) < ticks) {
    }
    asm volatile("cli");
}

// Runs the operations up to the next one that needs the program to poll again. True when it ran
// out of them.
bool run_operations(bool at_load) {
    while (state.position < state.length) {
        const std::uint8_t* p = state.script + state.position;
        const std::uint16_t size = operation_size(p, static_cast<std::uint16_t>(state.length - state.position));
        if (size == 0) break;
        state.position = static_cast<std::uint16_t>(state.position + size);
        switch (p[0]) {
            case 'P': set_screen(p); break;
            case 'D': dump_screen(reinterpret_cast<const char*>(p + 1)); break;
            case 'G':
                if (at_load) return false;
                break;
            case 'K': put_key(word_at(p + 1)); return false;
            case 'M':
                feed_mouse.buttons = static_cast<std::int16_t>(word_at(p + 1));
                feed_mouse.x = static_cast<std::int16_t>(word_at(p + 3));
                feed_mouse.y = static_cast<std::int16_t>(word_at(p + 5));
                feed_mouse.active = 1;
                return false;
            case 'W': wait_ticks(word_at(p + 1)); break;
            case 'B': feed_break = 1; return false;
            case 'I': plant_tick_handler(word_at(p + 1), word_at(p + 3)); break;
        }
    }
    state.position = state.length;
    return true;
}

}  // namespace

extern "C" void feed_idle_poll() {
    if (!state.armed) return;
    if (run_operations(false)) put_key(escape_key);
}

extern "C" char __bss_end[];

extern "C" [[noreturn]] void qlhelp_dos_main() {
    // The command tail in the program segment prefix: a length, then the text.
    const auto* tail = reinterpret_cast<const std::uint8_t*>(0x80);
    char name[128];
    std::uint16_t n = 0;
    for (std::uint16_t i = 1; i <= tail[0] && i < 127; ++i)
        if (tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') name[n++] = static_cast<char>(tail[i]);
    name[n] = 0;

    const platform::dos_answer file = machine.dos_open(0, name);
    if (file.carry) machine.exit_program(1);
    const platform::dos_answer got = machine.dos_read(file.ax, script_capacity, state.script);
    machine.dos_close(file.ax);
    if (got.carry) machine.exit_program(1);
    state.length = got.ax;

    // Where the polls take over: after the 'G', if there is one.
    std::uint16_t resume = state.length;
    bool armed = false;
    for (std::uint16_t at = 0; at < state.length;) {
        const std::uint16_t size = operation_size(state.script + at, static_cast<std::uint16_t>(state.length - at));
        if (size == 0) break;
        at = static_cast<std::uint16_t>(at + size);
        if (state.script[at - size] == 'G') {
            resume = at;
            armed = true;
            break;
        }
    }

    std::uint16_t ax = 0xF5A5, bx = 0x514C;
    asm volatile("int $0x16" : "+a"(ax), "+b"(bx) : : "cc");
    const bool installed = bx == 0x4C51;

    if (installed) {
        resident_segment = ax;
        state.position = resume;
        state.armed = armed;
        const scripted_mouse no_mouse{};
        asm volatile("cli");
        copy_to_far(resident_segment, offset_of(&state), &state, offsetof(feed_state, script) + state.length);
        copy_to_far(resident_segment, offset_of(&feed_mouse), &no_mouse, sizeof no_mouse);
        asm volatile("sti");
        state.position = 0;
        state.armed = 0;
        run_operations(true);
        machine.exit_program(0);
    }

    resident_segment = code_segment();
    feed_old16 = machine.get_vector(0x16);
    machine.set_vector(0x16, far(resident_segment, feed_int16));
    feed_old33 = machine.get_vector(0x33);
    if (feed_old33 != 0) machine.set_vector(0x33, far(resident_segment, feed_int33));
    feed_old21 = machine.get_vector(0x21);
    machine.set_vector(0x21, far(resident_segment, feed_int21));
    // Counts the ticks that reach us: a program that hooks 1Ch after us passes them on, or not.
    machine.set_vector(0x1C, machine.tick_counter_address());

    state.position = 0;
    run_operations(true);
    state.position = resume;
    state.armed = armed;

    const auto paragraphs = static_cast<std::uint16_t>((reinterpret_cast<std::uintptr_t>(__bss_end) + 15) >> 4);
    asm volatile("int $0x21" : : "a"(0x3100), "d"(paragraphs) : "memory");
    for (;;) {
    }
}
