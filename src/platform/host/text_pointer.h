// The mouse driver's software text pointer, as a back-end draws it over the screen: the cell under it
// shown as (cell AND screen_mask) XOR cursor_mask. Video memory itself is never changed by it.
#pragma once

#include <cstdint>

namespace platform::host {

struct text_pointer {
    bool visible = false;
    int column = 0;
    int row = 0;
    std::uint16_t screen_mask = 0;  // given by the mouse driver, which alone knows the defaults
    std::uint16_t cursor_mask = 0;

    // A cell word as it shows under the pointer.
    constexpr std::uint16_t over(std::uint16_t cell) const {
        return static_cast<std::uint16_t>((cell & screen_mask) ^ cursor_mask);
    }
};

}  // namespace platform::host
