// The PC's text screen: 80 columns by 25 rows, the size of every mode the viewer runs in.
#pragma once

namespace platform::host {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;

}  // namespace platform::host
