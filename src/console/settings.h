// The colours and mouse settings the viewer takes from the database program's settings file.
#pragma once

#include <cstdint>

#include "console/dos_file.h"
#include "platform/settings_file.h"

namespace console {

struct text_color {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool blink = false;
};

constexpr std::uint8_t color_attribute(const text_color& colour) {
    unsigned attribute = static_cast<unsigned>(colour.background << 4) | colour.foreground;
    if (colour.blink) attribute |= 128;
    return static_cast<std::uint8_t>(attribute);
}

struct color_settings {
    std::uint8_t foreground = 0;            // black
    std::uint8_t background = 2;            // green
    std::uint8_t highlight_background = 7;  // light grey
};

struct mouse_settings {
    std::uint16_t pointer_mask = 2;  // character 2, a face
    std::uint8_t mouse_enabled = 1;
    std::uint8_t swap_buttons = 0;
    std::uint16_t horizontal_ratio = 8;
    std::uint16_t vertical_ratio = 16;
};

struct display_settings {
    color_settings colours;
    mouse_settings mouse;
};

using platform::settings_file_name;

// Reads the settings file's fields in file order, each with one read of exactly its size; bytes a
// short read does not bring keep their previous values, and nothing is validated.
class settings_reader {
public:
    explicit settings_reader(dos_files& files) : files_(files) {}

    void read_settings();
    const display_settings& settings() const { return settings_; }

private:
    dos_files& files_;
    display_settings settings_;
};

}  // namespace console
