/*
 * Turns the words of the command into one topic name, resolves it to a topic number, then writes
 * that topic's text, or every topic's, to a descriptor. Names are slices of one fixed-width table,
 * and choosing, listing and printing all get them through topic_name. The name is settled before
 * any output starts, so a refused one leaves the output untouched. Topics count from 1: a 0 means
 * every topic to help_text, but no topic in a topic_choice.
 */
#include "platform/terminal/text_export.h"

#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>

#include "help/topic_list.h"
#include "platform/terminal/terminal_profile.h"

namespace platform::terminal {

namespace {

// ASCII letters only, whatever the locale; other bytes are compared as they are.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool begins_with(std::string_view name, std::string_view start) {
    if (start.size() > name.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (lower(name[i]) != lower(start[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // All blanks: substr would throw if given npos as its start.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What the user typed, as it may be shown on their terminal: bytes that are not printable ASCII
// become '?', so no control sequence gets through.
std::string shown(std::string_view name) {
    std::string out = "\"";
    // Byte by byte, so a two-byte UTF-8 character shows as two question marks.
    for (const char c : name.substr(0, 64)) out.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
    if (name.size() > 64) out += "...";
    return out + "\"";
}

std::string names_of(std::uint32_t topics) {
    std::string out;
    for (int n = 1; n <= help::topic_count; ++n) {
        // Topic n is bit n - 1: a mask of 5 lists topics 1 and 3.
        if ((topics & (1u << (n - 1))) == 0) continue;
        if (!out.empty()) out += ", ";
        out += topic_name(n);
    }
    return out;
}

// Every byte, or false with errno set: a short write is carried on, an interrupted one retried.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, and the caller's message is made from it.
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void complain(int err_fd, const std::string& line) { (void)write_all(err_fd, "qlhelp: " + line + "\n"); }

}  // namespace

std::string_view topic_name(int topic) {
    // Counted from 0 in the table: topic 3 starts at twice the width. A topic of 0 would wrap to a
    // huge offset.
    const auto at = static_cast<std::size_t>(topic - 1) * help::topic_name_width;
    return trimmed(help::topic_names.substr(at, help::topic_name_width));
}

topic_choice choose_topic(std::string_view name) {
    std::array<std::string_view, help::topic_count> names{};
    for (int n = 1; n <= help::topic_count; ++n) names[static_cast<std::size_t>(n - 1)] = topic_name(n);
    return choose_topic(name, names);
}

topic_choice choose_topic(std::string_view name, std::span<const std::string_view> names) {
    name = trimmed(name);
    topic_choice choice;
    if (name.empty()) return choice;  // a beginning of every name, but the name of none
    int begun = 0;
    // The candidates mask has 32 bits, and a shift by 32 would be undefined.
    for (std::size_t at = 0; at < names.size() && at < 32; ++at) {
        const int n = static_cast<int>(at) + 1;
        if (!begins_with(names[at], name)) continue;
        // A beginning of equal length is the whole name, and wins even over earlier candidates:
        // among "Find" and "Find next", "find" picks the first.
        if (names[at].size() == name.size()) return {topic_choice::outcome::found, n, 0};
        choice.candidates |= 1u << at;
        choice.topic = n;
        ++begun;
    }
    if (begun == 1) return {topic_choice::outcome::found, choice.topic, 0};
    if (begun == 0) return {};
    choice.result = topic_choice::outcome::ambiguous;
    // The loop left the last candidate here, which is no answer when there are several.
    choice.topic = 0;
    return choice;
}

std::string help_text(int topic, text_glyphs glyphs) {
    std::string text;
    for (int n = 1; n <= help::topic_count; ++n) {
        if (topic != 0 && n != topic) continue;
        if (!text.empty()) text += '\n';
        text += topic_name(n);
        text += '\n';
        text += page_text(n, glyphs);
    }
    return text;
}

int export_text(std::span<char* const> words, int out_fd, int err_fd) {
    int topic = 0;
    // No words leave the topic at 0, for all; a lone empty word is a name that matches none, and
    // ends in status 2.
    if (!words.empty()) {
        std::string name;
        for (const char* word : words) {
            if (!name.empty()) name += ' ';
            name += word;
        }
        const topic_choice choice = choose_topic(name);
        // One bit per topic: 18 topics give 0x3FFFF.
        constexpr std::uint32_t every_topic = (1u << help::topic_count) - 1;
        if (choice.result == topic_choice::outcome::unknown) {
            complain(err_fd, "no help topic is called " + shown(name) + "; the topics: " + names_of(every_topic));
            return 2;
        }
        if (choice.result == topic_choice::outcome::ambiguous) {
            complain(err_fd, shown(name) + " begins the name of several topics: " + names_of(choice.candidates));
            return 2;
        }
        topic = choice.topic;
    }
    const text_glyphs glyphs = locale_is_utf8() ? text_glyphs::utf8 : text_glyphs::ascii;
    if (!write_all(out_fd, help_text(topic, glyphs))) {
        complain(err_fd, std::string("cannot write the help: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace platform::terminal
