#include "console/settings.h"

#include <array>

namespace console {

namespace {

// A 16-bit field read as its two little-endian bytes, whatever the host's byte order.
struct le16 {
    std::array<std::uint8_t, 2> bytes;
    explicit le16(std::uint16_t value)
        : bytes{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)} {}
    std::uint16_t value() const { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
};

}  // namespace

void settings_reader::read_settings() {
    const file_mode mode{true, 0, false, 2};
    const open_result file = files_.dos_open(mode, settings_file_name);
    if (file.error != dos_error::none) return;

    std::array<std::uint8_t, 3> colours{settings_.colours.foreground, settings_.colours.background,
                                        settings_.colours.highlight_background};
    le16 pointer_mask(settings_.mouse.pointer_mask);
    le16 horizontal(settings_.mouse.horizontal_ratio);
    le16 vertical(settings_.mouse.vertical_ratio);
    std::array<std::uint8_t, 52> text_field{};  // the database program's own; of no use here

    const std::uint16_t h = file.handle;
    files_.dos_read(h, 3, colours.data());
    files_.dos_read(h, 2, pointer_mask.bytes.data());
    files_.dos_read(h, 1, &settings_.mouse.mouse_enabled);
    files_.dos_read(h, 1, &settings_.mouse.swap_buttons);
    files_.dos_read(h, 2, horizontal.bytes.data());
    files_.dos_read(h, 2, vertical.bytes.data());
    files_.dos_read(h, 52, text_field.data());
    files_.dos_close(h);

    settings_.colours = {colours[0], colours[1], colours[2]};
    settings_.mouse.pointer_mask = pointer_mask.value();
    settings_.mouse.horizontal_ratio = horizontal.value();
    settings_.mouse.vertical_ratio = vertical.value();
}

}  // namespace console
