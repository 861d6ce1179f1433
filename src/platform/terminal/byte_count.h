// A sink that counts what would be appended to it: the writers of pens and cursor moves are templates
// over their output, so the cost the presenter weighs is worked out by the same code that writes the
// bytes, without building them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/capability_template.h"

namespace platform::terminal {

struct byte_count {
    std::size_t bytes = 0;
    std::size_t size() const { return bytes; }
    void push_back(char) { ++bytes; }
    void append(const char*, std::size_t n) { bytes += n; }
    byte_count& operator+=(std::string_view text) {
        bytes += text.size();
        return *this;
    }
    byte_count& operator+=(char) {
        ++bytes;
        return *this;
    }
};

// A parameterised capability, filled into a string or counted: its length is arithmetic where the
// template has the common shape (text and numbers).
inline void append_filled(const capability_template& t, std::string& out, int first, int second = 0) {
    t.append(out, first, second);
}
inline void append_filled(const capability_template& t, byte_count& out, int first, int second = 0) {
    out.bytes += t.size(first, second);
}

}  // namespace platform::terminal
