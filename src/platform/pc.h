// The virtual PC: every DOS, BIOS, video memory, timer and mouse driver service the viewer uses.
// Services take and give what the PC would (registers' worth of integers), so the units above read
// like the program they re-create. Each back-end implements it: the three over the emulated PC of
// host/ (a Unix terminal, a web page, a Windows console), the DOS program over the real interrupts,
// and the scripted one used by the tests (src/README.md lists them).
#pragma once

#include <cstdint>

namespace platform {

// A far address as segment * 65536 + offset, as DOS function 35h gives it in ES:BX.
using far_pointer = std::uint32_t;

// What a DOS handle service gives back: the carry flag and AX.
struct dos_answer {
    bool carry;        // set on failure; ax then holds the DOS error code
    std::uint16_t ax;  // handle, byte count or error code
};

// BIOS video service 0Fh.
struct video_state {
    std::uint8_t mode;     // AL
    std::uint8_t columns;  // AH
    std::uint8_t page;     // BH
};

// Mouse driver function 0003h.
struct mouse_reading {
    std::int16_t buttons;  // BX: bit 0 left, bit 1 right, bit 2 middle
    std::int16_t x;        // CX: horizontal position in pixels
    std::int16_t y;        // DX: vertical position in pixels
};

class pc {
public:
    // DOS, interrupt 21h
    virtual std::uint16_t dos_version() = 0;                                 // 30h: AL major, AH minor
    virtual dos_answer dos_open(std::uint8_t mode, const char* name_z) = 0;  // 3Dh
    virtual dos_answer dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) = 0;  // 3Fh
    virtual dos_answer dos_close(std::uint16_t handle) = 0;                                    // 3Eh
    virtual std::uint8_t dos_char_input() = 0;                        // 07h: waits for a key, no echo, no Ctrl-C check
    [[noreturn]] virtual void exit_program(std::uint8_t status) = 0;  // 4Ch
    virtual far_pointer get_vector(std::uint8_t interrupt) = 0;       // 35h
    virtual void set_vector(std::uint8_t interrupt, far_pointer handler) = 0;  // 25h

    // BIOS video, interrupt 10h
    virtual video_state bios_video_mode() = 0;  // 0Fh
    // 06h: AL lines, BH attribute, CH/CL top row / left column, DH/DL bottom row / right column
    virtual void bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                                std::uint8_t bottom, std::uint8_t right) = 0;
    virtual void bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) = 0;  // 02h
    // 09h: AL character, BH page, BL attribute, CX count
    virtual void bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                                      std::uint16_t count) = 0;

    // BIOS keyboard, interrupt 16h
    virtual bool bios_keystroke_waiting() = 0;  // 01h: the key stays in the buffer

    // Text screen memory, as 16-bit words at segment:offset
    virtual void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) = 0;
    virtual std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) = 0;

    // BIOS timer tick (interrupt 1Ch, 18.2 a second): returns at the next tick. The emulated PCs wait
    // for it without spinning; the DOS program, on the real counter, spins until it changes.
    virtual void wait_for_tick() = 0;
    // Where the back-end's tick counter is, the handler the timed pause installs on interrupt 1Ch:
    // an address of its own, so that no handler found there before can be taken for it.
    virtual far_pointer tick_counter_address() = 0;

    // Mouse driver, interrupt 33h
    virtual std::uint16_t mouse_reset() = 0;  // 0000h: AX status, 0 when no driver
    virtual void mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) = 0;  // 000Fh
    virtual mouse_reading mouse_read_state() = 0;                                        // 0003h
    virtual void mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask,
                                        std::uint16_t cursor_mask) = 0;  // 000Ah
    virtual void mouse_show() = 0;                                       // 0001h
    virtual void mouse_hide() = 0;                                       // 0002h

protected:
    pc() = default;
    ~pc() = default;  // never deleted through this interface
    pc(const pc&) = delete;
    pc& operator=(const pc&) = delete;
};

// Microseconds between two BIOS timer ticks (18.2 a second).
inline constexpr std::uint32_t tick_microseconds = 54925;

// The interrupt that counts timer ticks.
inline constexpr std::uint8_t timer_tick_interrupt = 0x1C;

}  // namespace platform
