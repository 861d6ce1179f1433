// How the program ends, the named failures, and the timed pause built on the timer tick.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace platform {

// The program's named failures; the name is the failure's identity and is never shown.
namespace failure {
inline constexpr std::string_view incorrect_dos_version = "incorrect_dos_version";
inline constexpr std::string_view video_mode_out_of_range = "video_mode_out_of_range";
inline constexpr std::string_view illegal_graphic_mode = "illegal_graphic_mode";
inline constexpr std::string_view range_error = "range_error";
}  // namespace failure

class runtime {
public:
    explicit runtime(pc& machine) : pc_(machine) {}

    pc& machine() { return pc_; }

    // Abandons everything under way: records the name and ends the program, status 0.
    [[noreturn]] void raise(std::string_view name);

    // Puts the saved timer-tick handler back if the tick counting was hooked, then ends with status 0.
    [[noreturn]] void end_sequence();

    // Waits until the duration, counted down by one tick's time at every tick after the call, is
    // used up: 200 ms is over at the fourth tick. Hooks the tick counting at the first pause.
    void timed_pause(std::uint32_t milliseconds);

    std::string_view failure_name() const { return failure_name_; }
    bool tick_hooked() const { return tick_hooked_; }

private:
    pc& pc_;
    std::string_view failure_name_{};
    bool tick_hooked_ = false;
    far_pointer saved_tick_handler_ = 0;
};

}  // namespace platform
