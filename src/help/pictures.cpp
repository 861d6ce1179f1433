// The two picture pages as ordered step tables: later steps overwrite earlier ones where they share a
// cell (tees over box sides, crossings over dividers), so the order is part of the picture.
#include <array>

#include "help/page_drawing.h"

namespace help {

namespace {

enum class step_kind : std::uint8_t {
    box,          // a single-line box in the normal colour: right, bottom, left, top
    blank_frame,  // a frame of eight blanks: right, bottom, left, top
    bars,         // the character in every column from left to right, on row top and then on row bottom
    character,    // the character at (left, top)
    text,         // the text at (left, top), normal colour
    arrow,        // an arrow up from row 7 at column left to the label at (right, bottom), see draw_arrow
};

struct picture_step {
    step_kind kind;
    std::uint8_t right = 0, bottom = 0, left = 0, top = 0;
    std::uint8_t character = 0;
    ink colour = ink::normal;
    std::string_view text = {};
};

constexpr std::uint8_t up_arrow = 24, down_arrow = 25, blank = 32, vertical = 179, right_tee = 180, top_right = 191,
                       left_tee = 195, horizontal = 196, cross = 197, bottom_right = 217;

using k = step_kind;

// clang-format off
constexpr std::array main_display = {
    picture_step{k::blank_frame, 77, 20, 20,  5, 0,     ink::highlight},
    picture_step{k::bars,        76, 18, 21,  7, blank, ink::highlight},
    picture_step{k::text,         0,  0, 40,  6, 0,     ink::normal, "Quillory Ledgers"},
    picture_step{k::text,         0,  0, 42, 11, 0,     ink::normal, "Working Area"},
    picture_step{k::text,         0,  0, 34, 19, 0,     ink::normal, "Function Key Definition Area"},
};

constexpr std::array mouse_help = {
    picture_step{k::box,         77, 21, 21,  4},
    picture_step{k::box,         75, 19, 23,  6},
    picture_step{k::character,    0,  0, 23,  8, left_tee},
    picture_step{k::character,    0,  0, 75,  8, right_tee},
    picture_step{k::character,    0,  0, 23, 17, left_tee},
    picture_step{k::character,    0,  0, 75, 17, right_tee},
    picture_step{k::bars,        74, 17, 24,  8, horizontal},
    picture_step{k::text,         0,  0, 41,  5, 0, ink::normal, "Quillory Ledgers"},
    picture_step{k::text,         0,  0, 32, 20, 0, ink::normal, "Click On Appropriate Function Key"},
    picture_step{k::text,         0,  0, 69, 16, 0, ink::normal, "Help"},
    picture_step{k::character,    0,  0, 73, 16, top_right},
    picture_step{k::character,    0,  0, 73, 17, cross},
    picture_step{k::character,    0,  0, 73, 18, down_arrow},
    //                  label at: column row  arrow column
    picture_step{k::arrow,       42,  9, 50,  7, 0, ink::normal, "Pan Left"},
    picture_step{k::arrow,       41, 10, 52,  7, 0, ink::normal, "Pan Right"},
    picture_step{k::arrow,       43, 11, 55,  7, 0, ink::normal, "Page Up"},
    picture_step{k::arrow,       41, 12, 57,  7, 0, ink::normal, "Page Down"},
    picture_step{k::text,         0,  0, 24, 14, 0, ink::normal, "Click On Item To Select"},
};
// clang-format on

// The leaders of the arrows end in column 50, right of their labels.
constexpr int leader_end = 50;

void put(console::screen& screen, const picture_step& step, std::uint8_t character, int column, int row) {
    if (step.colour == ink::highlight) screen.write_char_highlight(character, column, row);
    else screen.write_char(character, column, row);
}

// The box operation of the mouse picture takes plain integers and turns them into screen positions;
// a value off the screen is a range failure.
void draw_box(console::screen& screen, platform::runtime& rt, int right, int bottom, int left, int top) {
    const auto column_ok = [](int c) { return c >= 0 && c <= 79; };
    const auto row_ok = [](int r) { return r >= 0 && r <= 24; };
    if (!column_ok(right) || !column_ok(left) || !row_ok(bottom) || !row_ok(top))
        rt.raise(platform::failure::range_error);
    screen.draw_frame(0, screen.normal_colour(), console::frame_style::single_lines, right, bottom, left, top);
}

// From the top band down: an up-arrow on row 7, a crossing over the divider on row 8, a vertical line
// down to the label's row, a corner there, a leader leftwards to column 50, then the label.
void draw_arrow(console::screen& screen, const picture_step& step) {
    const int column = step.left, label_row = step.bottom;
    put(screen, step, up_arrow, column, step.top);
    put(screen, step, cross, column, step.top + 1);
    for (int row = step.top + 2; row < label_row; ++row) put(screen, step, vertical, column, row);
    put(screen, step, bottom_right, column, label_row);
    for (int c = column - 1; c >= leader_end; --c) put(screen, step, horizontal, c, label_row);
    screen.write_text(step.text, step.right, label_row);
}

template <std::size_t N>
void draw_picture(console::screen& screen, platform::runtime& rt, const std::array<picture_step, N>& steps) {
    for (const picture_step& step : steps) {
        switch (step.kind) {
            case k::box: draw_box(screen, rt, step.right, step.bottom, step.left, step.top); break;
            case k::blank_frame: {
                const console::frame_chars blanks{blank, blank, blank, blank, blank, blank, blank, blank};
                const console::text_color colour =
                    step.colour == ink::highlight ? screen.highlight_colour() : screen.normal_colour();
                screen.draw_frame_chars(0, colour, blanks, step.right, step.bottom, step.left, step.top);
                break;
            }
            case k::bars:
                for (int column = step.left; column <= step.right; ++column) {
                    put(screen, step, step.character, column, step.top);
                    put(screen, step, step.character, column, step.bottom);
                }
                break;
            case k::character: put(screen, step, step.character, step.left, step.top); break;
            case k::text: screen.write_text(step.text, step.left, step.top); break;
            case k::arrow: draw_arrow(screen, step); break;
        }
    }
}

}  // namespace

void draw_main_display(console::screen& screen, platform::runtime& rt) { draw_picture(screen, rt, main_display); }

void draw_mouse_help(console::screen& screen, platform::runtime& rt) { draw_picture(screen, rt, mouse_help); }

}  // namespace help
