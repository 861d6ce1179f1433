// Whether a window can show the viewer, and the one-line note a window too small shows instead of the
// screen until it is enlarged. Shared by the back-ends that draw into a window of the user's size.
#pragma once

#include <string>

#include "platform/host/text_mode.h"

namespace platform::host {

// The viewer writes rows 3..23 of the PC screen and never row 24, so 80 columns and 24 rows show
// every cell it draws.
inline constexpr int least_columns = text_columns;
inline constexpr int least_rows = text_rows - 1;
inline constexpr bool window_fits(int columns, int rows) { return columns >= least_columns && rows >= least_rows; }

// The note for a window of this size: the longest of its wordings that fits the width, or the
// shortest cut to it.
std::string size_note_text(int columns, int rows);

}  // namespace platform::host
