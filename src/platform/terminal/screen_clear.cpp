// make run's clear, before the viewer starts: the screen only, never the terminal's scrollback (the
// viewer itself keeps what the terminal showed), and only on a terminal the viewer will run on, so
// that one it refuses shows its one-line reason and nothing else. Writes nothing otherwise.
#include <unistd.h>

#include <cstdio>

#include "platform/terminal/terminal_profile.h"

// After <term.h> nothing else: it defines a macro for every capability name.
#include <term.h>

namespace {

int put(int c) { return std::putchar(c); }

}  // namespace

int main() {
    const auto profile = platform::terminal::terminal_profile::probe();
    if (!profile.usable()) return 0;
    // The entry's own clear (tputs does its padding); the common form for a terminal of the xterm
    // dialect that terminfo does not know. Never tput's, which adds E3 and erases the scrollback.
    const char* clear = cur_term != nullptr ? tigetstr("clear") : nullptr;
    if (clear != nullptr && clear != reinterpret_cast<const char*>(-1) && *clear != '\0') {
        tputs(clear, 1, put);
    } else {
        std::fputs("\033[H\033[2J", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
