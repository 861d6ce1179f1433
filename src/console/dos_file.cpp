#include "console/dos_file.h"

#include <array>

namespace console {

open_result dos_files::dos_open(const file_mode& mode, std::string_view name) {
    const std::uint8_t mode_byte = open_mode_byte(mode, env_.dos_major_version());
    // DOS wants the name with a zero byte behind it. A name too long for any DOS path, or one with a
    // zero byte inside (which would name another file), is refused as DOS refuses a bad path.
    std::array<char, max_name + 1> name_z{};
    if (name.size() > max_name) return {0, dos_error::path_not_found};
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0') return {0, dos_error::path_not_found};
        name_z[i] = name[i];
    }
    name_z[name.size()] = '\0';
    const platform::dos_answer answer = pc_.dos_open(mode_byte, name_z.data());
    if (answer.carry) return {0, map_dos_error(answer.ax)};
    return {answer.ax, dos_error::none};
}

read_result dos_files::dos_read(std::uint16_t handle, std::uint16_t count, void* buffer) {
    const platform::dos_answer answer = pc_.dos_read(handle, count, buffer);
    if (answer.carry) return {0, map_dos_error(answer.ax)};
    return {answer.ax, dos_error::none};
}

dos_error dos_files::dos_close(std::uint16_t handle) {
    const platform::dos_answer answer = pc_.dos_close(handle);
    return answer.carry ? map_dos_error(answer.ax) : dos_error::none;
}

}  // namespace console
