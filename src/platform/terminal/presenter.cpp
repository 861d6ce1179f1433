#include "platform/terminal/presenter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/host/cp437.h"

namespace platform::terminal {

using host::cp437_acs;
using host::cp437_ascii;
using host::cp437_unicode;
using host::encode_utf8;
using host::utf8_char;

namespace {

// PC colour (low three bits) -> ANSI colour: the PC puts blue in bit 0, ANSI puts red there.
// clang-format off
constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};
// clang-format on

constexpr int ansi_colour(int pc_colour) {
    return ansi_of_pc[static_cast<std::size_t>(pc_colour & 7)] + (pc_colour >= 8 ? 8 : 0);
}

// A byte that a terminal takes as text, never as a control: printable ASCII, or a high byte
// outside C1 (a line-drawing set may name one).
constexpr bool is_text_byte(unsigned char byte) {
    return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0;
}

// Counts what would be appended: costs are worked out by the same code that writes the bytes.
struct byte_count {
    int size = 0;
    void push_back(char) { ++size; }
    void append(const char*, std::size_t n) { size += static_cast<int>(n); }
    byte_count& operator+=(const char* text) {
        while (*text++ != '\0') ++size;
        return *this;
    }
    byte_count& operator+=(char) {
        ++size;
        return *this;
    }
};

template <typename Out>
void append_number(Out& out, int n) {
    char digits[12];
    int size = 0;
    do {
        digits[size++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (size > 0) out.push_back(digits[--size]);
}

// The SGR text for a pen, built in a small fixed buffer.
struct sgr_builder {
    std::array<char, 16> text{'\x1b', '[', '0'};
    std::uint8_t size = 3;
    void parameter(int n) {
        text[size++] = ';';
        if (n >= 100) text[size++] = static_cast<char>('0' + n / 100);
        if (n >= 10) text[size++] = static_cast<char>('0' + n / 10 % 10);
        text[size++] = static_cast<char>('0' + n % 10);
    }
    void finish() { text[size++] = 'm'; }
};

// Keeps the shorter of the candidate byte strings offered to it.
class shortest {
public:
    void offer(const std::string& candidate) {
        if (!found_ || candidate.size() < best_.size()) {
            best_ = candidate;
            found_ = true;
        }
    }
    bool found() const { return found_; }
    const std::string& best() const { return best_; }

private:
    std::string best_;
    bool found_ = false;
};

}  // namespace

presenter::presenter(terminal_caps caps) : caps_(std::move(caps)) {
    const bool has_colours = shows_colour(caps_);
    const bool has_bright = caps_.colors >= 16;
    for (int attr = 0; attr < 256; ++attr) {
        pen& p = pens_[static_cast<std::size_t>(attr)];
        sgr_builder sgr;
        if (has_colours) {
            // Bit 7 is a bright background, never blink.
            const int fg = ansi_colour(attr & 0x0F);
            const int bg = ansi_colour(attr >> 4);
            int fg_code = 0;
            int bg_code = 0;
            if (has_bright) {
                fg_code = fg < 8 ? 30 + fg : 90 + fg - 8;
                bg_code = bg < 8 ? 40 + bg : 100 + bg - 8;
            } else {
                p.bold = fg >= 8;  // eight colours: a bright foreground is bold, a bright background is not bright
                fg_code = 30 + (fg & 7);
                bg_code = 40 + (bg & 7);
            }
            if (p.bold) sgr.parameter(1);
            sgr.parameter(fg_code);
            sgr.parameter(bg_code);
            p.fg_code = static_cast<std::uint8_t>(fg_code);
            p.bg_code = static_cast<std::uint8_t>(bg_code);
            p.key = (p.bold ? 1 << 16 : 0) | fg_code << 8 | bg_code;
        } else {
            // The monochrome adapter.
            p.reverse = (attr & 0x77) == 0x70;
            p.blank = (attr & 0x77) == 0;
            p.underline = !p.blank && (attr & 7) == 1;
            p.bold = !p.blank && (attr & 8) != 0;
            if (p.bold) sgr.parameter(1);
            if (p.underline) sgr.parameter(4);
            if (p.reverse) sgr.parameter(7);
            p.key = (p.bold ? 1 : 0) | (p.underline ? 2 : 0) | (p.reverse ? 4 : 0);
        }
        // An erased cell takes the pen's colours but none of its attributes.
        p.erasable = !p.bold && !p.underline && !p.reverse;
        sgr.finish();
        p.sgr = sgr.text;
        p.size = sgr.size;
    }

    // The terminal's line-drawing set: acsc pairs (VT100 glyph name, byte that shows it).
    std::array<int, 128> line_drawing_byte;
    line_drawing_byte.fill(-1);
    line_drawing_ok_ = !caps_.utf8 && !caps_.enter_acs.empty() && !caps_.exit_acs.empty();
    if (line_drawing_ok_) {
        for (std::size_t i = 0; i + 1 < caps_.acs_chars.size(); i += 2) {
            const auto name = static_cast<unsigned char>(caps_.acs_chars[i]);
            const auto byte = static_cast<unsigned char>(caps_.acs_chars[i + 1]);
            if (name < 128 && is_text_byte(byte)) line_drawing_byte[name] = byte;
        }
    }

    for (std::size_t code = 0; code < 256; ++code) {
        glyph& g = glyphs_[code];
        if (caps_.utf8) {
            const utf8_char c = encode_utf8(cp437_unicode[code]);
            g.bytes = c.bytes;
            g.size = static_cast<std::uint8_t>(c.size);
        } else {
            const auto name = static_cast<unsigned char>(cp437_acs[code]);
            if (name != 0 && line_drawing_ok_ && line_drawing_byte[name] >= 0) {
                g.bytes[0] = static_cast<char>(line_drawing_byte[name]);
                g.line_drawing = true;
            } else {
                g.bytes[0] = cp437_ascii[code];
            }
            g.size = 1;
        }
        const auto first = static_cast<unsigned char>(g.bytes[0]);
        // A repeat says "the preceding character again", which a UTF-8 terminal takes as the whole
        // character; the line-drawing set is left out, as terminals differ there.
        g.repeatable = !g.line_drawing && (g.size > 1 || (first >= 0x20 && first <= 0x7E));
        g.blank = g.size == 1 && first == ' ' && !g.line_drawing;
    }
    // Codes that show the same glyph share the lowest such code, so a change between them is none.
    for (std::size_t code = 0; code < 256; ++code) {
        std::size_t same = 0;
        while (same < code && !(glyphs_[same].bytes == glyphs_[code].bytes &&
                                glyphs_[same].line_drawing == glyphs_[code].line_drawing))
            ++same;
        glyph_look_[code] = static_cast<std::uint8_t>(same);
    }

    // A line feed goes through the tty's output processing; any other cud1 reaches the terminal as
    // it is, and moves straight down.
    using line_feed_output = terminal_caps::line_feed_output;
    down_may_scroll_ = caps_.cursor_down.find('\n') != std::string::npos;
    if (caps_.cursor_down == "\n") {
        down_returns_ = caps_.line_feed == line_feed_output::with_carriage_return;
        down_keeps_column_ = caps_.line_feed == line_feed_output::as_is;
    } else {
        down_keeps_column_ = !caps_.cursor_down.empty() && caps_.cursor_down.find_first_of("\r\n") == std::string::npos;
    }

    // rep is used only in the form that prints the character and then says how often to repeat it,
    // so that the tail can be worked out once per count.
    if (caps_.repeat_char) {
        const std::string x = caps_.repeat_char('x', 5);
        const std::string y = caps_.repeat_char('y', 5);
        repeat_ok_ = x.size() > 1 && x[0] == 'x' && y.size() == x.size() && y[0] == 'y' &&
                     x.compare(1, std::string::npos, y, 1, std::string::npos) == 0;
    }
}

void presenter::invalidate() { shown_.fill(0); }

const presenter::glyph& presenter::glyph_of(std::uint16_t word) const {
    if (pen_of(word).blank) return glyphs_[' '];
    return glyphs_[word & 0xFF];
}

std::uint32_t presenter::look_of(std::uint16_t word) const {
    const pen& p = pen_of(word);
    const std::uint32_t glyph = p.blank ? glyph_look_[' '] : glyph_look_[word & 0xFF];
    return static_cast<std::uint32_t>(p.key) << 8 | glyph;
}

// ---- Capability strings, expanded once per argument

const std::string& presenter::cup(int row, int column) const {
    const auto i = static_cast<std::size_t>(row * screen_columns + column);
    if (!cup_.known[i]) {
        std::string& text = cup_.text[i];
        if (caps_.move_cursor) text = caps_.move_cursor(row, column);
        if (text.empty()) {
            text = "\x1b[";
            append_number(text, row + 1);
            if (column > 0) {
                text += ';';
                append_number(text, column + 1);
            }
            text += 'H';
        }
        cup_.known[i] = true;
    }
    return cup_.text[i];
}

const std::string& presenter::hpa(int column) const {
    const auto i = static_cast<std::size_t>(column);
    if (!hpa_.known[i]) {
        if (caps_.column_address) hpa_.text[i] = caps_.column_address(column);
        hpa_.known[i] = true;
    }
    return hpa_.text[i];
}

const std::string& presenter::vpa(int row) const {
    const auto i = static_cast<std::size_t>(row);
    if (!vpa_.known[i]) {
        if (caps_.row_address) vpa_.text[i] = caps_.row_address(row);
        vpa_.known[i] = true;
    }
    return vpa_.text[i];
}

const std::string& presenter::cuf(int count) const {
    const auto i = static_cast<std::size_t>(count);
    if (!cuf_.known[i]) {
        if (caps_.cursor_forward) cuf_.text[i] = caps_.cursor_forward(count);
        cuf_.known[i] = true;
    }
    return cuf_.text[i];
}

const std::string& presenter::ech(int count) const {
    const auto i = static_cast<std::size_t>(count);
    if (!ech_.known[i]) {
        if (caps_.erase_chars) ech_.text[i] = caps_.erase_chars(count);
        ech_.known[i] = true;
    }
    return ech_.text[i];
}

const std::string& presenter::rep_tail(int count) const {
    const auto i = static_cast<std::size_t>(count);
    if (!rep_.known[i]) {
        if (repeat_ok_) rep_.text[i] = caps_.repeat_char('x', count).substr(1);
        rep_.known[i] = true;
    }
    return rep_.text[i];
}

// ---- Cursor moves

void presenter::append_forward(int count, std::string& out) const {
    if (count == 0) return;
    shortest best;
    if (!caps_.cursor_right.empty() && count <= 4) {
        std::string steps;
        for (int i = 0; i < count; ++i) steps += caps_.cursor_right;
        best.offer(steps);
    }
    if (!cuf(count).empty()) best.offer(cuf(count));
    if (best.found()) out += best.best();
}

bool presenter::forward_possible(int count) const {
    return count == 0 || (!caps_.cursor_right.empty() && count <= 4) || !cuf(count).empty();
}

bool presenter::append_horizontal(int from_column, int column, std::string& out) const {
    if (from_column == column) return true;
    shortest best;
    std::string candidate;
    if (from_column >= 0 && column > from_column && forward_possible(column - from_column)) {
        append_forward(column - from_column, candidate);
        best.offer(candidate);
    }
    if (!hpa(column).empty()) best.offer(hpa(column));
    if (!caps_.carriage_return.empty() && forward_possible(column)) {
        candidate = caps_.carriage_return;
        append_forward(column, candidate);
        best.offer(candidate);
    }
    if (best.found()) out += best.best();
    return best.found();
}

void presenter::append_move(int from_row, int from_column, int row, int column, std::string& out) const {
    if (from_row == row && from_column == column && column >= 0) return;
    shortest best;
    best.offer(cup(row, column));
    std::string candidate;
    if (from_row == row) {
        if (append_horizontal(from_column, column, candidate)) best.offer(candidate);
    } else if (from_row >= 0) {
        // Down with CR first: where output processing turns LF into CR LF, the column is the same.
        if (row > from_row && !caps_.carriage_return.empty() && down_possible(row)) {
            candidate = caps_.carriage_return;
            for (int i = from_row; i < row; ++i) candidate += caps_.cursor_down;
            if (append_horizontal(0, column, candidate)) best.offer(candidate);
        }
        // Down alone, where it is known what it does to the column.
        if (row > from_row && (down_returns_ || down_keeps_column_) && down_possible(row)) {
            candidate.clear();
            for (int i = from_row; i < row; ++i) candidate += caps_.cursor_down;
            if (append_horizontal(down_returns_ ? 0 : from_column, column, candidate)) best.offer(candidate);
        }
        if (!vpa(row).empty()) {
            candidate = vpa(row);
            if (append_horizontal(from_column, column, candidate)) best.offer(candidate);
        }
    }
    out += best.best();
}

bool presenter::down_possible(int row) const {
    if (caps_.cursor_down.empty()) return false;
    return !down_may_scroll_ || row < terminal_rows_ - 1;
}

int presenter::move_cost(int from_row, int from_column, int row, int column) const {
    std::string move;
    append_move(from_row, from_column, row, column, move);
    return static_cast<int>(move.size());
}

// ---- Pens and the line-drawing set

template <typename Out>
void presenter::write_pen_change(int from_attr, int attr, Out& out) const {
    const pen& to = pens_[static_cast<std::size_t>(attr)];
    if (from_attr >= 0 && pens_[static_cast<std::size_t>(from_attr)].key == to.key) return;
    // From an unknown pen, or where an attribute has to go: only the full form with its reset is
    // sure to turn attributes off (SGR 22, 24, 27 are not everywhere).
    if (from_attr < 0) {
        out.append(to.sgr.data(), to.size);
        return;
    }
    const pen& from = pens_[static_cast<std::size_t>(from_attr)];
    if ((from.bold && !to.bold) || (from.underline && !to.underline) || (from.reverse && !to.reverse)) {
        out.append(to.sgr.data(), to.size);
        return;
    }
    out += "\x1b[";
    bool first = true;
    const auto parameter = [&](int n) {
        if (!first) out += ';';
        first = false;
        append_number(out, n);
    };
    if (to.bold && !from.bold) parameter(1);
    if (to.underline && !from.underline) parameter(4);
    if (to.reverse && !from.reverse) parameter(7);
    if (to.fg_code != from.fg_code) parameter(to.fg_code);
    if (to.bg_code != from.bg_code) parameter(to.bg_code);
    out += 'm';
}

void presenter::append_pen_change(int from_attr, int attr, std::string& out) const {
    write_pen_change(from_attr, attr, out);
}

int presenter::pen_change_cost(int from_attr, int attr) const {
    byte_count count;
    write_pen_change(from_attr, attr, count);
    return count.size;
}

int presenter::line_drawing_cost(tristate from, const glyph& g) const {
    if (!line_drawing_ok_) return 0;
    if (g.line_drawing && from != tristate::on) return static_cast<int>(caps_.enter_acs.size());
    if (!g.line_drawing && from != tristate::off) return static_cast<int>(caps_.exit_acs.size());
    return 0;
}

// ---- The render

void presenter::render(const std::array<std::uint16_t, screen_cells>& cells,
                       const std::array<std::uint8_t, screen_cells>& written,
                       const text_pointer& pointer, std::string& out) {
    // Someone else may have written to the terminal since the last render.
    cursor_row_ = -1;
    cursor_column_ = -1;
    pen_attr_ = -1;
    line_drawing_ = tristate::unknown;

    // The pointer goes over the shadow only. Like every unwritten cell, an unwritten cell under the
    // pointer is not sent: its real content is unknown, so the pointer could not be taken off it again.
    int pointer_cell = -1;
    if (pointer.visible && pointer.column >= 0 && pointer.column < screen_columns && pointer.row >= 0 &&
        pointer.row < screen_rows)
        pointer_cell = pointer.row * screen_columns + pointer.column;

    const int rows = terminal_rows_ > 0 ? std::min(terminal_rows_, screen_rows) : screen_rows;
    row_cells r;
    for (int row = 0; row < rows; ++row) {
        bool any = false;
        r.row = row;
        for (int column = 0; column < screen_columns; ++column) {
            const int cell = row * screen_columns + column;
            const auto i = static_cast<std::size_t>(cell);
            const auto c = static_cast<std::size_t>(column);
            std::uint16_t word = cells[i];
            if (cell == pointer_cell)
                word = static_cast<std::uint16_t>((word & pointer.screen_mask) ^ pointer.cursor_mask);
            r.target[c] = word;
            r.written[c] = written[i] != 0 ? 1 : 0;
            r.dirty[c] = r.written[c] != 0 && (shown_[i] == 0 || (shadow_[i] != word &&
                                                                   look_of(shadow_[i]) != look_of(word)))
                             ? 1
                             : 0;
            any = any || r.dirty[c] != 0;
        }
        if (!any) continue;
        for (std::size_t c = 0; c < screen_columns; ++c) r.look[c] = look_of(r.target[c]);
        render_row(r, out);
    }
    if (line_drawing_ == tristate::on) {
        out += caps_.exit_acs;
        line_drawing_ = tristate::off;
    }
}

int presenter::next_dirty(const row_cells& r, int from) {
    while (from < screen_columns && r.dirty[static_cast<std::size_t>(from)] == 0) ++from;
    return from;
}

void presenter::render_row(row_cells r, std::string& out) {
    for (int column = next_dirty(r, 0); column < screen_columns;) {
        // Unchanged cells just before, between the cursor and here, that look like this one: the run
        // starts at the cursor, where a repeat or an erase can take them in too.
        if (cursor_row_ == r.row && cursor_column_ >= 0 && cursor_column_ < column) {
            const std::uint32_t look = r.look[static_cast<std::size_t>(column)];
            int start = column;
            while (start > cursor_column_ && r.written[static_cast<std::size_t>(start - 1)] != 0 &&
                   r.look[static_cast<std::size_t>(start - 1)] == look)
                --start;
            const int rewrite = (column - start) * glyph_of(r.target[static_cast<std::size_t>(column)]).size;
            if (start == cursor_column_ && rewrite <= move_cost(r.row, start, r.row, column)) {
                for (int c = start; c < column; ++c) r.dirty[static_cast<std::size_t>(c)] = 1;
                column = start;
            }
        }
        reach(r, column, out);
        const chunk c = choose_chunk(r, column);
        emit_chunk(r, column, c, out);
        column = next_dirty(r, c.end);
    }
}

// What re-sending the unchanged cells [from, to) of the row and then turning to the pen and set of
// the cell at `to` costs, or `limit` when that is not cheaper than `limit`. Only cells that are
// written and that the terminal already shows as they should be may be re-sent.
int presenter::gap_rewrite_cost(const row_cells& r, int from, int to, int limit) const {
    int cost = 0;
    int attr = pen_attr_;
    tristate line_drawing = line_drawing_;
    for (int column = from; column < to; ++column) {
        const auto c = static_cast<std::size_t>(column);
        const auto cell = static_cast<std::size_t>(r.row * screen_columns + column);
        const std::uint16_t word = r.target[c];
        if (r.written[c] == 0 || shown_[cell] == 0 || look_of(shadow_[cell]) != r.look[c]) return limit;
        cost += pen_change_cost(attr, word >> 8);
        attr = word >> 8;
        const glyph& g = glyph_of(word);
        cost += line_drawing_cost(line_drawing, g) + g.size;
        if (line_drawing_ok_) line_drawing = g.line_drawing ? tristate::on : tristate::off;
        if (cost >= limit) return limit;
    }
    const std::uint16_t next = r.target[static_cast<std::size_t>(to)];
    cost += pen_change_cost(attr, next >> 8) + line_drawing_cost(line_drawing, glyph_of(next));
    return cost < limit ? cost : limit;
}

// Brings the cursor to `column` of the row: by a move, or by re-sending the cells in between when
// that is shorter.
void presenter::reach(const row_cells& r, int column, std::string& out) {
    if (cursor_row_ == r.row && cursor_column_ == column) return;
    const std::uint16_t word = r.target[static_cast<std::size_t>(column)];
    if (cursor_row_ == r.row && cursor_column_ >= 0 && cursor_column_ < column) {
        const int by_move = move_cost(cursor_row_, cursor_column_, r.row, column) +
                            pen_change_cost(pen_attr_, word >> 8) + line_drawing_cost(line_drawing_, glyph_of(word));
        if (gap_rewrite_cost(r, cursor_column_, column, by_move) < by_move) {
            for (int c = cursor_column_; c < column; ++c) put_cell(r.target[static_cast<std::size_t>(c)], out);
            return;
        }
    }
    append_move(cursor_row_, cursor_column_, r.row, column, out);
    cursor_row_ = r.row;
    cursor_column_ = column;
}

// The cheapest way to send the changed run that starts at `column`, where the cursor is: each
// glyph as it is, one glyph repeated, or the blanks erased; with the move to the row's next change
// counted, since erasing leaves the cursor where it was.
presenter::chunk presenter::choose_chunk(const row_cells& r, int column) const {
    const std::uint16_t word = r.target[static_cast<std::size_t>(column)];
    const std::uint32_t look = r.look[static_cast<std::size_t>(column)];
    const int attr = word >> 8;
    const pen& p = pen_of(word);
    const glyph& g = glyph_of(word);

    // The changed cells that show the same as this one, and how far the run goes on over written
    // cells that show it already, up to its last changed cell.
    int changed_end = column;
    while (changed_end < screen_columns && r.dirty[static_cast<std::size_t>(changed_end)] != 0 &&
           r.look[static_cast<std::size_t>(changed_end)] == look)
        ++changed_end;
    int run_end = changed_end;
    int same_end = changed_end;
    while (same_end < screen_columns && r.written[static_cast<std::size_t>(same_end)] != 0 &&
           r.look[static_cast<std::size_t>(same_end)] == look) {
        if (r.dirty[static_cast<std::size_t>(same_end)] != 0) run_end = same_end + 1;
        ++same_end;
    }

    const int pen_cost = pen_change_cost(pen_attr_, attr);
    const int setup = pen_cost + line_drawing_cost(line_drawing_, g);
    const auto cursor_after = [](int end) { return end < screen_columns ? end : -1; };
    const bool erasable = caps_.back_color_erase && p.erasable && g.blank;
    const auto then = [&](int end, int cursor) {
        const int next = next_dirty(r, end);
        if (next >= screen_columns || next == cursor) return 0;
        return move_cost(r.row, cursor, r.row, next);
    };
    // What is left after a choice that ends at `end` with the cursor at `cursor`: the run's changed
    // cells after `end` in one go, and the move to the row's next change. Choices that stop short of
    // the run's end are weighed with that rest, not as if it were free.
    const auto rest = [&](int end, int cursor) {
        const int next = next_dirty(r, end);
        if (next >= run_end) return then(end, cursor);
        int reach_cost = next == cursor ? 0 : move_cost(r.row, cursor, r.row, next);
        if (cursor >= 0 && cursor < next) reach_cost = std::min(reach_cost, (next - cursor) * g.size);
        const int count = run_end - next;
        int body = count * g.size;
        if (repeat_ok_ && g.repeatable && count >= 2)
            body = std::min(body, g.size + static_cast<int>(rep_tail(count).size()));
        int cost = body + then(run_end, cursor_after(run_end));
        if (erasable && !ech(count).empty())
            cost = std::min(cost, static_cast<int>(ech(count).size()) + then(run_end, next));
        return reach_cost + cost;
    };

    chunk best{form::literal, changed_end, cursor_after(changed_end), 0};
    best.cost = setup + (changed_end - column) * g.size + rest(changed_end, best.cursor);
    const auto consider = [&best](form how, int end, int cursor, int cost) {
        if (cost < best.cost) best = chunk{how, end, cursor, cost};
    };
    for (const int end : {changed_end, run_end, same_end}) {
        const int count = end - column;
        if (repeat_ok_ && g.repeatable && count >= 2) {
            const int cost = setup + g.size + static_cast<int>(rep_tail(count).size());
            consider(form::repeat, end, cursor_after(end), cost + rest(end, cursor_after(end)));
        }
        // Erased cells take the pen's background only where the terminal has back-colour-erase.
        if (erasable && !ech(count).empty())
            consider(form::erase, end, column, pen_cost + static_cast<int>(ech(count).size()) + rest(end, column));
    }
    if (erasable && same_end == screen_columns &&
        terminal_columns_ == screen_columns && !caps_.clear_to_eol.empty())
        consider(form::erase_line, screen_columns, column, pen_cost + static_cast<int>(caps_.clear_to_eol.size()));
    return best;
}

void presenter::emit_chunk(const row_cells& r, int column, const chunk& c, std::string& out) {
    const std::uint16_t word = r.target[static_cast<std::size_t>(column)];
    const int count = c.end - column;
    switch (c.how) {
        case form::literal:
            for (int i = 0; i < count; ++i) put_cell(word, out);
            break;
        case form::repeat:
            put_cell(word, out);
            out += rep_tail(count);
            // Some terminals take a repeat that stops just short of the last column as if it had
            // reached it, and wrap at the next character: the next cell there is reached by a move.
            cursor_column_ = c.cursor == screen_columns - 1 ? -1 : c.cursor;
            break;
        case form::erase:
        case form::erase_line:
            append_pen_change(pen_attr_, word >> 8, out);
            pen_attr_ = word >> 8;
            out += c.how == form::erase ? ech(count) : caps_.clear_to_eol;
            break;
    }
    for (int column_done = column; column_done < c.end; ++column_done) {
        const auto cell = static_cast<std::size_t>(r.row * screen_columns + column_done);
        shadow_[cell] = r.target[static_cast<std::size_t>(column_done)];
        shown_[cell] = 1;
    }
}

void presenter::put_cell(std::uint16_t word, std::string& out) {
    append_pen_change(pen_attr_, word >> 8, out);
    pen_attr_ = word >> 8;
    const glyph& g = glyph_of(word);
    if (line_drawing_ok_) {
        if (g.line_drawing && line_drawing_ != tristate::on) {
            out += caps_.enter_acs;
            line_drawing_ = tristate::on;
        } else if (!g.line_drawing && line_drawing_ != tristate::off) {
            out += caps_.exit_acs;
            line_drawing_ = tristate::off;
        }
    }
    out.append(g.bytes.data(), g.size);
    // After the last column the cursor waits at the margin (or past it, on a wider terminal): its
    // row is still known, its column is not.
    if (cursor_column_ >= 0 && ++cursor_column_ >= screen_columns) cursor_column_ = -1;
}

}  // namespace platform::terminal
