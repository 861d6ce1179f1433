// The terminfo layer: the entry of the terminal loaded once, by the terminfo library, and read by
// each capability's short name. A unit of its own because <term.h> defines a macro for every
// capability name (columns, lines, buttons, ...), which nothing else may see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::terminal::terminfo {

// Every string the viewer reads from an entry, by its short name.
enum class string : std::uint8_t {
    cup,
    hpa,
    vpa,
    cuf,
    cuf1,
    cr,
    cud1,
    ech,
    el,
    rep,
    acsc,
    smacs,
    rmacs,
    enacs,
    smkx,
    rmkx,
    civis,
    cnorm,
    kmous,
    kcuu1,
    kcud1,
    kcub1,
    kcuf1,
    khome,
    kend,
    kpp,
    knp,
    kich1,
    kdch1,
    kf1,
    kf2,
    kf3,
    kf4,
    kf5,
    kf6,
    kf7,
    kf8,
    kf9,
    kf10,
    kf11,
    kf12,
};
enum class entry : std::uint8_t { found, not_found, hardcopy };
// Loads TERM's entry for the terminal on fd, looking in the usual folders too where the library's own
// have none; the library's complaints about a damaged entry go nowhere, never onto the terminal.
entry load(int fd);
// A string of the loaded entry without its padding; none where it is absent, cancelled or empty.
std::optional<std::string> text(string capability);
// The loaded entry's flag and numbers: false, or -1, where it has none.
bool back_colour_erase();
int colours();
int columns_of_entry();
int lines_of_entry();

}  // namespace platform::terminal::terminfo
