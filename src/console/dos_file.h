// A thin layer over the DOS handle services: every outcome comes back as a dos_error, nothing raises.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/environment.h"
#include "platform/pc.h"

namespace console {

struct file_mode {
    bool no_inherit = true;
    std::uint8_t sharing = 0;  // 0 compatibility .. 4 deny none
    bool reserved_flag = false;
    std::uint8_t access = 2;  // 0 read, 1 write, 2 read and write
};

// 0..35 the DOS error of the same number, 36..39 DOS errors 80..83, 40 any other.
enum class dos_error : std::uint8_t {
    none = 0,
    file_not_found = 2,
    path_not_found = 3,
    no_handle_left = 4,
    access_denied = 5,
    invalid_handle = 6,
    other = 40,
};

constexpr dos_error map_dos_error(std::uint16_t code) {
    if (code <= 35) return static_cast<dos_error>(code);
    if (code >= 80 && code <= 83) return static_cast<dos_error>(code - 44);
    return dos_error::other;
}

// The open mode byte: access alone under DOS 2, with the sharing bits from DOS 3 on.
constexpr std::uint8_t open_mode_byte(const file_mode& mode, std::uint16_t dos_major) {
    unsigned byte = mode.access;
    if (dos_major > 2) {
        if (mode.no_inherit) byte += 128;
        byte += mode.sharing * 16u;
        if (mode.reserved_flag) byte += 8;
    }
    return static_cast<std::uint8_t>(byte);
}

struct open_result {
    std::uint16_t handle;
    dos_error error;
};

struct read_result {
    std::uint16_t bytes_read;
    dos_error error;
};

class dos_files {
public:
    dos_files(platform::pc& machine, const environment& env) : pc_(machine), env_(env) {}

    open_result dos_open(const file_mode& mode, std::string_view name);
    read_result dos_read(std::uint16_t handle, std::uint16_t count, void* buffer);
    dos_error dos_close(std::uint16_t handle);

    // Longest name dos_open passes on; DOS paths are far shorter.
    static constexpr std::size_t max_name = 127;

private:
    platform::pc& pc_;
    const environment& env_;
};

}  // namespace console
