// A fresh directory for a test's real files, made the current directory while the test runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_pc {

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file of the given bytes with the given permission bits.
    std::filesystem::path write(std::string_view name, std::string_view bytes, unsigned mode = 0644) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace testing_pc
