// DOS file handles over POSIX files, for a back-end on a POSIX system: open, read and close as DOS functions
// 3Dh, 3Fh and 3Eh give them, with DOS error codes. Nothing is ever written, so the host file is
// always opened for reading only, whatever the DOS access code asks: an open for writing would tell
// anything watching the file that it had changed. The refusals of an open for writing are kept.
#pragma once

#include <cstdint>

#include "platform/host/dos_answers.h"
#include "platform/host/dos_handles.h"
#include "platform/pc.h"

namespace platform::host {

std::uint16_t dos_code_from_errno(int error);

class posix_files {
public:
    posix_files() = default;
    ~posix_files();
    posix_files(const posix_files&) = delete;
    posix_files& operator=(const posix_files&) = delete;

    // A name that does not exist as written is looked for as DOS would, without regard to case.
    dos_answer open(std::uint8_t mode, const char* name_z);
    dos_answer read(std::uint16_t handle, std::uint16_t count, void* buffer);
    dos_answer close(std::uint16_t handle);

private:
    dos_handles<int, -1> fds_;
};

}  // namespace platform::host
