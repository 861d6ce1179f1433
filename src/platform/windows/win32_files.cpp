#include "platform/windows/win32_files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/host/dos_codes.h"

namespace platform::windows {

namespace dos_code = host::dos_code;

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

dos_answer failed(std::uint16_t code) { return {true, code}; }
dos_answer failed_with_last_error() { return failed(dos_code_from_win32(GetLastError())); }

}  // namespace

win32_files::~win32_files() {
    for (void* file : files_)
        if (file != nullptr) CloseHandle(file);
}

void** win32_files::slot(std::uint16_t handle) {
    if (handle < first_handle || handle >= first_handle + max_open) return nullptr;
    void*& file = files_[handle - first_handle];
    return file != nullptr ? &file : nullptr;
}

dos_answer win32_files::open(std::uint8_t mode, const char* name_z) {
    // Only the access code has a meaning here: sharing, no-inherit and the reserved bit are accepted.
    const int access = mode & 7;
    if (access > 2) return failed(dos_code::invalid_access_code);
    const bool for_writing = access != 0;
    int free_slot = -1;
    for (int i = 0; i < max_open && free_slot < 0; ++i)
        if (files_[static_cast<std::size_t>(i)] == nullptr) free_slot = i;
    if (free_slot < 0) return failed(dos_code::no_handle_left);

    // The file system does not tell upper from lower case, as DOS did not.
    const DWORD attributes = GetFileAttributesA(name_z);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed_with_last_error();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return failed(dos_code::access_denied);
    if (for_writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return failed(dos_code::access_denied);

    HANDLE file = CreateFileA(name_z, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed_with_last_error();
    // A device under the name (CON, NUL, a pipe) is no settings file, and reading it could block.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return failed(dos_code::access_denied);
    }
    files_[static_cast<std::size_t>(free_slot)] = file;
    write_only_[static_cast<std::size_t>(free_slot)] = access == 1;
    return {false, static_cast<std::uint16_t>(first_handle + free_slot)};
}

dos_answer win32_files::read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    void** file = slot(handle);
    if (file == nullptr) return failed(dos_code::invalid_handle);
    if (write_only_[handle - first_handle]) return failed(dos_code::access_denied);  // as DOS answers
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
    void** file = slot(handle);
    if (file == nullptr) return failed(dos_code::invalid_handle);
    const bool closed = CloseHandle(*file) != 0;
    *file = nullptr;
    return closed ? dos_answer{false, 0} : failed_with_last_error();
}

}  // namespace platform::windows
