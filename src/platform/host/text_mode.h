// The PC's text screen: 80 columns by 25 rows, the size of every mode the viewer runs in, and the two
// BIOS text modes an emulated PC reports.
#pragma once

#include <cstdint>

namespace platform::host {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;

inline constexpr std::uint8_t colour_text_mode = 3;  // 80x25 colour, at B800h
inline constexpr std::uint8_t mono_text_mode = 7;    // 80x25 on the monochrome adapter, at B000h

}  // namespace platform::host
