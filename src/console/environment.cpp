#include "console/environment.h"

namespace console {

void environment::check_dos_version() {
    const std::uint16_t answer = rt_.machine().dos_version();
    dos_major_ = answer & 0xFF;
    dos_minor_ = answer >> 8;
    // DOS 2.10 answers minor 10; older versions answer major 0.
    if (dos_major_ < 2 || (dos_major_ == 2 && dos_minor_ < 1)) rt_.raise(platform::failure::incorrect_dos_version);
}

video_mode_info environment::get_video_mode() {
    const platform::video_state state = rt_.machine().bios_video_mode();
    const int code = video_mode_code(state.mode);
    if (code == no_video_mode_code) rt_.raise(platform::failure::video_mode_out_of_range);
    return {state.page, static_cast<std::uint8_t>(code), state.columns};
}

void environment::check_video_mode() {
    const std::uint16_t segment = video_segment_for(get_video_mode().code);
    if (segment == 0) rt_.raise(platform::failure::illegal_graphic_mode);
    video_segment_ = segment;
}

}  // namespace console
