#include "temp_dir.h"

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_pc {

temp_dir::temp_dir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qlhelp-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path temp_dir::write(std::string_view name, std::string_view bytes, unsigned mode) const {
    const std::filesystem::path file = path_ / name;
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ::chmod(file.c_str(), mode);
    return file;
}

}  // namespace testing_pc
