#include "platform/terminal/terminfo_entry.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <term.h>

namespace platform::terminal::terminfo {

namespace {

entry set_up(int fd) {
    // A terminal read before (by an earlier probe) is let go, not leaked.
    if (TERMINAL* previous = set_curterm(nullptr)) del_curterm(previous);
    int error = 0;
    if (setupterm(nullptr, fd, &error) == 0 && error == 1) return entry::found;  // 0 is OK
    // An entry that is found but says the terminal prints on paper comes back as an error of 1.
    return error == 1 ? entry::hardcopy : entry::not_found;
}

// Where distributions keep terminfo. The library searches TERMINFO, ~/.terminfo, TERMINFO_DIRS and
// the folders of the system it was built for; a static build carries that system's list to others,
// so where it finds nothing these are searched too (after the user's own TERMINFO_DIRS). The
// variable is the library's only way in; the viewer starts no other program that would inherit it.
constexpr const char* usual_folders = "/usr/share/terminfo:/lib/terminfo:/etc/terminfo:/usr/lib/terminfo";

entry find_and_set_up(int fd) {
    const entry found = set_up(fd);
    if (found != entry::not_found) return found;
    const char* listed = std::getenv("TERMINFO_DIRS");
    const std::string folders =
        listed != nullptr && *listed != '\0' ? std::string(listed) + ':' + usual_folders : usual_folders;
    if (setenv("TERMINFO_DIRS", folders.c_str(), 1) != 0) return found;
    return set_up(fd);
}

// The library reports a damaged entry on standard error, which is the terminal the viewer is about to
// draw on, and then goes on with what it could read; so while it reads, standard error is /dev/null.
// Whether the terminal can host the viewer is said afterwards, by the program, in its own words.
class stderr_set_aside {
public:
    stderr_set_aside() {
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (saved_ < 0) return;  // no standard error to keep clean
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~stderr_set_aside() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    stderr_set_aside(const stderr_set_aside&) = delete;
    stderr_set_aside& operator=(const stderr_set_aside&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

entry load(int fd) {
    const stderr_set_aside quiet;
    return find_and_set_up(fd);
}

namespace {

// Padding ("$<5>", "$<2.5*/>") is for tputs to turn into delays; written as it stands it would show.
std::string without_padding(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '$' && i + 1 < value.size() && value[i + 1] == '<') {
            const std::size_t end = value.find('>', i);
            if (end != std::string_view::npos &&
                value.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
                i = end;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

// Straight from the entry the library loaded: tigetstr would compare the name with each it knows.
const char* raw(string capability) {
    switch (capability) {
        case string::cup: return cursor_address;
        case string::hpa: return column_address;
        case string::vpa: return row_address;
        case string::cuf: return parm_right_cursor;
        case string::cuf1: return cursor_right;
        case string::cr: return carriage_return;
        case string::cud1: return cursor_down;
        case string::ech: return erase_chars;
        case string::el: return clr_eol;
        case string::rep: return repeat_char;
        case string::acsc: return acs_chars;
        case string::smacs: return enter_alt_charset_mode;
        case string::rmacs: return exit_alt_charset_mode;
        case string::enacs: return ena_acs;
        case string::smkx: return keypad_xmit;
        case string::rmkx: return keypad_local;
        case string::civis: return cursor_invisible;
        case string::cnorm: return cursor_normal;
        case string::kmous: return key_mouse;
        case string::kcuu1: return key_up;
        case string::kcud1: return key_down;
        case string::kcub1: return key_left;
        case string::kcuf1: return key_right;
        case string::khome: return key_home;
        case string::kend: return key_end;
        case string::kpp: return key_ppage;
        case string::knp: return key_npage;
        case string::kich1: return key_ic;
        case string::kdch1: return key_dc;
        case string::kf1: return key_f1;
        case string::kf2: return key_f2;
        case string::kf3: return key_f3;
        case string::kf4: return key_f4;
        case string::kf5: return key_f5;
        case string::kf6: return key_f6;
        case string::kf7: return key_f7;
        case string::kf8: return key_f8;
        case string::kf9: return key_f9;
        case string::kf10: return key_f10;
        case string::kf11: return key_f11;
        case string::kf12: return key_f12;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> text(string capability) {
    if (cur_term == nullptr) return std::nullopt;
    const char* value = raw(capability);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') return std::nullopt;
    return without_padding(value);
}

// A flag that is absent or cancelled is false; a number that is, -1, as tigetnum has them.
bool back_colour_erase() { return cur_term != nullptr && back_color_erase > 0; }

namespace {
int number_or_absent(int value) { return value >= 0 ? value : -1; }
}  // namespace

int colours() { return cur_term != nullptr ? number_or_absent(max_colors) : -1; }
int columns_of_entry() { return cur_term != nullptr ? number_or_absent(columns) : -1; }
int lines_of_entry() { return cur_term != nullptr ? number_or_absent(lines) : -1; }

}  // namespace platform::terminal::terminfo
