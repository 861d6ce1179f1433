// The wine tests' console driver: started in the console the viewer will use, it starts qlhelp.exe in
// that same console, types key and mouse records into the console's input (WriteConsoleInputW), and
// reads the console's cells back (ReadConsoleOutputW) once the viewer has settled after each step.
// Every screen is compared cell for cell with the scripted back-end's screens for the same inputs (the
// JSON web_screens prints); then the exit status, and the console's input mode, cursor visibility and
// cursor position after the end. It writes its findings to a report file: the console is the viewer's.
//
//   console_driver REPORT EXPECTED_JSON QLHELP_EXE STEP...
//
// STEP: k:HH a character key, x:HH an extended key by its scan code, m:COLUMN,ROW,BUTTONS the mouse,
// as web_screens takes them; and two the scripted back-end has no counterpart for, after which the
// screen must be the one before: r:COLUMNS,ROWS resizes the screen buffer and w:COLUMNS,ROWS the window
// alone (below 80x24 the size note is expected instead), c:0 raises Ctrl+C as a console control event,
// v:ROW scrolls the window within its buffer to that row (the screen stays where it was drawn, and what
// the window scrolled to is left alone). A first step b:ROWS,ROW, before the start, makes the buffer
// that many rows high with the window at that row and a line of history on the buffer's first row,
// which must stay through the run. f:N types N Downs and an Escape in one write, as web_screens' k:1b
// when N is a multiple of 18, and says how long after the write the viewer ended.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/window_fit.h"

namespace {

constexpr int columns = 80, rows = 25, cells = columns * rows;

struct cell {
    wchar_t character = L' ';
    unsigned attributes = 0x07;
    bool shown = true;  // inside the window
};
using screen = std::vector<cell>;

struct step {
    char kind = 0;
    int a = 0, b = 0, c = 0;
};

HANDLE open_console(const wchar_t* name) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       OPEN_EXISTING, 0, nullptr);
}

SMALL_RECT window_of(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    return info.srWindow;
}

// Where the viewer's screen is: the window's top-left when the viewer started or last saw a resize.
struct origin {
    SHORT left = 0, top = 0;
};

// The 80x25 cells at the screen's origin, as many as the window's size shows; those it does not
// show are marked so.
screen capture(origin at) {
    const HANDLE out = open_console(L"CONOUT$");  // anew each time, so it follows the active buffer
    screen s(cells);
    const SMALL_RECT w = window_of(out);
    std::vector<CHAR_INFO> read(cells);
    const int shown_columns = w.Right - w.Left + 1 < columns ? w.Right - w.Left + 1 : columns;
    const int shown_rows = w.Bottom - w.Top + 1 < rows ? w.Bottom - w.Top + 1 : rows;
    SMALL_RECT region{at.left, at.top, static_cast<SHORT>(at.left + shown_columns - 1),
                      static_cast<SHORT>(at.top + shown_rows - 1)};
    ReadConsoleOutputW(out, read.data(), COORD{columns, rows}, COORD{0, 0}, &region);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            cell& c = s[static_cast<std::size_t>(row * columns + column)];
            c.shown = row <= region.Bottom - region.Top && column <= region.Right - region.Left;
            if (!c.shown) continue;
            const CHAR_INFO& ci = read[static_cast<std::size_t>(row * columns + column)];
            c.character = ci.Char.UnicodeChar;
            c.attributes = ci.Attributes & 0xFF;
        }
    CloseHandle(out);
    return s;
}

bool same(const screen& a, const screen& b) {
    for (int i = 0; i < cells; ++i)
        if (a[static_cast<std::size_t>(i)].character != b[static_cast<std::size_t>(i)].character ||
            a[static_cast<std::size_t>(i)].attributes != b[static_cast<std::size_t>(i)].attributes)
            return false;
    return true;
}

// Until the input is taken and the screen has not changed for 300 ms: after a left press the viewer
// pauses 0.2 s before it acts. At most 10 s.
screen settled(HANDLE in, origin at) {
    screen last = capture(at);
    DWORD quiet_since = GetTickCount();
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
        Sleep(50);
        DWORD waiting = 0;
        GetNumberOfConsoleInputEvents(in, &waiting);
        screen now = capture(at);
        if (waiting > 0 || !same(now, last)) {
            last = now;
            quiet_since = GetTickCount();
        } else if (GetTickCount() - quiet_since >= 300) {
            break;
        }
    }
    return last;
}

WORD virtual_key_of_scan(int scan) {
    switch (scan) {
        case 71: return VK_HOME;
        case 72: return VK_UP;
        case 73: return VK_PRIOR;
        case 75: return VK_LEFT;
        case 77: return VK_RIGHT;
        case 79: return VK_END;
        case 80: return VK_DOWN;
        case 81: return VK_NEXT;
        case 82: return VK_INSERT;
        case 83: return VK_DELETE;
        case 133: return VK_F11;
        case 134: return VK_F12;
        default: return scan >= 59 && scan <= 68 ? static_cast<WORD>(VK_F1 + scan - 59) : 0;
    }
}

// A key pressed and released, as the console would record it.
void type_key(HANDLE in, WORD virtual_key, wchar_t character, DWORD modifiers) {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = virtual_key;
        key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtual_key, 0));
        key.uChar.UnicodeChar = character;
        key.dwControlKeyState = modifiers;
    }
    DWORD written = 0;
    WriteConsoleInputW(in, records, 2, &written);
}

// Downs pressed and released, then Escape, in one write: the console's input holds them all at once.
void flood(HANDLE in, int downs) {
    std::vector<INPUT_RECORD> records(static_cast<std::size_t>(2 * downs + 2));
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        const bool last = i + 2 >= records.size();
        key.bKeyDown = i % 2 == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = last ? VK_ESCAPE : VK_DOWN;
        key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key.wVirtualKeyCode, 0));
        key.uChar.UnicodeChar = last ? 0x1B : 0;
        key.dwControlKeyState = last ? 0 : ENHANCED_KEY;
    }
    for (std::size_t done = 0; done < records.size();) {
        DWORD written = 0;
        if (!WriteConsoleInputW(in, records.data() + done, static_cast<DWORD>(records.size() - done), &written) ||
            written == 0)
            return;
        done += written;
    }
}

void type_character(HANDLE in, int code) {
    if (code == 0x1B) return type_key(in, VK_ESCAPE, 0x1B, 0);
    if (code == 0x0D) return type_key(in, VK_RETURN, 0x0D, 0);
    if (code >= 1 && code <= 26)
        return type_key(in, static_cast<WORD>('A' + code - 1), static_cast<wchar_t>(code), LEFT_CTRL_PRESSED);
    const wchar_t c = static_cast<wchar_t>(platform::host::cp437_unicode[static_cast<std::size_t>(code & 0xFF)]);
    const WORD virtual_key =
        c >= L'a' && c <= L'z' ? static_cast<WORD>(c - L'a' + 'A') : static_cast<WORD>(c < 0x80 ? c : 0);
    type_key(in, virtual_key, c, 0);
}

// Mouse positions are the buffer's.
void move_mouse(HANDLE in, origin at, int column, int row, int buttons, bool moved) {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
    mouse.dwMousePosition = COORD{static_cast<SHORT>(at.left + column), static_cast<SHORT>(at.top + row)};
    mouse.dwButtonState = static_cast<DWORD>(buttons);
    mouse.dwEventFlags = moved ? MOUSE_MOVED : 0;
    DWORD written = 0;
    WriteConsoleInputW(in, &record, 1, &written);
}

// The window alone, within a buffer that stays as it is: the console sends no record for it.
void resize_window(HANDLE out, int width, int height) {
    SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(out, TRUE, &window);
}

// The window, of the same size, scrolled within its buffer to this row.
void scroll_window(HANDLE out, int top) {
    const SMALL_RECT w = window_of(out);
    SMALL_RECT window{w.Left, static_cast<SHORT>(top), w.Right, static_cast<SHORT>(top + w.Bottom - w.Top)};
    SetConsoleWindowInfo(out, TRUE, &window);
}

void resize(HANDLE out, int width, int height) {
    // The window may not be larger than the buffer: shrunk first, then set to the whole buffer.
    SMALL_RECT small{0, 0, 0, 0};
    SetConsoleWindowInfo(out, TRUE, &small);
    SetConsoleScreenBufferSize(out, COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)});
    SMALL_RECT whole{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(out, TRUE, &whole);
}

BOOL WINAPI ignore_ctrl_c(DWORD type) { return type == CTRL_C_EVENT ? TRUE : FALSE; }

bool parse_step(const char* text, step& s) {
    s.kind = text[0];
    if (std::strlen(text) < 3 || text[1] != ':') return false;
    if (s.kind == 'k' || s.kind == 'x') return (s.a = static_cast<int>(std::strtol(text + 2, nullptr, 16))), true;
    if (s.kind == 'm') return std::sscanf(text + 2, "%d,%d,%d", &s.a, &s.b, &s.c) == 3;
    if (s.kind == 'r' || s.kind == 'w' || s.kind == 'b') return std::sscanf(text + 2, "%d,%d", &s.a, &s.b) == 2;
    if (s.kind == 'v' || s.kind == 'f') return std::sscanf(text + 2, "%d", &s.a) == 1;
    return s.kind == 'c';
}

// The numbers of web_screens' JSON: "exit" and then each screen's 2,000 words.
bool read_expected(const char* path, int& exit_status, std::vector<std::vector<unsigned>>& screens) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    const std::size_t at_exit = text.find("\"exit\":");
    const std::size_t at_screens = text.find("\"screens\":");
    if (at_exit == std::string::npos || at_screens == std::string::npos) return false;
    exit_status = std::atoi(text.c_str() + at_exit + 7);
    std::vector<unsigned> current;
    for (std::size_t i = at_screens + 10; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            unsigned v = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                v = v * 10 + static_cast<unsigned>(text[i++] - '0');
            --i;
            current.push_back(v);
        } else if (c == ']' && !current.empty()) {
            screens.push_back(current);
            current.clear();
        }
    }
    for (const auto& s : screens)
        if (s.size() != cells) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: console_driver REPORT EXPECTED_JSON QLHELP_EXE STEP...\n");
        return 2;
    }
    FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr) return 2;
    int failures = 0;
    const auto fail = [&](const char* format, auto... values) {
        std::fprintf(report, "FAIL ");
        std::fprintf(report, format, values...);
        std::fprintf(report, "\n");
        ++failures;
    };

    int expected_exit = -1;
    std::vector<std::vector<unsigned>> expected;
    if (!read_expected(argv[2], expected_exit, expected)) {
        fail("cannot read the expected screens from %s", argv[2]);
        std::fclose(report);
        return 1;
    }
    std::vector<step> steps;
    for (int i = 4; i < argc; ++i) {
        step s;
        if (!parse_step(argv[i], s)) {
            fail("not a step: %s", argv[i]);
            std::fclose(report);
            return 1;
        }
        steps.push_back(s);
    }

    // The driver shares the console, so the Ctrl+C it raises reaches it too. A handler, not the
    // ignore flag, which the viewer would inherit, so that its own handler would never be asked.
    SetConsoleCtrlHandler(ignore_ctrl_c, TRUE);
    const HANDLE in = open_console(L"CONIN$");
    const HANDLE out = open_console(L"CONOUT$");
    resize(out, columns, rows);
    const auto write_line = [&](const wchar_t* text, SHORT row) {
        std::vector<CHAR_INFO> line(std::wcslen(text));
        for (std::size_t i = 0; i < line.size(); ++i) {
            line[i].Char.UnicodeChar = text[i];
            line[i].Attributes = 0x1E;
        }
        SMALL_RECT region{0, row, static_cast<SHORT>(line.size() - 1), row};
        WriteConsoleOutputW(out, line.data(), COORD{static_cast<SHORT>(line.size()), 1}, COORD{0, 0}, &region);
    };
    // A buffer with history above the window, which the viewer must leave alone.
    constexpr wchar_t history[] = L"a line of history";
    const bool with_history = !steps.empty() && steps.front().kind == 'b';
    if (with_history) {
        const step& b = steps.front();
        SetConsoleScreenBufferSize(out, COORD{columns, static_cast<SHORT>(b.a)});
        scroll_window(out, b.b);
        write_line(history, 0);
        steps.erase(steps.begin());
    }
    const SMALL_RECT start_window = window_of(out);
    origin at{start_window.Left, start_window.Top};
    // Something on the top row, which the viewer never writes: it must stay through the run.
    write_line(L"console driver", at.top);
    const auto history_kept = [&] {
        std::vector<CHAR_INFO> line(std::wcslen(history));
        SMALL_RECT region{0, 0, static_cast<SHORT>(line.size() - 1), 0};
        ReadConsoleOutputW(out, line.data(), COORD{static_cast<SHORT>(line.size()), 1}, COORD{0, 0}, &region);
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i].Char.UnicodeChar != history[i]) return false;
        return true;
    };
    const screen before = capture(at);
    DWORD mode_before = 0;
    GetConsoleMode(in, &mode_before);
    CONSOLE_CURSOR_INFO cursor_before{};
    GetConsoleCursorInfo(out, &cursor_before);

    std::wstring command = L"\"";
    for (const char* p = argv[3]; *p; ++p) command += static_cast<wchar_t>(*p);
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The console itself as the viewer's standard handles, whatever the driver's own are.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fail("cannot start %s: error %lu", argv[3], GetLastError());
        std::fclose(report);
        return 1;
    }

    // What each screen should be: the scripted one, never-written cells as the console held them.
    const auto compare = [&](const char* what, std::size_t index, const screen& got,
                             const std::vector<unsigned>& want) {
        int differing = 0, compared = 0;
        for (int i = 0; i < cells; ++i) {
            const cell& c = got[static_cast<std::size_t>(i)];
            if (!c.shown) continue;
            ++compared;
            const unsigned word = want[static_cast<std::size_t>(i)];
            const wchar_t character = word == 0 ? before[static_cast<std::size_t>(i)].character
                                                : static_cast<wchar_t>(platform::host::cp437_unicode[word & 0xFF]);
            const unsigned attributes = word == 0 ? before[static_cast<std::size_t>(i)].attributes : word >> 8;
            if (c.character != character || c.attributes != attributes) {
                if (differing < 5)
                    std::fprintf(report, "  %s %zu: cell %d,%d is U+%04X/%02X, not U+%04X/%02X\n", what, index,
                                 i % columns, i / columns, static_cast<unsigned>(c.character), c.attributes,
                                 static_cast<unsigned>(character), attributes);
                ++differing;
            }
        }
        if (differing > 0 || compared == 0) fail("%s %zu: %d of %d cells differ", what, index, differing, compared);
        else std::fprintf(report, "ok %s %zu: %d cells equal\n", what, index, compared);
    };

    std::size_t next_expected = 0;
    const auto expect_next = [&](const screen& got) {
        if (next_expected >= expected.size()) return fail("screen %zu: none expected", next_expected);
        compare("screen", next_expected, got, expected[next_expected]);
        ++next_expected;
    };

    expect_next(settled(in, at));
    int mouse_column = -1, mouse_row = -1;
    bool note_shows = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const step& s = steps[i];
        // Ended by the step before: the steps after it have no screens.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        switch (s.kind) {
            case 'k': type_character(in, s.a); break;
            case 'x': type_key(in, virtual_key_of_scan(s.a), 0, ENHANCED_KEY); break;
            case 'm':
                move_mouse(in, at, s.a, s.b, s.c, s.a != mouse_column || s.b != mouse_row);
                mouse_column = s.a;
                mouse_row = s.b;
                break;
            case 'r': resize(out, s.a, s.b); break;
            case 'w': resize_window(out, s.a, s.b); break;
            case 'c': GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); break;
            case 'v': scroll_window(out, s.a); break;
            case 'f': {
                const DWORD written_at = GetTickCount();
                flood(in, s.a);
                // A figure, not a check: the time depends on the machine.
                if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
                    std::fprintf(report, "ok flood: %d records, the viewer ended %lu ms after they were written\n",
                                 2 * s.a + 2, GetTickCount() - written_at);
                break;
            }
        }
        const bool resized = s.kind == 'r' || s.kind == 'w';
        if (resized) {
            const SMALL_RECT w = window_of(out);
            at = {w.Left, w.Top};
            note_shows = !platform::host::window_fits(s.a, s.b);
        }
        const screen got = settled(in, at);
        if (with_history && !history_kept()) fail("step %zu: the history on the buffer's first row written over", i);
        if (resized && !platform::host::window_fits(s.a, s.b)) {
            const std::string note = platform::host::size_note_text(s.a, s.b);
            const int row = s.b - 1 < rows ? s.b - 1 : rows - 1;
            std::wstring shown;
            for (std::size_t k = 0; k < note.size(); ++k)
                shown += got[static_cast<std::size_t>(row * columns) + k].character;
            if (std::wstring(note.begin(), note.end()) != shown) fail("resize %zu: no size note on row %d", i, row);
            else std::fprintf(report, "ok resize %zu: the size note on row %d\n", i, row);
        } else if (resized || s.kind == 'c' || s.kind == 'v') {
            if (next_expected == 0) fail("step %zu: no screen before it", i);
            else
                compare(resized         ? "resize"
                        : s.kind == 'c' ? "ctrl-c event"
                                        : "scroll",
                        i, got, expected[next_expected - 1]);
        } else if (note_shows) {
            // Only Escape acts meanwhile, and ends it: the note's removal is looked at after the end.
            ++next_expected;
        } else {
            expect_next(got);
        }
    }
    if (next_expected != expected.size()) fail("%zu screens compared, %zu expected", next_expected, expected.size());

    // The end: the status, and the console as it was.
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        fail("the viewer did not end");
        TerminateProcess(process.hProcess, 99);
    } else {
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        if (expected_exit >= 0 && status != static_cast<DWORD>(expected_exit))
            fail("exit status %lu, expected %d", status, expected_exit);
        else std::fprintf(report, "ok exit status %lu\n", status);
        DWORD mode_after = 0;
        GetConsoleMode(in, &mode_after);
        CONSOLE_CURSOR_INFO cursor_after{};
        GetConsoleCursorInfo(out, &cursor_after);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(out, &info);
        if (mode_after != mode_before) fail("input mode %#lx after the end, %#lx before", mode_after, mode_before);
        else std::fprintf(report, "ok input mode %#lx before and after\n", mode_after);
        if ((cursor_after.bVisible != 0) != (cursor_before.bVisible != 0) ||
            cursor_after.dwSize != cursor_before.dwSize)
            fail("cursor visible %d size %lu after the end, %d %lu before", cursor_after.bVisible, cursor_after.dwSize,
                 cursor_before.bVisible, cursor_before.dwSize);
        else
            std::fprintf(report, "ok cursor visible %d size %lu before and after\n", cursor_after.bVisible,
                         cursor_after.dwSize);
        // Under the screen; in a window too small for it, wherever the end put it.
        const int cursor_row = info.dwCursorPosition.Y - at.top;
        if (!note_shows && (info.dwCursorPosition.X != at.left || cursor_row != rows - 1))
            fail("cursor at %d,%d of the screen after the end, not 0,%d", info.dwCursorPosition.X - at.left, cursor_row,
                 rows - 1);
        else if (!note_shows) std::fprintf(report, "ok cursor at 0,%d after the end\n", cursor_row);
        // A size note is taken off at the end: nothing is left in a window too small for the viewer.
        if (note_shows) {
            const screen left = capture({info.srWindow.Left, info.srWindow.Top});
            const std::string note = platform::host::size_note_text(info.srWindow.Right - info.srWindow.Left + 1,
                                                                    info.srWindow.Bottom - info.srWindow.Top + 1);
            const std::wstring wanted(note.begin(), note.end());
            bool found = false;
            for (int row = 0; row < rows && !found; ++row) {
                std::wstring line;
                for (int column = 0; column < columns; ++column)
                    line += left[static_cast<std::size_t>(row * columns + column)].character;
                found = line.find(wanted) != std::wstring::npos;
            }
            if (found) fail("the size note left in the console after the end");
            else std::fprintf(report, "ok no size note left after the end\n");
        }
    }
    std::fprintf(report, failures == 0 ? "PASS\n" : "FAIL: %d\n", failures);
    std::fclose(report);
    return failures == 0 ? 0 : 1;
}
