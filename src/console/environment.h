// The two checks that stop the viewer on a system it cannot serve: the DOS version at start-up and
// the video mode, which also chooses the screen memory segment.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

namespace console {

// BIOS mode number 0..255 -> video_mode_code; no_video_mode_code where the viewer knows no such mode.
inline constexpr int no_video_mode_code = -1;
constexpr int video_mode_code(std::uint8_t mode) {
    if (mode <= 7) return mode;
    if (mode == 10) return 8;
    if (mode >= 13 && mode <= 16) return mode + 4;
    return no_video_mode_code;
}

// video_mode_code -> segment of the text screen memory; 0 where the mode is a graphic one we refuse.
constexpr std::uint16_t video_segment_for(int code) {
    if (code >= 2 && code <= 6) return 0xB800;
    if (code == 7) return 0xB000;
    if (code == 8) return 0xA000;
    return 0;
}

struct video_mode_info {
    std::uint8_t page;
    std::uint8_t code;
    std::uint8_t columns;
};

class environment {
public:
    explicit environment(platform::runtime& rt) : rt_(rt) {}

    void check_dos_version();
    std::uint16_t dos_major_version() const { return dos_major_; }

    video_mode_info get_video_mode();
    void check_video_mode();
    std::uint16_t video_segment() const { return video_segment_; }

private:
    platform::runtime& rt_;
    std::uint16_t dos_major_ = 0;
    std::uint16_t dos_minor_ = 0;
    std::uint16_t video_segment_ = 0;
};

}  // namespace console
