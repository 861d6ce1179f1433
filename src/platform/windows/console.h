// The Win32 console the viewer runs in: taken at start (its modes and cursor saved, its input raw, the
// cells the viewer covers read once), put back by one idempotent restore on every way out; its input
// records as keys, mouse reports and resizes; cells written where the window shows them. windows.h
// stays behind this header, so the back-end above it sees none of its names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/text_mode.h"
#include "platform/windows/console_keys.h"

namespace platform::windows {

// One console cell: a UTF-16 character and the console's attribute word, whose low byte has the PC's
// layout (foreground in bits 0..3, background in 4..7).
struct console_cell {
    char16_t character = u' ';
    std::uint16_t attributes = 0x07;
    friend bool operator==(const console_cell&, const console_cell&) = default;
};

inline constexpr int screen_cells = host::text_columns * host::text_rows;
using screen_cells_array = std::array<console_cell, screen_cells>;

// The part of the screen buffer the window shows, in buffer coordinates.
struct window_box {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
};

struct console_event {
    enum class kind : std::uint8_t { key, mouse, resized };
    kind what = kind::key;
    key_record key;             // kind::key
    std::uint16_t repeat = 1;   // kind::key: the key typed this many times
    int column = 0, row = 0;    // kind::mouse: the cell, in buffer coordinates
    std::uint16_t buttons = 0;  // kind::mouse: bit 0 left, bit 1 right, bit 2 middle
};

class console {
public:
    // Empty when standard input and output are both a console; else the line that says which is not.
    static const char* refusal();

    console();
    ~console() { restore(window()); }
    console(const console&) = delete;
    console& operator=(const console&) = delete;

    // Modes and cursor back as they were; the cursor on the row under the viewer's screen, which is
    // at `screen`'s top-left. Once only.
    void restore(const window_box& screen);

    // Ends the process with this status; restore() first.
    [[noreturn]] static void end_process(std::uint8_t status);

    // Mouse records from now on (and the console's own selection by mouse off meanwhile).
    void use_mouse();

    window_box window() const;
    std::uint16_t default_attributes() const { return default_attributes_; }
    // The 80x25 cells at the window's top-left as the console showed them at start; cells outside
    // the buffer as blanks.
    const screen_cells_array& before() const { return before_; }

    // Writes rows [first, last] of an 80x25 picture at the window's top-left, clipped to the window.
    void write_rows(const screen_cells_array& cells, int first, int last, const window_box& where);
    // Writes one row of text from a column, clipped to the window.
    void write_text(const char16_t* text, int length, int row, int column, std::uint16_t attributes,
                    const window_box& where);

    // Waits until input is there, the console's end was asked for, or the time-out (ms; -1 forever).
    void wait(std::int32_t timeout_ms);
    // Takes the records there are, without waiting; at most `room`. Records of no interest (key-ups,
    // focus and menu events, wheel turns) are taken and dropped.
    std::size_t take(console_event* out, std::size_t room);
    // Ctrl+Break, the window's close or the session's end asked the program to end.
    bool end_asked() const;

    // Microseconds since the console was taken.
    std::uint64_t elapsed_us() const;

private:
    void* input_ = nullptr;   // HANDLE of standard input
    void* output_ = nullptr;  // HANDLE of standard output
    std::uint32_t input_mode_ = 0;
    std::uint32_t output_mode_ = 0;
    std::uint32_t cursor_size_ = 25;
    bool cursor_visible_ = true;
    bool restored_ = false;
    std::uint16_t default_attributes_ = 0x07;
    std::int64_t start_ = 0;
    std::int64_t frequency_ = 1;
    screen_cells_array before_{};
};

}  // namespace platform::windows
