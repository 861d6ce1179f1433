// The DOS error codes the host file layers give, whatever the host's own errors are.
#pragma once

#include <cstdint>

namespace platform::host::dos_code {

inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t no_handle_left = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t out_of_memory = 8;
inline constexpr std::uint16_t invalid_access_code = 12;
inline constexpr std::uint16_t read_fault = 30;
// Stands for every host error DOS has no code for.
inline constexpr std::uint16_t unmapped = 0xFF;

}  // namespace platform::host::dos_code
