// The mouse driver's state, for every back-end over emulated hardware: whether a driver is present,
// the reports the viewer has not read yet, what a read gives, the show/hide counter, the text
// pointer's type and masks, the mickey ratios and the newest reported cell. Pure: the back-end feeds
// it reports in text cells and asks it what to show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/host/text_pointer.h"
#include "platform/pc.h"

namespace platform::host {

// What a reset answers when the driver is there.
inline constexpr std::uint16_t mouse_driver_installed = 0xFFFF;

class mouse_driver {
public:
    // What a reset gives a software pointer before the viewer sets its own: the cell's colours
    // inverted, its character kept.
    static constexpr std::uint16_t default_screen_mask = 0x77FF;
    static constexpr std::uint16_t default_cursor_mask = 0x7700;
    static constexpr std::uint16_t default_horizontal_ratio = 8;
    static constexpr std::uint16_t default_vertical_ratio = 16;
    // Button changes the viewer has not read yet; past this the oldest go (it is not reading).
    static constexpr std::size_t max_pending = 64;
    // A text cell is 8 x 8 pixels in an 80-column mode.
    static constexpr int cell_pixels = 8;

    struct cell {
        int column = 0;
        int row = 0;
    };

    // The software pointer as it shows now: (cell AND screen_mask) XOR cursor_mask.
    // Function 0000h: everything back to the driver's defaults, the pointer hidden. The newest cell
    // stays: it is where the mouse is, not a setting.
    void reset(bool present);
    bool present() const { return present_; }

    // A report from the mouse: where it is (a text cell) and the buttons held after it. True when
    // it changes what the viewer will read.
    bool report(cell where, std::uint16_t buttons);

    // Function 0003h: the oldest reading not yet given, or the last one when there is none.
    // `changed` tells whether it differs from what the previous read gave.
    struct read_result {
        mouse_reading reading;
        bool changed;
    };
    read_result read();
    std::size_t pending() const { return size_; }

    void set_ratio(std::uint16_t horizontal, std::uint16_t vertical);                                 // 000Fh
    void set_text_pointer(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask);  // 000Ah
    void show();                                                                                      // 0001h
    void hide();                                                                                      // 0002h

    int show_counter() const { return show_counter_; }
    bool shown() const { return show_counter_ == 0; }
    std::uint16_t horizontal_ratio() const { return horizontal_ratio_; }
    std::uint16_t vertical_ratio() const { return vertical_ratio_; }
    std::uint16_t pointer_type() const { return pointer_type_; }
    std::uint16_t screen_mask() const { return screen_mask_; }
    std::uint16_t cursor_mask() const { return cursor_mask_; }
    const std::optional<cell>& newest_cell() const { return newest_; }

    // Shown while the counter says so, the driver is there, the pointer is the software one (type
    // 1 is the hardware cursor, whose scan lines a text grid cannot show) and the mouse has said
    // where it is.
    text_pointer pointer() const;

private:
    mouse_reading& at(std::size_t i) { return ring_[(first_ + i) % max_pending]; }
    const mouse_reading& at(std::size_t i) const { return ring_[(first_ + i) % max_pending]; }
    void push(const mouse_reading& reading);

    bool present_ = false;
    std::array<mouse_reading, max_pending> ring_{};  // pending readings, oldest at first_
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    mouse_reading current_{0, 0, 0};  // what the last read gave
    std::optional<cell> newest_;
    int show_counter_ = -1;  // visible at 0
    std::uint16_t pointer_type_ = 0;
    std::uint16_t screen_mask_ = default_screen_mask;
    std::uint16_t cursor_mask_ = default_cursor_mask;
    std::uint16_t horizontal_ratio_ = default_horizontal_ratio;
    std::uint16_t vertical_ratio_ = default_vertical_ratio;
};

}  // namespace platform::host
