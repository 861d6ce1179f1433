// What the DOS file services answer, for every back-end that stands in for them over files of its own:
// a failure as DOS gives it (the codes are in dos_codes.h), and names compared as DOS compares them,
// case aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/dos_codes.h"
#include "platform/pc.h"

namespace platform::host {

// The carry flag set, the code in AX.
constexpr dos_answer dos_failure(std::uint16_t code) { return {true, code}; }

// DOS folds only the ASCII letters.
constexpr char dos_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a NUL-terminated name is `name` but for case; never reads past the shorter one's end.
constexpr bool same_dos_name(const char* name_z, std::string_view name) {
    std::size_t i = 0;
    for (; i < name.size(); ++i)
        if (name_z[i] == 0 || dos_upper(name_z[i]) != dos_upper(name[i])) return false;
    return name_z[i] == 0;
}

}  // namespace platform::host
