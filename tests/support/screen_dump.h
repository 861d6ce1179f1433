// Screen assertions that point at the cell: the 80x25 screen as text (code page 437 shown as UTF-8)
// and as attributes, one line per row, compared as literals.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/video_memory.h"

namespace testing_pc {

// Rows first..last, columns left..right of a segment's page 0, one line per row, "\n" after each.
std::string text_dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row = 0,
                      int last_row = platform::host::text_rows - 1, int left = 0,
                      int right = platform::host::text_columns - 1);
// The same cells as their background colour, one hex digit a cell (the viewer's foreground is one colour).
std::string background_dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row = 0,
                            int last_row = platform::host::text_rows - 1, int left = 0,
                            int right = platform::host::text_columns - 1);
// The same cells as full attributes, two hex digits a cell.
std::string attribute_dump(const platform::host::video_memory& video, std::uint16_t segment, int first_row = 0,
                           int last_row = platform::host::text_rows - 1, int left = 0,
                           int right = platform::host::text_columns - 1);

}  // namespace testing_pc
