// The terminal program: the viewer on the PC that the terminal it runs in stands for.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "control/program.h"
#include "platform/settings_file.h"
#include "platform/terminal/terminal_pc.h"
#include "platform/terminal/text_export.h"

namespace {

// Around the settings file's name.
constexpr std::string_view usage_head =
    "Usage: qlhelp [--help | --version | --text [TOPIC]]\n"
    "The extended help viewer of Quillory Ledgers, on a terminal of at least 80x24.\n"
    "--text writes the help as plain text to standard output, no terminal needed: every topic, or the\n"
    "  one TOPIC names (case aside; the beginning of a name is enough when it begins no other).\n"
    "Up and Down choose a topic, Escape ends; a mouse click on a topic or a key label does the same.\n"
    "Colours and mouse settings come from ";
constexpr std::string_view usage_tail =
    " in the current directory, if there is one.\n"
    "See qlhelp(1) for the keys, the settings file and troubleshooting.\n";

constexpr const char version[] = "qlhelp " QLHELP_VERSION "\n";

// The two texts a Unix user asks a program for; 1 when standard output would not take them.
int print(std::initializer_list<std::string_view> parts) {
    bool written = true;
    for (const std::string_view part : parts)
        written = std::fwrite(part.data(), 1, part.size(), stdout) == part.size() && written;
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Every other argument is left unread: the viewer itself takes none.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0)
        return print({usage_head, platform::settings_file_name, usage_tail});
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return print({version});
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        return platform::terminal::export_text({argv + 2, static_cast<std::size_t>(argc - 2)});
    platform::terminal::terminal_pc machine;
    // A terminal that cannot host the viewer at all is said so, unlike the viewer's own ends, which
    // are silent: otherwise `qlhelp | less` or a TERM=dumb shell would just show nothing.
    const std::string refusal = machine.refusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    control::run_program(machine);
}
