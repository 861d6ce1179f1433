#include "help/page_drawing.h"

namespace help {

void draw_text_page(console::screen& screen, text_page page) {
    for (const text_block& block : page)
        for (const text_run& run : block.runs) {
            const int row = block.first_row + run.line;
            if (run.colour == ink::highlight) screen.write_text_highlight(run.text, run.column, row);
            else screen.write_text(run.text, run.column, row);
        }
}

void draw_page(console::screen& screen, platform::runtime& rt, int topic) {
    if (topic == main_display_topic) draw_main_display(screen, rt);
    else if (topic == mouse_help_topic) draw_mouse_help(screen, rt);
    else draw_text_page(screen, text_page_of(topic));
}

}  // namespace help
