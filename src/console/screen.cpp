#include "console/screen.h"

namespace console {

namespace {
std::uint8_t byte(int value) { return static_cast<std::uint8_t>(value); }
}  // namespace

std::uint16_t screen::cell_attribute(bool highlight) const {
    const color_settings& colours = settings_.colours;
    const unsigned background = highlight ? colours.highlight_background : colours.background;
    return static_cast<std::uint16_t>(colours.foreground << 8 | background << 12);
}

void screen::put_cell(bool highlight, std::uint8_t character, int column, int row) {
    const auto offset = static_cast<std::uint16_t>(row * 160 + column * 2);
    pc_.poke16(env_.video_segment(), offset, static_cast<std::uint16_t>(character | cell_attribute(highlight)));
}

void screen::write_run(std::string_view text, int column, int row, bool highlight) {
    // The segment and the colours are the same for the whole run: read once, not after every store.
    const std::uint16_t segment = env_.video_segment();
    const std::uint16_t attribute = cell_attribute(highlight);
    auto offset = static_cast<std::uint16_t>(row * 160 + column * 2);
    for (const char c : text) {
        pc_.poke16(segment, offset, static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) | attribute));
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

void screen::write_text(std::string_view text, int column, int row) { write_run(text, column, row, false); }

void screen::write_text_highlight(std::string_view text, int column, int row) { write_run(text, column, row, true); }

void screen::set_cursor(std::uint8_t page, int column, int row) { pc_.bios_set_cursor(page, byte(row), byte(column)); }

void screen::write_char_attr(std::uint8_t page, const text_color& colour, std::uint16_t count, std::uint8_t character) {
    pc_.bios_write_char_attr(character, page, color_attribute(colour), count);
}

void screen::scroll_window(const text_color& colour, int right, int bottom, int left, int top, std::uint8_t lines) {
    pc_.bios_scroll_up(lines, color_attribute(colour), byte(top), byte(left), byte(bottom), byte(right));
}

text_color screen::normal_colour() const { return {settings_.colours.foreground, settings_.colours.background, false}; }

text_color screen::highlight_colour() const {
    return {settings_.colours.foreground, settings_.colours.highlight_background, false};
}

void screen::fill_window(int right, int bottom, int left, int top, std::uint8_t lines) {
    scroll_window(normal_colour(), right, bottom, left, top, lines);
}

void screen::clear_working_area() {
    fill_window(working_area.right, working_area.bottom, working_area.left, working_area.top, 0);
}

void screen::draw_frame(std::uint8_t page, const text_color& colour, frame_style style, int right, int bottom, int left,
                        int top) {
    draw_frame_chars(page, colour, frame_styles[static_cast<std::size_t>(style)], right, bottom, left, top);
}

void screen::draw_frame_chars(std::uint8_t page, const text_color& colour, const frame_chars& chars, int right,
                              int bottom, int left, int top) {
    const int width = right - left - 1 < 1 ? 0 : right - left - 1;
    const auto step = [&](int column, int row, std::uint16_t character, int count) {
        set_cursor(page, column, row);
        write_char_attr(page, colour, static_cast<std::uint16_t>(count), static_cast<std::uint8_t>(character));
    };
    step(left, top, chars.top_left, 1);
    step(left + 1, top, chars.top, width);
    step(right, top, chars.top_right, 1);
    for (int row = top + 1; row <= bottom - 1; ++row) step(right, row, chars.right, 1);
    step(right, bottom, chars.bottom_right, 1);
    for (int row = top + 1; row <= bottom - 1; ++row) step(left, row, chars.left, 1);
    step(left, bottom, chars.bottom_left, 1);
    step(left + 1, bottom, chars.bottom, width);
}

}  // namespace console
