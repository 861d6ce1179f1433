// Drawing a topic's page into the cleared working area: text pages by their runs, and the two pictures.
#pragma once

#include "console/screen.h"
#include "help/page_data.h"
#include "platform/runtime.h"

namespace help {

// Writes a text page's runs, block by block, in the normal or highlight colour.
void draw_text_page(console::screen& screen, text_page page);

// The picture pages: topic 15, the database program's main screen, and topic 18, its mouse use.
void draw_main_display(console::screen& screen, platform::runtime& rt);
void draw_mouse_help(console::screen& screen, platform::runtime& rt);

inline constexpr int main_display_topic = 15;
inline constexpr int mouse_help_topic = 18;

// The page of a topic 1..18; anything else draws nothing.
void draw_page(console::screen& screen, platform::runtime& rt, int topic);

}  // namespace help
