#include "platform/terminal/presenter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace platform::terminal {

presenter::presenter(terminal_caps caps) : caps_(std::move(caps)), pens_(caps_), glyphs_(caps_), moves_(caps_) {
    // rep is used only in the form that prints the character and then says how often to repeat it,
    // so that the tail can be worked out once per count.
    if (caps_.repeat_char) {
        const std::string x = caps_.repeat_char('x', 5);
        const std::string y = caps_.repeat_char('y', 5);
        repeat_ok_ = x.size() > 1 && x[0] == 'x' && y.size() == x.size() && y[0] == 'y' &&
                     x.compare(1, std::string::npos, y, 1, std::string::npos) == 0;
    }
    // Each attribute's part of a look, and whether its character counts: a pen that shows none
    // looks the same whatever the character.
    for (int attr = 0; attr < 256; ++attr) {
        const pen& p = pens_.of(attr);
        attr_look_[static_cast<std::size_t>(attr)] =
            static_cast<std::uint32_t>(p.key) << 8 | (p.blank ? glyphs_.look(' ') : shows_character);
    }
}

void presenter::invalidate() { shown_.fill(0); }

void presenter::set_terminal_size(int columns, int rows) {
    terminal_columns_ = columns;
    terminal_rows_ = rows;
    moves_.set_terminal_rows(rows);
}

const glyph& presenter::glyph_of(std::uint16_t word) const {
    if (pen_of(word).blank) return glyphs_.of(' ');
    return glyphs_.of(word & 0xFF);
}

std::uint32_t presenter::look_of(std::uint16_t word) const {
    const std::uint32_t base = attr_look_[word >> 8];
    if ((base & shows_character) == 0) return base;
    return (base & ~shows_character) | glyphs_.look(word & 0xFF);
}

// Worked out once per count, without writing them.
int presenter::measure_ech(int count) const {
    std::uint8_t& size = ech_size_[static_cast<std::size_t>(count)];
    if (size == 0 && caps_.erase_chars)
        size = static_cast<std::uint8_t>(std::min<std::size_t>(caps_.erase_chars.size(count) + 1, 255));
    return size > 0 ? size - 1 : 0;
}

int presenter::measure_rep_tail(int count) const {
    std::uint8_t& size = rep_tail_size_[static_cast<std::size_t>(count)];
    if (size == 0 && repeat_ok_)
        size = static_cast<std::uint8_t>(std::min<std::size_t>(caps_.repeat_char.size('x', count), 255));
    return size > 0 ? size - 1 : 0;
}

// ---- The render

void presenter::render(const std::array<std::uint16_t, screen_cells>& cells,
                       const std::array<std::uint8_t, screen_cells>& written, const text_pointer& pointer,
                       std::string& out) {
    out.reserve(out.size() + 4096);  // about a full screen: appends then never move what is written
    // Someone else may have written to the terminal since the last render.
    cursor_row_ = -1;
    cursor_column_ = -1;
    pen_attr_ = -1;
    set_ = charset::unknown;

    // The pointer goes over the shadow only. Like every unwritten cell, an unwritten cell under the
    // pointer is not sent: its real content is unknown, so the pointer could not be taken off it again.
    int pointer_cell = -1;
    if (pointer.visible && pointer.column >= 0 && pointer.column < screen_columns && pointer.row >= 0 &&
        pointer.row < screen_rows)
        pointer_cell = pointer.row * screen_columns + pointer.column;

    const int rows = terminal_rows_ > 0 ? std::min(terminal_rows_, screen_rows) : screen_rows;
    row_cells r;
    for (int row = 0; row < rows; ++row) {
        const auto first = static_cast<std::size_t>(row * screen_columns);
        const bool pointer_here = pointer_cell >= row * screen_columns && pointer_cell < (row + 1) * screen_columns;
        // Most rows of a frame are as the terminal shows them: a comparison of the words, and of
        // what is written with what is shown, settles those.
        if (!pointer_here &&
            std::equal(cells.begin() + first, cells.begin() + first + screen_columns, shadow_.begin() + first)) {
            // Eight cells at a time: shown_ holds 0 or 1, so a written byte that is not covered by
            // one is a cell not shown yet (a written flag above 1 only costs the row a closer look).
            static_assert(screen_columns % 8 == 0);
            std::uint64_t unshown = 0;
            for (std::size_t i = first; i < first + screen_columns; i += 8) {
                std::uint64_t w = 0;
                std::uint64_t s = 0;
                std::memcpy(&w, written.data() + i, 8);
                std::memcpy(&s, shown_.data() + i, 8);
                unshown |= w & ~s;
            }
            if (unshown == 0) continue;
        }
        r.row = row;
        for (std::size_t c = 0; c < screen_columns; ++c) {
            const std::size_t i = first + c;
            r.target[c] = cells[i];
            r.written[c] = written[i] != 0 ? 1 : 0;
            r.dirty[c] = static_cast<std::uint8_t>(r.written[c] & (int{shown_[i] == 0} | int{shadow_[i] != cells[i]}));
        }
        if (pointer_here) {
            const auto c = static_cast<std::size_t>(pointer_cell % screen_columns);
            const auto i = static_cast<std::size_t>(pointer_cell);
            r.target[c] = pointer.over(cells[i]);
            r.dirty[c] = r.written[c] & (shown_[i] == 0 || shadow_[i] != r.target[c] ? 1 : 0);
        }
        // A cell that changed but looks the same as before is not sent. Nothing reads the looks of the
        // cells before the row's first change.
        const int first_change = next_dirty(r, 0);
        if (first_change >= screen_columns) continue;
        // A written cell that has not changed shows the look the terminal shows: the one kept with the
        // shadow. Nothing reads the look of a cell never written.
        bool any = false;
        for (auto c = static_cast<std::size_t>(first_change); c < screen_columns; ++c) {
            if (r.dirty[c] == 0) {
                if (r.written[c] != 0) r.look[c] = shadow_look_[first + c];
                continue;
            }
            const std::uint32_t look = look_of(r.target[c]);
            r.look[c] = look;
            if (shown_[first + c] != 0 && shadow_look_[first + c] == look) r.dirty[c] = 0;
            else any = true;
        }
        if (!any) continue;
        render_row(r, out);
    }
    glyphs_.append_leave(set_, out);
}

int presenter::next_dirty(const row_cells& r, int from) {
    // Eight flags at a time over the clean stretches, which are most of a row: the first byte that is
    // not 0 is the first change.
    for (; from + 8 <= screen_columns; from += 8) {
        std::uint64_t flags = 0;
        std::memcpy(&flags, r.dirty.data() + from, 8);
        if (flags == 0) continue;
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(flags) : std::countl_zero(flags);
        return from + bit / 8;
    }
    while (from < screen_columns && r.dirty[static_cast<std::size_t>(from)] == 0) ++from;
    return from;
}

// Sends the changed cells from `column` on, one after another, as long as each glyph as it is is
// the only form for them: no repeat can take one with a neighbour that looks the same, and no erase
// can stand in for it. Returns the column after the last one sent (`column` itself: none).
int presenter::send_literal_run(row_cells& r, int column, std::string& out) {
    const std::size_t row_start = static_cast<std::size_t>(r.row) * screen_columns;
    auto c = static_cast<std::size_t>(column);
    while (c < screen_columns && r.dirty[c] != 0) {
        const std::uint16_t word = r.target[c];
        const int attr = word >> 8;
        const pen& p = pens_.of(attr);
        const glyph& g = glyphs_.of(p.blank ? ' ' : word & 0xFF);
        if (caps_.back_color_erase && g.blank && p.erasable) break;
        if (repeat_ok_ && g.repeatable && c + 1 < screen_columns && r.written[c + 1] != 0 && r.look[c + 1] == r.look[c])
            break;
        if (attr != pen_attr_) {
            pens_.append_change(pen_attr_, attr, out);
            pen_attr_ = attr;
        }
        if (glyphs_.switches_sets()) glyphs_.append_switch(set_, g, out);
        if (g.size == 1) out.push_back(g.bytes[0]);
        else out.append(g.bytes.data(), g.size);
        shadow_[row_start + c] = word;
        shadow_look_[row_start + c] = r.look[c];
        shown_[row_start + c] = 1;
        ++c;
    }
    // After the last column the cursor waits at the margin (or past it, on a wider terminal): its
    // row is still known, its column is not.
    if (cursor_column_ >= 0) cursor_column_ = c < screen_columns ? static_cast<int>(c) : -1;
    return static_cast<int>(c);
}

void presenter::render_row(row_cells& r, std::string& out) {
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
            if (start == cursor_column_ && rewrite <= moves_.cost(r.row, start, r.row, column)) {
                for (int c = start; c < column; ++c) r.dirty[static_cast<std::size_t>(c)] = 1;
                column = start;
            }
        }
        reach(r, column, out);
        // Where there is nothing to choose, the changed cells go out as they are, one after another.
        if (const int sent_to = send_literal_run(r, column, out); sent_to > column) {
            column = next_dirty(r, sent_to);
            continue;
        }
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
    charset line_drawing = set_;
    for (int column = from; column < to; ++column) {
        const auto c = static_cast<std::size_t>(column);
        const auto cell = static_cast<std::size_t>(r.row * screen_columns + column);
        const std::uint16_t word = r.target[c];
        if (r.written[c] == 0 || shown_[cell] == 0 || shadow_look_[cell] != r.look[c]) return limit;
        cost += pens_.change_cost(attr, word >> 8);
        attr = word >> 8;
        const glyph& g = glyph_of(word);
        cost += glyphs_.switch_cost(line_drawing, g) + g.size;
        line_drawing = glyphs_.after(line_drawing, g);
        if (cost >= limit) return limit;
    }
    const std::uint16_t next = r.target[static_cast<std::size_t>(to)];
    cost += pens_.change_cost(attr, next >> 8) + glyphs_.switch_cost(line_drawing, glyph_of(next));
    return cost < limit ? cost : limit;
}

// Brings the cursor to `column` of the row: by a move, or by re-sending the cells in between when
// that is shorter.
void presenter::reach(const row_cells& r, int column, std::string& out) {
    if (cursor_row_ == r.row && cursor_column_ == column) return;
    const std::uint16_t word = r.target[static_cast<std::size_t>(column)];
    if (cursor_row_ == r.row && cursor_column_ >= 0 && cursor_column_ < column) {
        const int by_move = moves_.cost(cursor_row_, cursor_column_, r.row, column) +
                            pens_.change_cost(pen_attr_, word >> 8) + glyphs_.switch_cost(set_, glyph_of(word));
        if (gap_rewrite_cost(r, cursor_column_, column, by_move) < by_move) {
            for (int c = cursor_column_; c < column; ++c) put_cell(r.target[static_cast<std::size_t>(c)], out);
            return;
        }
    }
    moves_.append(cursor_row_, cursor_column_, r.row, column, out);
    cursor_row_ = r.row;
    cursor_column_ = column;
}

// The changed cells from `column` on that show the same as it, and how far the run goes on over
// written cells that show it already, up to its last changed cell.
presenter::run_extent presenter::extent_of(const row_cells& r, int column) {
    const std::uint32_t look = r.look[static_cast<std::size_t>(column)];
    run_extent e{column, column, column};
    while (e.changed_end < screen_columns && r.dirty[static_cast<std::size_t>(e.changed_end)] != 0 &&
           r.look[static_cast<std::size_t>(e.changed_end)] == look)
        ++e.changed_end;
    e.run_end = e.changed_end;
    e.same_end = e.changed_end;
    while (e.same_end < screen_columns && r.written[static_cast<std::size_t>(e.same_end)] != 0 &&
           r.look[static_cast<std::size_t>(e.same_end)] == look) {
        if (r.dirty[static_cast<std::size_t>(e.same_end)] != 0) e.run_end = e.same_end + 1;
        ++e.same_end;
    }
    return e;
}

// The cheapest way to send the changed run that starts at `column`, where the cursor is: each
// glyph as it is, one glyph repeated, or the blanks erased; with the move to the row's next change
// counted, since erasing leaves the cursor where it was.
presenter::chunk presenter::choose_chunk(const row_cells& r, int column) const {
    const std::uint16_t word = r.target[static_cast<std::size_t>(column)];
    const int attr = word >> 8;
    const pen& p = pen_of(word);
    const glyph& g = glyph_of(word);

    // Plain names, not a structured binding: the lambdas below use them, which clang 14 refuses.
    const run_extent extent = extent_of(r, column);
    const int changed_end = extent.changed_end;
    const int run_end = extent.run_end;
    const int same_end = extent.same_end;

    const auto cursor_after = [](int end) { return end < screen_columns ? end : -1; };
    const bool erasable = caps_.back_color_erase && p.erasable && g.blank;
    const int pen_cost = pens_.change_cost(pen_attr_, attr);
    const int setup = pen_cost + glyphs_.switch_cost(set_, g);
    // The move on to the row's next change after the run (no cell between the run's end and the
    // end of the same look has changed, so it is the next one after either).
    const int after_run = next_dirty(r, run_end);
    const auto move_on = [&](int cursor) {
        if (after_run >= screen_columns || after_run == cursor) return 0;
        return moves_.cost(r.row, cursor, r.row, after_run);
    };
    // What is left after a choice that ends at `end` with the cursor at `cursor`: the run's changed
    // cells after `end` in one go, and the move to the row's next change. Choices that stop short of
    // the run's end are weighed with that rest, not as if it were free.
    const auto rest = [&](int end, int cursor) {
        const int next = next_dirty(r, end);
        if (next >= run_end) return move_on(cursor);
        int reach_cost = next == cursor ? 0 : moves_.cost(r.row, cursor, r.row, next);
        if (cursor >= 0 && cursor < next) reach_cost = std::min(reach_cost, (next - cursor) * g.size);
        const int count = run_end - next;
        int body = count * g.size;
        if (repeat_ok_ && g.repeatable && count >= 2) body = std::min(body, g.size + rep_tail_size(count));
        int cost = body + move_on(cursor_after(run_end));
        if (erasable && ech_size(count) > 0) cost = std::min(cost, ech_size(count) + move_on(next));
        return reach_cost + cost;
    };

    chunk best{form::literal, changed_end, cursor_after(changed_end), 0};
    best.cost = setup + (changed_end - column) * g.size + rest(changed_end, best.cursor);
    const auto consider = [&best](form how, int end, int cursor, int cost) {
        if (cost < best.cost) best = chunk{how, end, cursor, cost};
    };
    const int ends[] = {changed_end, run_end, same_end};  // in order, so equal ones stand together
    for (std::size_t i = 0; i < 3; ++i) {
        const int end = ends[i];
        if (i > 0 && end == ends[i - 1]) continue;  // the same end again weighs the same: it could not win
        const int count = end - column;
        // What is left after a choice costs nothing or more, so a choice that costs no less than the
        // best so far before it is not weighed further.
        if (repeat_ok_ && g.repeatable && count >= 2) {
            const int cost = setup + g.size + rep_tail_size(count);
            if (cost < best.cost) consider(form::repeat, end, cursor_after(end), cost + rest(end, cursor_after(end)));
        }
        // Erased cells take the pen's background only where the terminal has back-colour-erase.
        if (erasable && ech_size(count) > 0) {
            const int cost = pen_cost + ech_size(count);
            if (cost < best.cost) consider(form::erase, end, column, cost + rest(end, column));
        }
    }
    if (erasable && same_end == screen_columns && terminal_columns_ == screen_columns && !caps_.clear_to_eol.empty())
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
            // rep after the character just written: the template's own character is left out.
            {
                const std::size_t at = out.size();
                caps_.repeat_char.append(out, 'x', count);
                out.erase(at, 1);
            }
            // Some terminals take a repeat that stops just short of the last column as if it had
            // reached it, and wrap at the next character: the next cell there is reached by a move.
            cursor_column_ = c.cursor == screen_columns - 1 ? -1 : c.cursor;
            break;
        case form::erase:
        case form::erase_line:
            pens_.append_change(pen_attr_, word >> 8, out);
            pen_attr_ = word >> 8;
            if (c.how == form::erase) caps_.erase_chars.append(out, count);
            else out += caps_.clear_to_eol;
            break;
    }
    const auto first = static_cast<std::size_t>(r.row * screen_columns + column);
    std::copy_n(r.target.begin() + column, count, shadow_.begin() + static_cast<std::ptrdiff_t>(first));
    std::copy_n(r.look.begin() + column, count, shadow_look_.begin() + static_cast<std::ptrdiff_t>(first));
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(first), count, std::uint8_t{1});
}

void presenter::put_cell(std::uint16_t word, std::string& out) {
    // Most cells are in the pen and the set of the one before, and one byte long.
    if (word >> 8 != pen_attr_) {
        pens_.append_change(pen_attr_, word >> 8, out);
        pen_attr_ = word >> 8;
    }
    const glyph& g = glyph_of(word);
    if (glyphs_.switches_sets()) glyphs_.append_switch(set_, g, out);
    if (g.size == 1) out.push_back(g.bytes[0]);
    else out.append(g.bytes.data(), g.size);
    // After the last column the cursor waits at the margin (or past it, on a wider terminal): its
    // row is still known, its column is not.
    if (cursor_column_ >= 0 && ++cursor_column_ >= screen_columns) cursor_column_ = -1;
}

}  // namespace platform::terminal
