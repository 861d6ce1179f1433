// Keys as the main loop sees them: asked for through the BIOS, read from the DOS console a byte at a time.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace console {

struct key {
    bool extended;
    std::int16_t code;  // character code, or the scan code of an extended key
};

class keyboard {
public:
    explicit keyboard(platform::pc& machine) : pc_(machine) {}

    bool key_available() { return pc_.bios_keystroke_waiting(); }
    std::uint8_t read_char() { return pc_.dos_char_input(); }
    // A zero byte announces an extended key; its scan code is the next byte.
    key read_key();

private:
    platform::pc& pc_;
};

}  // namespace console
