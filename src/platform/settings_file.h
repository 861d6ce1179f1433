// The name of the viewer's settings file: the viewer opens it in the current directory, and a back-end
// with no files of its own (the page) stands in for it under this name.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view settings_file_name = "QL_CONFG.DEF";

}  // namespace platform
