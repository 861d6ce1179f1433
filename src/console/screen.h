// Everything the viewer puts on the screen: texts and characters stored straight into video memory
// in the normal or highlight colours, and rectangles and frames through the BIOS video services.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/environment.h"
#include "console/settings.h"
#include "platform/pc.h"

namespace console {

// Clockwise from the top edge, the top-left corner last.
struct frame_chars {
    std::uint16_t top, top_right, right, bottom_right, bottom, bottom_left, left, top_left;
};

enum class frame_style : std::uint8_t { single_lines, double_lines, single_horizontal, double_horizontal };

// clang-format off
inline constexpr std::array<frame_chars, 4> frame_styles = {{
    //  top  top_right right bottom_right bottom bottom_left left top_left
    {   196,   191,     179,     217,      196,     192,     179,   218 },  // single lines
    {   205,   187,     186,     188,      205,     200,     186,   201 },  // double lines
    {   196,   183,     186,     189,      196,     211,     186,   214 },  // single horizontal, double vertical
    {   205,   184,     179,     190,      205,     212,     179,   213 },  // double horizontal, single vertical
}};
// clang-format on

// Where show_topic draws a page: every cell of it is cleared first. Edges inclusive.
struct screen_area {
    int left, top, right, bottom;
};
inline constexpr screen_area working_area = {19, 4, 78, 21};

class screen {
public:
    screen(platform::pc& machine, const environment& env, const display_settings& settings)
        : pc_(machine), env_(env), settings_(settings) {}

    // Direct path: one 16-bit store per character into page 0 of the chosen segment, no clipping.
    void put_cell(bool highlight, std::uint8_t character, int column, int row);
    void write_text(std::string_view text, int column, int row);
    void write_text_highlight(std::string_view text, int column, int row);
    void write_char(std::uint8_t character, int column, int row) { put_cell(false, character, column, row); }
    void write_char_highlight(std::uint8_t character, int column, int row) { put_cell(true, character, column, row); }

    // BIOS path.
    void set_cursor(std::uint8_t page, int column, int row);
    void write_char_attr(std::uint8_t page, const text_color& colour, std::uint16_t count, std::uint8_t character);
    void scroll_window(const text_color& colour, int right, int bottom, int left, int top, std::uint8_t lines);
    void fill_window(int right, int bottom, int left, int top, std::uint8_t lines);
    void clear_working_area();
    void draw_frame(std::uint8_t page, const text_color& colour, frame_style style, int right, int bottom, int left,
                    int top);
    void draw_frame_chars(std::uint8_t page, const text_color& colour, const frame_chars& chars, int right, int bottom,
                          int left, int top);

    // The colours of the settings as text_color values (blink off), for the BIOS path.
    text_color normal_colour() const;
    text_color highlight_colour() const;

private:
    void write_run(std::string_view text, int column, int row, bool highlight);
    // The attribute byte of a cell in the settings' colours, above the character.
    std::uint16_t cell_attribute(bool highlight) const;

    platform::pc& pc_;
    const environment& env_;
    const display_settings& settings_;
};

}  // namespace console
