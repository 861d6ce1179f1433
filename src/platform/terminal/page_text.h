// A topic's page as plain text: drawn by the viewer's own units onto a PC of its own, which has only
// video memory, and read back from the working area, one line per row.
#pragma once

#include <string>

namespace platform::terminal {

// How the code page 437 characters come out: as UTF-8, or as their ASCII stand-ins.
enum class text_glyphs : bool { ascii, utf8 };

// The page of topic 1..18 as the working area shows it: each row from the area's left edge, with its
// trailing blanks trimmed and a line feed after it; the blank rows above and below the page left out.
std::string page_text(int topic, text_glyphs glyphs);

}  // namespace platform::terminal
