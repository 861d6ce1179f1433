// A help page as constant data: text pages are blocks of runs, drawn top row first, left to right.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace help {

enum class ink : std::uint8_t { normal, highlight };

// One piece of a page written in one go; its row is counted from the first row of its block.
struct text_run {
    std::string_view text;
    std::uint8_t column;
    std::uint8_t line;
    ink colour;
};

// A paragraph or a list: runs placed from first_row downwards. Lists shared by several pages are
// one table used by each of them, at the rows the page puts them.
struct text_block {
    std::uint8_t first_row;
    std::span<const text_run> runs;
};

using text_page = std::span<const text_block>;

// The text page of a topic (1..18); empty for the two picture topics (15 and 18) and outside 1..18.
text_page text_page_of(int topic);

}  // namespace help
