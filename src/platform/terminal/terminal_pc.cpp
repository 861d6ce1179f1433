#include "platform/terminal/terminal_pc.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string_view>
#include <sys/select.h>
#include <unistd.h>

#include "platform/terminal/tty.h"

namespace platform::terminal {

namespace {

constexpr int terminal_in = 0;
constexpr int terminal_out = 1;

// Outside every mode the viewer's check knows, so it ends the run before anything is drawn.
constexpr std::uint8_t rejected_mode = 0xFF;
constexpr std::uint8_t colour_text_mode = 3;
constexpr std::uint8_t mono_text_mode = 7;

constexpr std::uint16_t dos_5_0 = 0x0005;  // AL major 5, AH minor 0
constexpr std::uint16_t driver_installed = 0xFFFF;

// Ctrl-@ gives a zero character code, which DOS can only deliver as an extended key: 0, then 3.
constexpr std::uint8_t ctrl_at_scan = 3;
// Button changes the viewer has not read yet; past this the oldest go (it is not reading).
constexpr std::size_t max_pending_mouse = 64;
// Far enough to mean "no deadline" without overflowing the clock's arithmetic (a year).
constexpr std::uint64_t latest_deadline_ms = 365ull * 24 * 3600 * 1000;

namespace sequence {
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view colours_reset = "\x1b[0m";
constexpr std::string_view cursor_hidden = "\x1b[?25l";
constexpr std::string_view cursor_shown = "\x1b[?25h";
}  // namespace sequence

struct terminfo_key {
    const char* capability;
    std::uint8_t scan;
};
constexpr std::array<terminfo_key, 22> terminfo_keys = {{
    {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},
    {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kf1", 59},   {"kf2", 60},
    {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},   {"kf7", 65},   {"kf8", 66},
    {"kf9", 67},   {"kf10", 68},  {"kf11", 133}, {"kf12", 134},
}};

// Terms that are known not to report the mouse when their entry does not say so either.
constexpr std::array<std::string_view, 2> terms_without_mouse = {"dumb", "linux"};

// The terminfo layer, defined at the end of this file: <term.h> defines a macro for every
// capability name (columns, lines, buttons, ...), so nothing may follow it but these.
namespace terminfo {
bool load(int fd);
std::optional<std::string> text(const char* capability);
int number(const char* capability);
std::string expand(const std::string& capability, int row, int column);
}  // namespace terminfo

bool large_enough(const std::optional<tty::window_size>& size) {
    return size.has_value() && size->columns >= screen_columns && size->rows >= screen_rows;
}

bool locale_is_utf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) return false;
    std::string name;
    for (const char* c = codeset; *c != '\0'; ++c)
        if (*c != '-') name.push_back(static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c));
    return name == "utf8";
}

bool term_reports_mouse() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return false;
    return std::find(terms_without_mouse.begin(), terms_without_mouse.end(), std::string_view(term)) ==
           terms_without_mouse.end();
}

std::vector<key_string> terminfo_key_strings() {
    std::vector<key_string> keys;
    for (const terminfo_key& key : terminfo_keys)
        if (std::optional<std::string> sequence = terminfo::text(key.capability))
            keys.push_back({std::move(*sequence), pc_key{true, key.scan}});
    return keys;
}

bool same(const mouse_reading& a, const mouse_reading& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y;
}

}  // namespace

terminal_profile terminal_profile::probe() {
    terminal_profile profile;
    if (!tty::is_terminal(terminal_in) || !tty::is_terminal(terminal_out)) return profile;
    if (!large_enough(tty::size(terminal_out))) return profile;
    if (!terminfo::load(terminal_out)) return profile;
    const std::optional<std::string> cup = terminfo::text("cup");
    if (!cup) return profile;

    profile.usable = true;
    profile.caps.colors = std::max(0, terminfo::number("colors"));
    profile.caps.utf8 = locale_is_utf8();
    profile.caps.move_cursor = [cup = *cup](int row, int column) { return terminfo::expand(cup, row, column); };
    profile.caps.acs_chars = terminfo::text("acsc").value_or("");
    profile.caps.enter_acs = terminfo::text("smacs").value_or("");
    profile.caps.exit_acs = terminfo::text("rmacs").value_or("");
    profile.keys = terminfo_key_strings();
    profile.reports_mouse = terminfo::text("kmous").has_value() || term_reports_mouse();
    profile.enable_acs = terminfo::text("enacs").value_or("");
    profile.keypad_on = terminfo::text("smkx").value_or("");
    profile.keypad_off = terminfo::text("rmkx").value_or("");
    profile.cursor_off = terminfo::text("civis").value_or(std::string(sequence::cursor_hidden));
    profile.cursor_on = terminfo::text("cnorm").value_or(std::string(sequence::cursor_shown));
    profile.park_cursor = terminfo::expand(*cup, screen_rows - 1, 0);
    return profile;
}

terminal_pc::terminal_pc()
    : start_(clock::now()),
      profile_(terminal_profile::probe()),
      video_(shows_colour(profile_.caps) ? colour_text_mode : mono_text_mode),
      presenter_(profile_.caps),
      decoder_(profile_.keys) {}

terminal_pc::~terminal_pc() { tty::restore(); }

// ---- The terminal

bool terminal_pc::take_terminal() {
    if (active_ || !profile_.usable) return active_;
    active_ = tty::acquire(terminal_in, terminal_out, enter_sequence(), leave_sequence());
    // A terminal that refuses raw mode is treated like one the viewer cannot run on.
    if (!active_) profile_.usable = false;
    return active_;
}

std::string terminal_pc::enter_sequence() const {
    std::string bytes = profile_.enable_acs;  // where the line-drawing set needs setting up first
    bytes += profile_.keypad_on;
    bytes += sequence::autowrap_off;  // writing the last cell of a row must never scroll
    bytes += profile_.cursor_off;
    if (mouse_reporting_) bytes += sequence::mouse_on;
    return bytes;
}

std::string terminal_pc::leave_sequence() const {
    std::string bytes(sequence::mouse_off);
    bytes += profile_.caps.exit_acs;  // a flush cut short by a signal may have left it on
    bytes += sequence::colours_reset;
    bytes += sequence::autowrap_on;
    bytes += profile_.cursor_on;
    bytes += profile_.keypad_off;
    bytes += profile_.park_cursor;
    return bytes;
}

std::uint16_t terminal_pc::shown_segment() const {
    return video_.mode() == mono_text_mode ? host::mono_segment : host::colour_segment;
}

text_pointer terminal_pc::pointer() const {
    text_pointer shown;
    shown.screen_mask = mouse_.screen_mask;
    shown.cursor_mask = mouse_.cursor_mask;
    // Type 1 would be the hardware cursor, whose scan lines a terminal cannot show.
    shown.visible = mouse_.present && mouse_.show_counter == 0 && mouse_.pointer_type == 0 &&
                    mouse_.pointer_cell.has_value();
    if (shown.visible) {
        shown.column = mouse_.pointer_cell->column;
        shown.row = mouse_.pointer_cell->row;
    }
    return shown;
}

void terminal_pc::flush_screen() {
    if (!active_) return;
    frame_.clear();
    const std::uint16_t segment = shown_segment();
    presenter_.render(video_.screen(segment), video_.written(segment), pointer(), frame_);
    if (!frame_.empty() && !tty::write_all(terminal_out, frame_)) lose_terminal();
}

void terminal_pc::repaint() {
    presenter_.invalidate();
    flush_screen();
}

void terminal_pc::lose_terminal() {
    // Nothing more can be shown; flushing again would only fail again.
    tty::restore();
    std::exit(0);
}

// ---- Input

std::chrono::microseconds terminal_pc::elapsed() const {
    return std::chrono::duration_cast<microseconds>(clock::now() - start_);
}

std::uint64_t terminal_pc::now_ms() const { return static_cast<std::uint64_t>(elapsed().count() / 1000); }

std::optional<std::chrono::microseconds> terminal_pc::wait_limit(std::optional<microseconds> limit) const {
    const std::optional<std::uint64_t> deadline = decoder_.deadline();
    if (!deadline) return limit;
    // The deadline counts milliseconds from the start, as now_ms() does; it may saturate at "never".
    const std::chrono::milliseconds due(static_cast<std::int64_t>(std::min(*deadline, latest_deadline_ms)));
    const microseconds until = std::max(microseconds::zero(), due - elapsed());
    return limit ? std::min(*limit, until) : until;
}

void terminal_pc::pump(std::optional<microseconds> limit) {
    const std::optional<microseconds> wait = wait_limit(limit);
    const int signals = tty::signal_fd();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal_in, &readable);
    if (signals >= 0) FD_SET(signals, &readable);
    timeval timeout{};
    if (wait) {
        timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(wait->count() / 1000000);
        timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(wait->count() % 1000000);
    }
    const int ready =
        select(std::max(terminal_in, signals) + 1, &readable, nullptr, nullptr, wait ? &timeout : nullptr);
    if (ready < 0 && errno != EINTR) exit_program(0);  // the terminal is gone
    if (ready > 0) {
        if (signals >= 0 && FD_ISSET(signals, &readable)) handle_signals();
        if (FD_ISSET(terminal_in, &readable)) read_terminal();
    }
    decoder_.advance(now_ms());
    take_events();
}

void terminal_pc::read_terminal() {
    char bytes[4096];
    const ssize_t n = ::read(terminal_in, bytes, sizeof bytes);
    if (n > 0) {
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now_ms());
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    exit_program(0);  // end of input, EIO or a hang-up: nobody is there any more
}

void terminal_pc::take_events() {
    input_event event;
    while (decoder_.next(event)) {
        if (event.type == input_event::kind::key)
            take_key(event.key);
        else
            take_mouse(event.mouse);
    }
}

void terminal_pc::take_key(const pc_key& key) {
    if (key.extended || key.code == 0) {
        key_bytes_.push_back(0);
        key_bytes_.push_back(key.extended ? key.code : ctrl_at_scan);
    } else {
        key_bytes_.push_back(key.code);
    }
    note_arrival();
}

void terminal_pc::take_mouse(const mouse_event& event) {
    mouse_.pointer_cell = event;
    const mouse_reading reading{static_cast<std::int16_t>(event.buttons), static_cast<std::int16_t>(event.column * 8),
                                static_cast<std::int16_t>(event.row * 8)};
    std::deque<mouse_reading>& pending = mouse_.pending;
    if (same(pending.empty() ? mouse_.current : pending.back(), reading)) return;
    note_arrival();
    // A motion after a motion with the same buttons: only where it ended matters. A press or a
    // release is kept, so a click is seen even when both halves come before the next read.
    const std::size_t n = pending.size();
    const std::int16_t before_back = n >= 2 ? pending[n - 2].buttons : mouse_.current.buttons;
    if (n > 0 && pending.back().buttons == before_back && pending.back().buttons == reading.buttons) {
        pending.back() = reading;
        return;
    }
    if (n >= max_pending_mouse) pending.pop_front();
    pending.push_back(reading);
}

void terminal_pc::note_arrival() {
    ++arrivals_;
    // Also what came in just before a poll decides to wait: the viewer has not seen it yet.
    changed_since_poll_ = true;
}

void terminal_pc::handle_signals() {
    for (const tty::signal_note note : tty::take_signals()) {
        switch (note) {
            case tty::signal_note::resize: repaint(); break;
            case tty::signal_note::suspend:
                // The resume note follows from SIGCONT once the process goes on.
                if (active_) tty::suspend();
                break;
            case tty::signal_note::resume:
                if (active_) {
                    tty::reacquire(enter_sequence());
                    repaint();
                }
                break;
        }
    }
}

void terminal_pc::wait_for_input() {
    const std::uint32_t before = arrivals_;
    while (arrivals_ == before) {
        flush_screen();
        pump(std::nullopt);
    }
}

// ---- DOS

std::uint16_t terminal_pc::dos_version() { return dos_5_0; }

dos_answer terminal_pc::dos_open(std::uint8_t mode, const char* name_z) { return files_.open(mode, name_z); }

dos_answer terminal_pc::dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    return files_.read(handle, count, buffer);
}

dos_answer terminal_pc::dos_close(std::uint16_t handle) { return files_.close(handle); }

std::uint8_t terminal_pc::dos_char_input() {
    take_terminal();
    while (key_bytes_.empty()) {
        flush_screen();
        pump(std::nullopt);
    }
    const std::uint8_t byte = key_bytes_.front();
    key_bytes_.pop_front();
    changed_since_poll_ = true;
    return byte;
}

void terminal_pc::exit_program(std::uint8_t status) {
    flush_screen();
    tty::restore();
    std::exit(status);
}

far_pointer terminal_pc::get_vector(std::uint8_t interrupt) { return vectors_[interrupt]; }

void terminal_pc::set_vector(std::uint8_t interrupt, far_pointer handler) { vectors_[interrupt] = handler; }

// ---- BIOS video and keyboard, video memory, timer

video_state terminal_pc::bios_video_mode() {
    if (!take_terminal()) return {rejected_mode, screen_columns, 0};
    return {video_.mode(), screen_columns, 0};
}

void terminal_pc::bios_scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
                                 std::uint8_t bottom, std::uint8_t right) {
    video_.scroll_up(lines, attribute, top, left, bottom, right);
}

void terminal_pc::bios_set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    video_.set_cursor(page, row, column);
}

void terminal_pc::bios_write_char_attr(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                                       std::uint16_t count) {
    video_.write_char_attr(character, page, attribute, count);
}

bool terminal_pc::bios_keystroke_waiting() {
    take_terminal();
    pump(microseconds::zero());
    // The viewer polls without pause; when it has already seen that nothing is going on, the poll
    // waits here for the terminal instead, so an idle viewer takes no CPU.
    if (key_bytes_.empty() && last_poll_quiet_ && !changed_since_poll_) wait_for_input();
    last_poll_quiet_ = key_bytes_.empty();
    changed_since_poll_ = false;
    return !key_bytes_.empty();
}

void terminal_pc::poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
    video_.poke16(segment, offset, word);
}

std::uint16_t terminal_pc::peek16(std::uint16_t segment, std::uint16_t offset) { return video_.peek16(segment, offset); }

void terminal_pc::wait_for_tick() {
    take_terminal();
    flush_screen();
    // Ticks fall on a fixed grid from the start of the program, as the timer's do.
    const microseconds tick(tick_microseconds);
    const microseconds next_tick = (elapsed() / tick + 1) * tick;
    for (microseconds now = elapsed(); now < next_tick; now = elapsed()) pump(next_tick - now);
    changed_since_poll_ = true;
}

// ---- Mouse driver

std::uint16_t terminal_pc::mouse_reset() {
    if (!profile_.usable || !profile_.reports_mouse) return 0;
    std::optional<mouse_event> pointer_cell = mouse_.pointer_cell;  // the terminal's, not the driver's
    mouse_ = mouse_driver{};
    mouse_.pointer_cell = pointer_cell;
    if (!mouse_reporting_) {
        mouse_reporting_ = true;
        if (active_ && !tty::write_all(terminal_out, sequence::mouse_on)) lose_terminal();
    }
    if (!take_terminal()) return 0;
    mouse_.present = true;
    return driver_installed;
}

void terminal_pc::mouse_set_ratio(std::uint16_t horizontal, std::uint16_t vertical) {
    // A terminal reports cells, not mickeys: kept, but they change nothing.
    mouse_.horizontal_ratio = horizontal;
    mouse_.vertical_ratio = vertical;
}

mouse_reading terminal_pc::mouse_read_state() {
    if (take_terminal()) pump(microseconds::zero());
    if (!mouse_.pending.empty()) {
        if (!same(mouse_.pending.front(), mouse_.current)) changed_since_poll_ = true;
        mouse_.current = mouse_.pending.front();
        mouse_.pending.pop_front();
    }
    return mouse_.current;
}

void terminal_pc::mouse_set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) {
    mouse_.pointer_type = type;
    mouse_.screen_mask = screen_mask;
    mouse_.cursor_mask = cursor_mask;
}

void terminal_pc::mouse_show() {
    if (mouse_.show_counter < 0) ++mouse_.show_counter;
}

void terminal_pc::mouse_hide() {
    if (mouse_.show_counter > INT16_MIN) --mouse_.show_counter;
}

// ---- terminfo (last: see the declarations at the top)

}  // namespace platform::terminal

#include <term.h>

namespace platform::terminal {
namespace {
namespace terminfo {

bool load(int fd) {
    int error = 0;
    return setupterm(nullptr, fd, &error) == 0 && error == 1;  // 0 is OK: found and usable
}

// Padding ("$<5>", "$<2.5*/>") is for tputs to turn into delays; written as it stands it would show.
std::string without_padding(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '<') {
            const std::size_t end = value.find('>', i);
            if (end != std::string_view::npos &&
                value.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
                i = end;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

std::optional<std::string> text(const char* capability) {
    const char* value = tigetstr(capability);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') return std::nullopt;
    return without_padding(value);
}

int number(const char* capability) { return tigetnum(capability); }

std::string expand(const std::string& capability, int row, int column) {
    if (const char* expanded = tiparm(capability.c_str(), row, column)) return expanded;
    return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace terminfo
}  // namespace
}  // namespace platform::terminal
