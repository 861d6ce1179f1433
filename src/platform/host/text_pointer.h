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
};

}  // namespace platform::host
