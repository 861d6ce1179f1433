// The DOS file services over the one file the page hands over: the settings file, by its name in
// any case. Any other name is not there. The bytes stay the page's; nothing is ever written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc.h"

namespace platform::web {

class page_file {
public:
    // No file at all when bytes is null.
    page_file(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    dos_answer open(std::uint8_t mode, const char* name_z);
    dos_answer read(std::uint16_t handle, std::uint16_t count, void* buffer);
    dos_answer close(std::uint16_t handle);

private:
    // DOS gives 0..4 to the standard devices; files start after them.
    static constexpr std::uint16_t first_handle = 5;
    static constexpr std::size_t max_open = 8;

    struct open_file {
        bool open = false;
        std::size_t position = 0;
    };
    open_file* find(std::uint16_t handle);

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::array<open_file, max_open> handles_{};
};

}  // namespace platform::web
