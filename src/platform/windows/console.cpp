#include "platform/windows/console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

namespace platform::windows {

namespace {

constexpr int columns = host::text_columns;
constexpr int rows = host::text_rows;

// Set by the control handler when the program is asked to end; made once, before the handler is
// installed. The handler runs on a thread of its own and can reach nothing else.
HANDLE end_event() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI on_control(DWORD type) {
    // Ctrl+C is an ordinary key, as DOS character input leaves it (wine delivers a Ctrl+C typed on its
    // Unix terminal as this event even with processed input off; Windows gives the key record).
    if (type == CTRL_C_EVENT) return TRUE;
    // Ctrl+Break, the window's close, log-off, shut-down: the main thread ends through the one
    // restore. After a close the system ends the process once this returns, so it waits for that.
    SetEvent(end_event());
    INPUT_RECORD wake{};
    wake.EventType = FOCUS_EVENT;
    DWORD written = 0;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), &wake, 1, &written);
    if (type != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

window_box box_of(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return {info.srWindow.Left, info.srWindow.Top, info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1};
}

}  // namespace

const char* console::refusal() {
    if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE)))
        return "qlhelp: standard output is not a console; run it in a console window or Windows Terminal, "
               "without a pipe or redirection";
    if (!is_console(GetStdHandle(STD_INPUT_HANDLE)))
        return "qlhelp: standard input is not a console; run it in a console window or Windows Terminal, "
               "without redirecting its input";
    return "";
}

console::console() : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    start_ = counter.QuadPart;

    DWORD mode = 0;
    if (GetConsoleMode(input_, &mode)) input_mode_ = mode;
    if (GetConsoleMode(output_, &mode)) output_mode_ = mode;
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(output_, &cursor)) {
        cursor_size_ = cursor.dwSize;
        cursor_visible_ = cursor.bVisible != 0;
    }

    // What the viewer never writes stays as the console showed it: read once, written back with
    // every repaint. The screen is drawn in the console's own buffer, not a second one, which wine
    // does not switch back from; so the last screen stays at the end, as on the PC.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info)) {
        default_attributes_ = info.wAttributes;
        const window_box at = box_of(info);
        const int shown_columns = std::min(columns, info.dwSize.X - at.left);
        const int shown_rows = std::min(rows, info.dwSize.Y - at.top);
        if (shown_columns > 0 && shown_rows > 0) {
            std::array<CHAR_INFO, screen_cells> read{};
            SMALL_RECT region{static_cast<SHORT>(at.left), static_cast<SHORT>(at.top),
                              static_cast<SHORT>(at.left + shown_columns - 1),
                              static_cast<SHORT>(at.top + shown_rows - 1)};
            if (ReadConsoleOutputW(output_, read.data(), COORD{columns, rows}, COORD{0, 0}, &region)) {
                for (int row = 0; row <= region.Bottom - region.Top; ++row)
                    for (int column = 0; column <= region.Right - region.Left; ++column) {
                        const CHAR_INFO& cell = read[static_cast<std::size_t>(row * columns + column)];
                        before_[static_cast<std::size_t>(row * columns + column)] = {
                            static_cast<char16_t>(cell.Char.UnicodeChar), cell.Attributes};
                    }
            }
        }
    }

    end_event();
    SetConsoleCtrlHandler(on_control, TRUE);
    // Keys raw (no line editing, no echo, Ctrl+C a key), resizes as records; the console's own
    // selection by mouse stays until the viewer takes the mouse.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (input_mode_ & ENABLE_QUICK_EDIT_MODE));
    CONSOLE_CURSOR_INFO hidden{cursor_size_, FALSE};
    SetConsoleCursorInfo(output_, &hidden);
}

void console::restore(const window_box& screen) {
    if (restored_) return;
    restored_ = true;
    SetConsoleMode(input_, input_mode_);
    SetConsoleMode(output_, output_mode_);
    // The prompt comes back under the key labels: on the screen's 25th row, or where the buffer has
    // no row there, on a new line after its last, the buffer moving up one line for it.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info)) {
        const window_box& at = screen;
        const int under = at.top + rows - 1;
        if (under < info.dwSize.Y) {
            SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(at.left), static_cast<SHORT>(under)});
        } else {
            SetConsoleCursorPosition(output_,
                                     COORD{static_cast<SHORT>(at.left), static_cast<SHORT>(info.dwSize.Y - 1)});
            DWORD written = 0;
            WriteConsoleW(output_, L"\n", 1, &written, nullptr);
        }
    }
    CONSOLE_CURSOR_INFO cursor{cursor_size_, cursor_visible_ ? TRUE : FALSE};
    SetConsoleCursorInfo(output_, &cursor);
}

void console::end_process(std::uint8_t status) { ExitProcess(status); }

void console::use_mouse() { SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT); }

window_box console::window() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
    return box_of(info);
}

void console::write_rows(const screen_cells_array& cells, int first, int last, const window_box& where) {
    const int shown_columns = std::min(columns, where.columns);
    last = std::min(last, std::min(rows, where.rows) - 1);
    if (shown_columns <= 0 || first > last) return;
    std::array<CHAR_INFO, screen_cells> out{};
    for (int i = first * columns; i < (last + 1) * columns; ++i) {
        out[static_cast<std::size_t>(i)].Char.UnicodeChar =
            static_cast<WCHAR>(cells[static_cast<std::size_t>(i)].character);
        out[static_cast<std::size_t>(i)].Attributes = cells[static_cast<std::size_t>(i)].attributes;
    }
    SMALL_RECT region{static_cast<SHORT>(where.left), static_cast<SHORT>(where.top + first),
                      static_cast<SHORT>(where.left + shown_columns - 1), static_cast<SHORT>(where.top + last)};
    WriteConsoleOutputW(output_, out.data(), COORD{columns, rows}, COORD{0, static_cast<SHORT>(first)}, &region);
}

void console::write_text(const char16_t* text, int length, int row, int column, std::uint16_t attributes,
                         const window_box& where) {
    length = std::min(length, where.columns - column);
    if (length <= 0 || row < 0 || row >= where.rows) return;
    std::array<CHAR_INFO, 256> out{};
    length = std::min(length, static_cast<int>(out.size()));
    for (int i = 0; i < length; ++i) {
        out[static_cast<std::size_t>(i)].Char.UnicodeChar = static_cast<WCHAR>(text[i]);
        out[static_cast<std::size_t>(i)].Attributes = attributes;
    }
    SMALL_RECT region{static_cast<SHORT>(where.left + column), static_cast<SHORT>(where.top + row),
                      static_cast<SHORT>(where.left + column + length - 1), static_cast<SHORT>(where.top + row)};
    WriteConsoleOutputW(output_, out.data(), COORD{static_cast<SHORT>(length), 1}, COORD{0, 0}, &region);
}

void console::wait(std::int32_t timeout_ms) {
    // The control handler wakes this with a record of its own when the program is asked to end.
    WaitForSingleObject(input_, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
}

bool console::end_asked() const { return WaitForSingleObject(end_event(), 0) == WAIT_OBJECT_0; }

std::size_t console::take(console_event* out, std::size_t room) {
    std::size_t given = 0;
    std::array<INPUT_RECORD, 64> records{};
    while (given < room) {
        DWORD waiting = 0;
        // Asked first, so the read never blocks.
        if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) break;
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>({records.size(), room - given, waiting}));
        if (!ReadConsoleInputW(input_, records.data(), wanted, &got) || got == 0) break;
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& record = records[i];
            console_event event;
            if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                if (!key.bKeyDown) continue;
                event.what = console_event::kind::key;
                event.key = {true, key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                             key.dwControlKeyState};
                event.repeat = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
            } else if (record.EventType == MOUSE_EVENT) {
                const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
                if ((mouse.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) != 0) continue;
                event.what = console_event::kind::mouse;
                event.column = mouse.dwMousePosition.X;
                event.row = mouse.dwMousePosition.Y;
                // The console's button bits are the PC's: left, rightmost, then the second from the left.
                event.buttons = static_cast<std::uint16_t>(mouse.dwButtonState & 7);
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                // Wine on a Unix terminal sends none when the terminal changes, only when the buffer does.
                event.what = console_event::kind::resized;
            } else {
                continue;
            }
            out[given++] = event;
        }
    }
    return given;
}

std::uint64_t console::elapsed_us() const {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const auto ticks = static_cast<std::uint64_t>(counter.QuadPart - start_);
    const auto per_second = static_cast<std::uint64_t>(frequency_);
    // In two parts, so a counter of many days' ticks does not overflow.
    return ticks / per_second * 1000000 + ticks % per_second * 1000000 / per_second;
}

}  // namespace platform::windows
