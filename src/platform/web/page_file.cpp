#include "platform/web/page_file.h"

#include "platform/host/dos_answers.h"
#include "platform/settings_file.h"

namespace platform::web {

namespace dos_code = host::dos_code;
using host::dos_failure;

dos_answer page_file::open(std::uint8_t mode, const char* name_z) {
    // Access codes 0 (read), 1 (write) and 2 (both); the sharing and inheritance bits change nothing here.
    if ((mode & 7) > 2) return dos_failure(dos_code::invalid_access_code);
    if (bytes_ == nullptr || !host::same_dos_name(name_z, settings_file_name))
        return dos_failure(dos_code::file_not_found);
    for (std::size_t i = 0; i < max_open; ++i) {
        if (handles_[i].open) continue;
        handles_[i] = {true, 0};
        return {false, static_cast<std::uint16_t>(first_handle + i)};
    }
    return dos_failure(dos_code::no_handle_left);
}

page_file::open_file* page_file::find(std::uint16_t handle) {
    if (handle < first_handle || static_cast<std::size_t>(handle - first_handle) >= max_open) return nullptr;
    open_file& file = handles_[handle - first_handle];
    return file.open ? &file : nullptr;
}

dos_answer page_file::read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    open_file* file = find(handle);
    if (file == nullptr) return dos_failure(dos_code::invalid_handle);
    const std::size_t left = size_ - file->position;
    const std::size_t n = count < left ? count : left;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < n; ++i) out[i] = bytes_[file->position + i];
    file->position += n;
    return {false, static_cast<std::uint16_t>(n)};
}

dos_answer page_file::close(std::uint16_t handle) {
    open_file* file = find(handle);
    if (file == nullptr) return dos_failure(dos_code::invalid_handle);
    file->open = false;
    return {false, 0};
}

}  // namespace platform::web
