// A terminfo entry whose every capability the program sends asks for a string where a number goes
// (%s, %l) or for parameters it is never given, compiled with tic into a folder for TERMINFO. Its
// name is a real one, so that it hides the system's entry and nothing else about it is unusual.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace testing_pc
