#include "platform/windows/win32_files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/host/dos_answers.h"

namespace platform::windows {

namespace dos_code = host::dos_code;
using host::dos_failure;

std::uint16_t dos_code_from_win32(std::uint32_t error) {
    // ERROR_NET_WRITE_FAULT (88) is the last code Win32 took over from DOS.
    if (error > 0 && error <= 88) return static_cast<std::uint16_t>(error);
    switch (error) {
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY: return dos_code::path_not_found;
        case ERROR_NOT_ENOUGH_QUOTA: return dos_code::out_of_memory;
        default: return dos_code::unmapped;
    }
}

namespace {

dos_answer failed_with_last_error() { return host::dos_failure(dos_code_from_win32(GetLastError())); }

}  // namespace

win32_files::~win32_files() {
    files_.close_all([](void* file) { CloseHandle(file); });
}

dos_answer win32_files::open(std::uint8_t mode, const char* name_z) {
    // Only the access code has a meaning here: sharing, no-inherit and the reserved bit are accepted.
    const int access = mode & 7;
    if (access > 2) return dos_failure(dos_code::invalid_access_code);
    const bool for_writing = access != 0;
    if (files_.full()) return dos_failure(dos_code::no_handle_left);

    // The file system does not tell upper from lower case, as DOS did not.
    const DWORD attributes = GetFileAttributesA(name_z);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed_with_last_error();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return dos_failure(dos_code::access_denied);
    if (for_writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return dos_failure(dos_code::access_denied);

    HANDLE file = CreateFileA(name_z, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed_with_last_error();
    // A device under the name (CON, NUL, a pipe) is no settings file, and reading it could block.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return dos_failure(dos_code::access_denied);
    }
    return {false, files_.add(file, access == 1)};
}

dos_answer win32_files::read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    void** file = files_.find(handle);
    if (file == nullptr) return dos_failure(dos_code::invalid_handle);
    if (files_.write_only(handle)) return dos_failure(dos_code::access_denied);  // as DOS answers
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint16_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(*file, bytes + done, static_cast<DWORD>(count - done), &got, nullptr))
            return done > 0 ? dos_answer{false, done} : failed_with_last_error();
        if (got == 0) break;
        done = static_cast<std::uint16_t>(done + got);
    }
    return {false, done};
}

dos_answer win32_files::close(std::uint16_t handle) {
    void** file = files_.find(handle);
    if (file == nullptr) return dos_failure(dos_code::invalid_handle);
    const bool closed = CloseHandle(files_.release(file)) != 0;
    return closed ? dos_answer{false, 0} : failed_with_last_error();
}

}  // namespace platform::windows
