// The cases of the DOSBox tests, on both sides: `prepare` writes, for each DOSBox start, the helper's
// scripts, the settings files, a batch file and DOSBox's configuration; after DOSBox has run them,
// `compare` plays the same keys on the scripted back-end, from the same units, and compares every
// dump cell for cell (character and attribute), with the cursor, the exit status and the timer-tick
// and Ctrl-Break vectors.
//
//   dos_screens prepare WORK_DIR QLHELP.COM QLFEED.COM     prints the folders to run DOSBox in
//   dos_screens compare WORK_DIR [TICK_HANDLER_OFFSET]     exit status 1 on any difference
//
// DOSBox's own mouse driver draws the pointer into video memory. The scripted back-end keeps no
// pointer in its video memory, so the comparison replays the scripted run's calls with a model of
// such a driver: show saves the cell under the pointer and puts (cell AND screen mask) XOR cursor
// mask there; hide puts the saved cell back, however the cell has been written since.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/program.h"
#include "platform/host/video_memory.h"
#include "platform/runtime.h"
#include "scripted_pc.h"

namespace fs = std::filesystem;

namespace {

constexpr int columns = 80, rows = 25, cells = columns * rows;
constexpr std::uint16_t key_up = 0x4800, key_down = 0x5000, key_escape = 0x011B;

// What the screen holds before the viewer starts: every character and many attributes, so that a
// cell written in the wrong place or left alone by mistake shows.
std::uint16_t prior_cell(int i) {
    const auto character = static_cast<std::uint16_t>((i * 7 + 3) & 0xFF);
    const auto attribute = static_cast<std::uint16_t>(((i / columns) * 0x23 + i % columns) & 0xFF);
    return static_cast<std::uint16_t>(attribute << 8 | character);
}

struct input {
    enum kind_t { key, click, ctrl_break } kind;
    std::uint16_t key_word = 0;  // scan code * 256 + character
    int column = 0, row = 0;     // a left-button click
};

input key(std::uint16_t word) { return {input::key, word}; }
input click(int column, int row) { return {input::click, 0, column, row}; }
// DOS acting on a Ctrl-Break: no input for the viewer, only interrupt 23h called.
input ctrl_break() { return {input::ctrl_break}; }

struct run_case {
    std::string name;
    std::string folder;                                   // 8.3, inside its DOSBox start's drive C:
    std::uint8_t mode;                                    // set before the viewer starts
    std::optional<std::vector<std::uint8_t>> settings{};  // QL_CONFG.DEF, if there is one
    std::vector<input> inputs{};
    bool ends_at_once = false;           // the viewer never asks for a key
    bool chain_check = false;            // after the inputs, wait for ticks and dump again
    std::uint16_t dos_version = 0x0005;  // reported while the viewer runs: AL major, AH minor
    // An IRET placed there is the 1Ch handler before the start, in place of the helper's counter.
    // The helper's counter is not hooked again afterwards: such a case is the last of its start.
    std::optional<std::uint32_t> old_tick{};
};

struct dosbox_start {
    std::string folder;
    std::string machine;
    std::vector<run_case> runs;
    std::string cpu = "auto";  // DOSBox's cputype
};

std::vector<std::uint8_t> settings_file(std::initializer_list<int> first) {
    std::vector<std::uint8_t> bytes(63, 0);
    std::copy(first.begin(), first.end(), bytes.begin());
    return bytes;
}

std::vector<input> repeated(std::uint16_t word, int times) { return std::vector<input>(times, key(word)); }

std::vector<dosbox_start> all_starts() {
    std::vector<input> wrap = repeated(key_down, 6);  // topic 13 to topic 1
    wrap.push_back(key(key_up));
    return {
        {"colour",
         "svga_s3",
         {
             {"opening screen over a prior screen, then each of the 18 pages by Down", "OPENING", 3, std::nullopt,
              repeated(key_down, 18)},
             {"Up from the first topic wraps to the last", "WRAP", 3, std::nullopt, wrap},
             {"settings file with colours 15,1,4 and pointer mask 0E01h",
              "COLOURS",
              3,
              settings_file({15, 1, 4, 0x01, 0x0E, 1, 0, 8, 0, 16, 0}),
              {key(key_down)}},
             {"short settings file (6 bytes: colours 14,5,3, half a pointer mask, no mouse)",
              "SHORT",
              3,
              std::vector<std::uint8_t>{14, 5, 3, 7, 0, 0},
              {key(key_down)}},
             {"0-byte settings file: the defaults", "EMPTY", 3, std::vector<std::uint8_t>{}, {}},
             {"a click on a topic pauses: 1Ch hooked, chained, restored at the end",
              "PAUSE",
              3,
              std::nullopt,
              {click(5, 8)},
              false,
              true},
             {"graphics mode 13h before the start: ends at once, nothing drawn",
              "GRAPHICS",
              0x13,
              std::nullopt,
              {},
              true},
         }},
        {"mono",
         "hercules",
         {
             {"Hercules, mode 7 at B000h: the same text",
              "HERCULES",
              7,
              std::nullopt,
              {key(key_down), key(key_up), key(key_up)}},
         }},
        // Each of these in a start of its own: before their mends they hung DOSBox, which cost the
        // cases after them.
        {"tick5148",
         "svga_s3",
         {
             {.name = "the 1Ch handler before the start is at 5148:0000: put back after a pause",
              .folder = "TICK5148",
              .mode = 3,
              .inputs = {click(5, 8)},
              .old_tick = 0x51480000u},
         }},
        {"break",
         "svga_s3",
         {
             {.name = "Ctrl-Break while 1Ch is hooked: ignored, the viewer goes on, 1Ch and 23h put back",
              .folder = "BREAK",
              .mode = 3,
              .inputs = {click(5, 8), ctrl_break()}},
         }},
        {"dos1",
         "svga_s3",
         {
             {.name = "DOS 1.0: refused at once, back to the prompt with status 0, nothing drawn",
              .folder = "DOS1",
              .mode = 3,
              .inputs = {},
              .ends_at_once = true,
              .dos_version = 0x0001},
         }},
        {"cpu386",
         "svga_s3",
         {
             {.name = "the processor check passes on a 386: the opening screen", .folder = "CPU386", .mode = 3},
         },
         "386"},
    };
}

// ---------------------------------------------------------------------------------------------------
// prepare

void put_word(std::vector<std::uint8_t>& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
}

void put_name(std::vector<std::uint8_t>& out, const std::string& name) {
    out.push_back('D');
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

std::string dump_name(std::size_t i) { return std::string(i < 10 ? "S0" : "S") + std::to_string(i) + ".SCR"; }

// The number of in-run dumps: the opening, one after each input, one more after the wait.
std::size_t in_run_dumps(const run_case& c) {
    if (c.ends_at_once) return 0;
    return 1 + c.inputs.size() + (c.chain_check ? 1 : 0);
}

std::vector<std::uint8_t> pre_script(const run_case& c) {
    std::vector<std::uint8_t> s{'P', c.mode, 24, 0};
    for (int i = 0; i < cells; ++i) put_word(s, prior_cell(i));
    if (c.old_tick) {
        s.push_back('I');
        put_word(s, static_cast<std::uint16_t>(*c.old_tick >> 16));
        put_word(s, static_cast<std::uint16_t>(*c.old_tick));
    }
    put_name(s, "PRE.SCR");
    s.push_back('G');
    if (!c.ends_at_once) {
        put_name(s, dump_name(0));
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            const input& in = c.inputs[i];
            if (in.kind == input::key) {
                s.push_back('K');
                put_word(s, in.key_word);
            } else if (in.kind == input::ctrl_break) {
                s.push_back('B');
            } else {
                s.push_back('M');
                put_word(s, 1);
                put_word(s, static_cast<std::uint16_t>(in.column * 8));
                put_word(s, static_cast<std::uint16_t>(in.row * 8));
            }
            put_name(s, dump_name(i + 1));
        }
        if (c.chain_check) {
            s.push_back('W');
            put_word(s, 3);
            put_name(s, dump_name(c.inputs.size() + 1));
        }
        s.push_back('K');
        put_word(s, key_escape);
    }
    return s;
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string batch_file(const dosbox_start& start) {
    std::ostringstream b;
    b << "@ECHO OFF\r\n";
    for (const run_case& c : start.runs) {
        b << "CD \\" << c.folder << "\r\n"
          << "C:\\QLFEED.COM PRE.KEY\r\n"
          << "SET RC=0\r\n";
        const bool other_dos = c.dos_version != 0x0005;
        if (other_dos) b << "VER SET " << (c.dos_version & 0xFF) << " " << (c.dos_version >> 8) << "\r\n";
        b << "C:\\QLHELP.COM\r\n";
        // No %ERRORLEVEL% in this shell: the last true test wins.
        for (int level : {1, 2, 4, 16, 64, 255}) b << "IF ERRORLEVEL " << level << " SET RC=" << level << "\r\n";
        b << "ECHO %RC%> RC.TXT\r\n";
        if (other_dos) b << "VER SET 5 0\r\n";
        b << "C:\\QLFEED.COM POST.KEY\r\n"
          << "CD \\\r\n";
    }
    return b.str();
}

std::string dosbox_conf(const dosbox_start& start, const fs::path& drive) {
    std::ostringstream c;
    c << "[sdl]\nfullscreen=false\noutput=surface\n"
      << "[dosbox]\nmachine=" << start.machine << "\nmemsize=4\n"
      << "[cpu]\ncore=auto\ncputype=" << start.cpu << "\ncycles=max\n"
      << "[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
      << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      << "[midi]\nmpu401=none\nmididevice=none\n[joystick]\njoysticktype=none\n"
      << "[serial]\nserial1=disabled\nserial2=disabled\n"
      << "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
      << "[autoexec]\nmount c \"" << drive.string() << "\"\nc:\ncall RUN.BAT\nexit\n";
    return c.str();
}

int prepare(const fs::path& work, const fs::path& viewer, const fs::path& helper) {
    for (const dosbox_start& start : all_starts()) {
        const fs::path dir = fs::absolute(work / start.folder);
        const fs::path drive = dir / "c";
        fs::remove_all(dir);
        fs::create_directories(drive);
        fs::copy_file(viewer, drive / "QLHELP.COM");
        fs::copy_file(helper, drive / "QLFEED.COM");
        write_text(drive / "RUN.BAT", batch_file(start));
        write_text(dir / "dosbox.conf", dosbox_conf(start, drive));
        for (const run_case& c : start.runs) {
            const fs::path run = drive / c.folder;
            fs::create_directory(run);
            write_bytes(run / "PRE.KEY", pre_script(c));
            std::vector<std::uint8_t> post;
            put_name(post, "POST.SCR");
            write_bytes(run / "POST.KEY", post);
            if (c.settings) write_bytes(run / "QL_CONFG.DEF", *c.settings);
        }
        std::cout << dir.string() << "\n";
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// compare

struct dump {
    std::uint8_t mode = 0;
    std::uint16_t segment = 0;
    std::uint8_t cursor_column = 0, cursor_row = 0;
    std::int16_t mouse_buttons = 0, mouse_x = 0, mouse_y = 0;
    std::uint16_t tick_offset = 0, tick_segment = 0, ticks_seen = 0, helper_segment = 0;
    bool mouse_driver = false;
    std::uint16_t break_offset = 0, break_segment = 0;
    std::array<std::uint16_t, cells> screen{};
};

std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                 << 8);
}

std::optional<dump> read_dump(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != 32 + 2 * cells || bytes.compare(0, 4, "QLSD") != 0) return std::nullopt;
    dump d;
    d.mode = static_cast<std::uint8_t>(bytes[4]);
    d.segment = le16(bytes, 6);
    d.cursor_column = static_cast<std::uint8_t>(bytes[8]);
    d.cursor_row = static_cast<std::uint8_t>(bytes[9]);
    d.mouse_buttons = static_cast<std::int16_t>(le16(bytes, 10));
    d.mouse_x = static_cast<std::int16_t>(le16(bytes, 12));
    d.mouse_y = static_cast<std::int16_t>(le16(bytes, 14));
    d.tick_offset = le16(bytes, 16);
    d.tick_segment = le16(bytes, 18);
    d.ticks_seen = le16(bytes, 20);
    d.helper_segment = le16(bytes, 22);
    d.mouse_driver = bytes[26] != 0;
    d.break_offset = le16(bytes, 28);
    d.break_segment = le16(bytes, 30);
    for (int i = 0; i < cells; ++i)
        d.screen[static_cast<std::size_t>(i)] = le16(bytes, 32 + 2 * static_cast<std::size_t>(i));
    return d;
}

// The scripted back-end's run of a case with its first `inputs` inputs; after them its scripts run
// out and it answers Escape, as the helper does.
struct scripted_run {
    std::vector<testing_pc::call> calls;
    int exit_status;
};

scripted_run run_scripted(const run_case& c, const fs::path& folder, std::size_t inputs, const dump& before) {
    testing_pc::scripted_pc pc;
    pc.video_mode = c.mode;
    pc.dos_version_answer = c.dos_version;
    pc.mouse_present = before.mouse_driver;
    const bool clicks =
        std::any_of(c.inputs.begin(), c.inputs.end(), [](const input& in) { return in.kind == input::click; });
    // The set-up's read of the mouse, where DOSBox's driver has it.
    if (clicks) pc.script_mouse(before.mouse_x, before.mouse_y, 0);
    for (std::size_t i = 0; i < inputs; ++i) {
        const input& in = c.inputs[i];
        if (in.kind == input::ctrl_break) continue;  // nothing of it reaches the viewer
        if (in.kind == input::click) {
            pc.script_mouse_cell(in.column, in.row, 1);
        } else if ((in.key_word & 0xFF) == 0) {
            pc.type_extended(static_cast<std::uint8_t>(in.key_word >> 8));
        } else {
            pc.type(std::string(1, static_cast<char>(in.key_word & 0xFF)));
        }
    }
    const fs::path previous = fs::current_path();
    fs::current_path(folder);  // the same settings file
    testing_pc::run_to_exit([&] { control::run_program(pc); });
    fs::current_path(previous);
    return {pc.calls, pc.exit_status};
}

struct expected {
    std::array<std::uint16_t, cells> screen{};
    std::uint8_t cursor_row = 0, cursor_column = 0;
    bool tick_hooked = false;
};

std::uint8_t arg8(const testing_pc::call& c, std::size_t i) { return static_cast<std::uint8_t>(c.args.at(i)); }
std::uint16_t arg16(const testing_pc::call& c, std::size_t i) { return static_cast<std::uint16_t>(c.args.at(i)); }

constexpr int no_pointer = -1;

// Replays calls [0, end) on a fresh video memory that holds the prior screen, with the pointer model
// at DOSBox's pointer cell unless that is no_pointer.
expected replay(const run_case& c, const std::vector<testing_pc::call>& calls, std::size_t end, int pointer) {
    platform::host::video_memory video(c.mode);
    const std::uint16_t segment = c.mode == 7 ? 0xB000 : c.mode > 7 ? 0xA000 : 0xB800;
    for (int i = 0; i < cells; ++i) video.poke16(segment, static_cast<std::uint16_t>(2 * i), prior_cell(i));
    video.set_cursor(0, 24, 0);

    int counter = -1;
    std::uint16_t screen_mask = 0x77FF, cursor_mask = 0x7700, saved = 0;
    const bool model = pointer != no_pointer;
    const auto at = static_cast<std::uint16_t>(model ? 2 * pointer : 0);
    expected e;
    for (std::size_t i = 0; i < end && i < calls.size(); ++i) {
        const testing_pc::call& k = calls[i];
        if (k.name == "poke16") {
            video.poke16(arg16(k, 0), arg16(k, 1), arg16(k, 2));
        } else if (k.name == "bios_scroll_up") {
            video.scroll_up(arg8(k, 0), arg8(k, 1), arg8(k, 2), arg8(k, 3), arg8(k, 4), arg8(k, 5));
        } else if (k.name == "bios_set_cursor") {
            video.set_cursor(arg8(k, 0), arg8(k, 1), arg8(k, 2));
        } else if (k.name == "bios_write_char_attr") {
            video.write_char_attr(arg8(k, 0), arg8(k, 1), arg8(k, 2), arg16(k, 3));
        } else if (k.name == "set_vector" && k.args.at(0) == platform::timer_tick_interrupt) {
            e.tick_hooked = static_cast<platform::far_pointer>(k.args.at(1)) == testing_pc::scripted_pc::tick_counter;
        } else if (k.name == "mouse_reset") {
            counter = -1;
        } else if (k.name == "mouse_set_text_pointer") {
            screen_mask = arg16(k, 1);
            cursor_mask = arg16(k, 2);
        } else if (k.name == "mouse_show" && model && counter < 0 && ++counter == 0) {
            saved = video.peek16(segment, at);
            video.poke16(segment, at, static_cast<std::uint16_t>((saved & screen_mask) ^ cursor_mask));
        } else if (k.name == "mouse_hide" && model) {
            if (counter == 0) video.poke16(segment, at, saved);
            --counter;
        }
    }
    e.screen = video.screen(segment);
    e.cursor_row = video.cursor(0).row;
    e.cursor_column = video.cursor(0).column;
    return e;
}

// The index of the scripted run's last keyboard poll: where the helper took its dump.
std::size_t last_poll(const std::vector<testing_pc::call>& calls) {
    for (std::size_t i = calls.size(); i-- > 0;)
        if (calls[i].name == "bios_keystroke_waiting") return i;
    return calls.size();
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string cell_text(std::uint16_t word) { return hex(word & 0xFF, 2) + "/" + hex(word >> 8, 2); }

// Row text of a screen, non-printable characters as '.', for a failure message.
std::string row_text(const std::array<std::uint16_t, cells>& screen, int row) {
    std::string s;
    for (int col = 0; col < columns; ++col) {
        const int ch = screen[static_cast<std::size_t>(row * columns + col)] & 0xFF;
        s += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.';
    }
    return s;
}

class checker {
public:
    explicit checker(std::string name) : name_(std::move(name)) {}

    ~checker() {
        if (failures_ > shown) std::cout << "  ... and " << failures_ - shown << " more\n";
    }

    void fail(const std::string& what) {
        if (failures_ == 0) std::cout << "FAIL " << name_ << "\n";
        if (failures_ < shown) std::cout << "  " << what << "\n";
        ++failures_;
    }
    void expect(bool ok, const std::string& what) {
        if (!ok) fail(what);
    }

    void compare(const std::string& label, const dump& got, const expected& want) {
        std::vector<int> differ;
        for (int i = 0; i < cells; ++i)
            if (got.screen[static_cast<std::size_t>(i)] != want.screen[static_cast<std::size_t>(i)])
                differ.push_back(i);
        if (!differ.empty()) {
            std::ostringstream m;
            m << label << ": " << differ.size() << " cells differ (character/attribute, DOSBox vs scripted):";
            for (std::size_t k = 0; k < differ.size() && k < 6; ++k) {
                const int i = differ[k];
                m << "\n    column " << i % columns << " row " << i / columns << ": "
                  << cell_text(got.screen[static_cast<std::size_t>(i)]) << " vs "
                  << cell_text(want.screen[static_cast<std::size_t>(i)]);
            }
            const int row = differ.front() / columns;
            m << "\n    row " << row << " DOSBox:   " << row_text(got.screen, row) << "\n    row " << row
              << " scripted: " << row_text(want.screen, row);
            fail(m.str());
        }
        expect(got.cursor_row == want.cursor_row && got.cursor_column == want.cursor_column,
               label + ": cursor at column " + std::to_string(got.cursor_column) + " row " +
                   std::to_string(got.cursor_row) + ", scripted at column " + std::to_string(want.cursor_column) +
                   " row " + std::to_string(want.cursor_row));
    }

    int failures() const { return failures_; }

private:
    static constexpr int shown = 4;  // one fault tends to show in every later screen
    std::string name_;
    int failures_ = 0;
};

bool is_text_mode(std::uint8_t mode) { return mode <= 3 || mode == 7; }

int compare_run(const dosbox_start& start, const run_case& c, const fs::path& folder, bool timed_out,
                std::optional<std::uint16_t> tick_handler, std::size_t& compared) {
    checker check(start.folder + "/" + c.folder + ": " + c.name);
    const std::optional<dump> before = read_dump(folder / "PRE.SCR");
    if (!before) {
        check.fail(timed_out ? "not reached: DOSBox timed out on an earlier case"
                             : "no PRE.SCR: the helper did not run or could not read its script");
        return 1;
    }
    std::ifstream rc_file(folder / "RC.TXT");
    std::string rc;
    if (!(rc_file >> rc)) {
        check.fail(timed_out ? "the viewer never ended: DOSBox timed out here"
                             : "no exit status: the viewer did not end before DOSBox did");
        return 1;
    }
    check.expect(rc == "0", "exit status " + rc + " (at least), expected 0");
    check.expect(before->mode == c.mode,
                 "the mode before the start is " + hex(before->mode, 2) + "h, not " + hex(c.mode, 2) + "h");
    if (c.old_tick)
        check.expect((std::uint32_t{before->tick_segment} << 16 | before->tick_offset) == *c.old_tick,
                     "before the start, 1Ch is " + hex(before->tick_segment, 4) + ":" + hex(before->tick_offset, 4) +
                         ", not the IRET the helper placed");
    else
        check.expect(before->tick_segment == before->helper_segment,
                     "before the start, 1Ch is not the helper's counting handler: the chain cannot be seen");

    const int pointer = before->mouse_driver && is_text_mode(c.mode)
                            ? (before->mouse_y / 8) * columns + before->mouse_x / 8
                            : no_pointer;

    std::optional<dump> previous;
    for (std::size_t i = 0; i < in_run_dumps(c); ++i) {
        const std::string label = dump_name(i);
        const std::optional<dump> got = read_dump(folder / label);
        if (!got) {
            check.fail(label + " is missing");
            continue;
        }
        const scripted_run s = run_scripted(c, folder, std::min(i, c.inputs.size()), *before);
        const expected want = replay(c, s.calls, last_poll(s.calls), pointer);
        check.compare(label, *got, want);
        ++compared;
        const bool hooked = got->tick_segment != before->tick_segment || got->tick_offset != before->tick_offset;
        check.expect(hooked == want.tick_hooked,
                     label + (want.tick_hooked ? ": 1Ch is not hooked" : ": 1Ch is hooked"));
        if (hooked && tick_handler)
            check.expect(got->tick_offset == *tick_handler,
                         label + ": 1Ch points at offset " + hex(got->tick_offset, 4) + "h, not the tick handler's " +
                             hex(*tick_handler, 4) + "h");
        if (c.chain_check && i + 1 == in_run_dumps(c) && previous)
            check.expect(got->ticks_seen != previous->ticks_seen,
                         label + ": no tick reached the old 1Ch handler while the viewer's was hooked: not chained");
        previous = got;
    }

    const std::optional<dump> after = read_dump(folder / "POST.SCR");
    if (!after) {
        check.fail("POST.SCR is missing");
        return 1;
    }
    const scripted_run s = run_scripted(c, folder, c.inputs.size(), *before);
    check.expect(s.exit_status == 0, "the scripted back-end ended with status " + std::to_string(s.exit_status));
    check.compare("after the end (POST.SCR)", *after, replay(c, s.calls, s.calls.size(), pointer));
    ++compared;
    check.expect(after->mode == c.mode, "after the end the mode is " + hex(after->mode, 2) + "h");
    check.expect(after->tick_segment == before->tick_segment && after->tick_offset == before->tick_offset,
                 "after the end 1Ch is " + hex(after->tick_segment, 4) + ":" + hex(after->tick_offset, 4) +
                     ", before the start it was " + hex(before->tick_segment, 4) + ":" + hex(before->tick_offset, 4));
    check.expect(after->break_segment == before->break_segment && after->break_offset == before->break_offset,
                 "after the end 23h is " + hex(after->break_segment, 4) + ":" + hex(after->break_offset, 4) +
                     ", before the start it was " + hex(before->break_segment, 4) + ":" + hex(before->break_offset, 4));
    return check.failures() == 0 ? 0 : 1;
}

int compare(const fs::path& work, std::optional<std::uint16_t> tick_handler) {
    int failed = 0, runs = 0;
    std::size_t compared = 0;
    for (const dosbox_start& start : all_starts()) {
        const fs::path dir = work / start.folder;
        const bool timed_out = fs::exists(dir / "timed-out");
        if (timed_out) std::cout << "FAIL " << start.folder << ": DOSBox did not finish within its time-out\n";
        for (const run_case& c : start.runs) {
            ++runs;
            failed += compare_run(start, c, dir / "c" / c.folder, timed_out, tick_handler, compared);
        }
    }
    std::cout << (failed == 0 ? "ok: " : "FAILED: ") << runs << " runs, " << compared
              << " screens compared cell for cell with the scripted back-end";
    if (failed != 0) std::cout << ", " << failed << " failing";
    std::cout << "\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "prepare") return prepare(args[1], args[2], args[3]);
        if ((args.size() == 2 || args.size() == 3) && args[0] == "compare") {
            std::optional<std::uint16_t> handler;
            if (args.size() == 3) handler = static_cast<std::uint16_t>(std::stoul(args[2], nullptr, 16));
            return compare(args[1], handler);
        }
        std::cerr << "usage: dos_screens prepare WORK_DIR QLHELP.COM QLFEED.COM\n"
                     "       dos_screens compare WORK_DIR [TICK_HANDLER_OFFSET_HEX]\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "dos_screens: " << e.what() << "\n";
        return 2;
    }
}
