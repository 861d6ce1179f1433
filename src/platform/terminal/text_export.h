// `qlhelp --text [TOPIC]`: the help as plain text on standard output, for a pipe, a file or a screen
// reader, with no terminal needed. Every topic in list order, or the one TOPIC names: its name on a
// line of its own, then its page as the working area shows it; a blank line between two topics.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/page_text.h"

namespace platform::terminal {

// The name of topic 1..18 as the list shows it, without the blanks that pad it.
std::string_view topic_name(int topic);

// Which topic a name picks, case aside: the topic of exactly that name, else the one topic whose name
// begins with it. An empty name picks none.
struct topic_choice {
    enum class outcome : std::uint8_t { found, unknown, ambiguous };
    outcome result = outcome::unknown;
    int topic = 0;                 // 1..18 when found
    std::uint32_t candidates = 0;  // when ambiguous: bit n-1 for each topic n whose name begins with it
};
topic_choice choose_topic(std::string_view name);
// The same among these names, topic n being names[n - 1] (at most 32 of them).
topic_choice choose_topic(std::string_view name, std::span<const std::string_view> names);

// The text of one topic (1..18), or of every topic for 0.
std::string help_text(int topic, text_glyphs glyphs);

// The whole command, given the words after `--text` (several words are one name with blanks between):
// 0 once all of it is written; 1 when the output would not take it all, 2 when the words name no
// topic or several, each said in one line on err_fd.
int export_text(std::span<char* const> words, int out_fd = 1, int err_fd = 2);

}  // namespace platform::terminal
