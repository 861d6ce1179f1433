// A terminfo entry whose every capability the program sends asks for a string where a number goes
// (%s, %l) or for parameters it is never given, compiled with tic into a folder for TERMINFO. Its
// name is a real one, so that it hides the system's entry and nothing else about it is unusual.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_pc {

inline constexpr const char* hostile_terminfo_name = "xterm-256color";

// The entry's source: cup, hpa, vpa, cuf, ech and rep ask for strings; cuf1, cr, cud1, el, smacs,
// rmacs, enacs, smkx, rmkx, civis and cnorm ask for parameters they never get.
inline constexpr const char* hostile_terminfo_source =
    "xterm-256color|an entry that asks for strings,\n"
    "\tcup=\\E[%p1%s;%p2%sH, hpa=\\E[%p1%lG, vpa=\\E[%p1%sd, cuf=\\E[%p1%sC, ech=\\E[%p1%sX,\n"
    "\trep=%p1%s\\E[%p2%sb, cuf1=\\E[%p1%sC, cr=%p1%s\\r, cud1=%p1%s\\n, el=\\E[%s,\n"
    "\tsmacs=\\E(%p1%s, rmacs=\\E(%s, enacs=\\E)%s, smkx=\\E[?%p1%sh, rmkx=\\E[?%p1%sl,\n"
    "\tcivis=\\E[?%p1%s25l, cnorm=\\E[?%p1%s25h,\n"
    "\tuse=xterm-256color,\n";

// Compiles the entry into `folder` (made if need be); false when tic is missing or fails.
inline bool compile_hostile_terminfo(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = folder / "hostile.src";
    FILE* file = std::fopen(source.c_str(), "w");
    if (file == nullptr) return false;
    std::fputs(hostile_terminfo_source, file);
    std::fclose(file);
    const std::string command = "tic -x -o '" + folder.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Compiles `source` (its entry named `name`) into `folder`, then damages the compiled entry as a
// broken disk or a hand-edited file might: its first string's offset becomes -5, which is neither
// "absent" (-1) nor "cancelled" (-2). The library then warns on standard error and reads on.
inline bool compile_damaged_terminfo(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& source_text) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path source = folder / "damaged.src";
    std::ofstream(source) << source_text;
    const std::string command = "tic -o '" + folder.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    const std::filesystem::path compiled = folder / name.substr(0, 1) / name;
    std::vector<unsigned char> b;
    {
        std::ifstream in(compiled, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (b.size() < 12) return false;
    const auto word = [&](std::size_t at) { return static_cast<int>(b[at] | (b[at + 1] << 8)); };
    const bool wide_numbers = word(0) == 01036;
    std::size_t strings = 12 + word(2) + word(4);
    strings += strings % 2;
    strings += static_cast<std::size_t>(word(6)) * (wide_numbers ? 4 : 2);
    if (word(8) == 0 || strings + 2 > b.size()) return false;
    b[strings] = 0xFB;  // -5, little-endian
    b[strings + 1] = 0xFF;
    std::ofstream(compiled, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    return true;
}

}  // namespace testing_pc
