// DOS file handles over Win32 files: open, read and close as DOS functions 3Dh, 3Fh and 3Eh give
// them. Win32's error numbers below 89 are DOS's own, so they pass through. As on the other hosts the
// file is opened for reading only, whatever the access code asks, and an open for writing keeps its
// refusals: a read-only file, a directory or a device under the name is refused.
#pragma once

#include <cstdint>

#include "platform/host/dos_handles.h"
#include "platform/pc.h"

namespace platform::windows {

// A Win32 error as the DOS code for it.
std::uint16_t dos_code_from_win32(std::uint32_t error);

class win32_files {
public:
    win32_files() = default;
    ~win32_files();
    win32_files(const win32_files&) = delete;
    win32_files& operator=(const win32_files&) = delete;

    dos_answer open(std::uint8_t mode, const char* name_z);
    dos_answer read(std::uint16_t handle, std::uint16_t count, void* buffer);
    dos_answer close(std::uint16_t handle);

private:
    host::dos_handles<void*, nullptr> files_;  // Win32 handles
};

}  // namespace platform::windows
