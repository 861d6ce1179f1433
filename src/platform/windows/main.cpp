// The Windows console program: the viewer on the PC that the console it runs in stands for.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/program.h"
#include "platform/windows/console_pc.h"

namespace {

constexpr const char usage[] =
    "Usage: qlhelp [--help | --version]\n"
    "The extended help viewer of Quillory Ledgers, in a console window of at least 80x24.\n"
    "Up and Down choose a topic, Escape ends; a mouse click on a topic or a key label does the same.\n"
    "Colours and mouse settings come from QL_CONFG.DEF in the current folder, if there is one.\n";

constexpr const char version[] = "qlhelp " QLHELP_VERSION "\n";

int print(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0;
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// Nothing in the program throws, and the library's own handler would demangle the name of an
// exception no one throws: some 60 KB of code for a message never shown.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int main(int argc, char** argv) {
    // Every other argument is left unread: the viewer itself takes none.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return print(usage);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return print(version);
    // Where there is no console to host the viewer it says so, unlike the viewer's own ends, which
    // are silent: otherwise `qlhelp > file` would just show nothing.
    if (const char* refusal = platform::windows::console::refusal(); refusal[0] != '\0') {
        std::fputs(refusal, stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    // Static: the key queue alone would take a good part of the stack.
    static platform::windows::console_pc machine;
    control::run_program(machine);
}
