// The real program in a real pseudo-terminal, read back by a real terminal emulator (libvterm): what
// the user would see, and the keys and mouse reports that terminal would send in the modes the
// program put it in.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <vterm.h>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace testing_pc {

struct launch_options {
    int columns = 80;
    int rows = 25;
    std::string term = "xterm-256color";     // empty: TERM unset
    std::string locale = "C.UTF-8";          // LANG and LC_ALL; empty: neither is set
    bool output_to_pipe = false;             // standard output a pipe instead of the terminal
    bool input_from_null = false;            // standard input /dev/null instead of the terminal
    std::string program{};                   // empty: QLHELP_BINARY
    std::vector<std::string> arguments{};    // after the program's name
    std::vector<int> ignored_signals{};      // ignored when the program starts, as a parent may leave them
    std::vector<std::string> environment{};  // further NAME=value entries
    std::optional<std::string> settings{};   // QL_CONFG.DEF of these bytes in the program's folder
    bool answers_cursor_question = true;     // false: the terminal never says where the cursor is
};

// How the program ended.
struct ending {
    int wait_status = 0;
    rusage usage{};
    bool exited_with(int status) const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status; }
    bool killed_by(int signal) const { return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal; }
};

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds patience = 10s;

class pty_terminal {
public:
    explicit pty_terminal(launch_options options = {});
    ~pty_terminal();
    pty_terminal(const pty_terminal&) = delete;
    pty_terminal& operator=(const pty_terminal&) = delete;

    // Writes bytes to the emulated screen as if earlier programs had: what the terminal showed
    // before the program started.
    void show_before(std::string_view bytes);
    // Fills every cell of the screen with `c` and leaves the cursor at the top left.
    void fill_before(char c);

    // Starts the program (path QLHELP_BINARY) in a fresh directory, with the pty as its
    // controlling terminal.
    void start();

    // Input, as the user's terminal would send it.
    void send(std::string_view bytes);
    // Sends what the terminal takes now without waiting (the program may not be reading); the
    // number of bytes taken.
    std::size_t offer(std::string_view bytes);
    void press(VTermKey key);
    void type(char32_t character);
    void mouse_move(int row, int column);
    void mouse_button(int button, bool pressed);  // 1 left, 2 middle, 3 right
    void click(int row, int column);              // move there, left press and release
    // The bytes a key would send now, without sending them.
    std::string bytes_for(VTermKey key);

    void resize(int columns, int rows);
    void signal(int number);
    void hang_up();  // closes the terminal's master side, as a closed window does

    // Reads the program's output until the predicate holds or the time is up.
    bool wait_until(const std::function<bool()>& holds, std::chrono::milliseconds timeout = patience);
    bool wait_for_text(int row, int column, std::string_view text, std::chrono::milliseconds timeout = patience);
    std::optional<ending> wait_for_exit(std::chrono::milliseconds timeout = patience);
    bool wait_for_stop(std::chrono::milliseconds timeout = patience);
    // As wait_for_exit(), but reads nothing: a terminal that has stopped reading the program.
    std::optional<ending> wait_for_exit_unread(std::chrono::milliseconds timeout = patience);
    bool wait_for_stop_unread(std::chrono::milliseconds timeout = patience);
    // How many times the program has asked where the cursor is.
    std::size_t cursor_questions() const;
    // How many bytes the program has written that have not been read yet.
    std::size_t output_unread() const;
    // Reads whatever the program has written by now.
    void drain();
    // Reads at most `limit` bytes of what the program has written, without waiting, as a terminal
    // at the end of a slow link does; how many it read.
    std::size_t read_at_most(std::size_t limit);

    // The screen as the emulator shows it (0-based row and column).
    std::string text(int row, int column, int length) const;
    char32_t glyph(int row, int column) const;
    VTermScreenCell cell(int row, int column) const;
    VTermColor background(int row, int column) const;  // as RGB
    VTermPos cursor() const;
    bool cursor_visible() const { return cursor_visible_; }
    int mouse_mode() const { return mouse_mode_; }  // VTERM_PROP_MOUSE_*

    const std::string& output() const { return output_; }            // every byte written to the terminal
    const std::string& pipe_output() const { return pipe_output_; }  // with output_to_pipe
    termios settings() const;                                        // the terminal's settings now
    pid_t pid() const { return child_; }

private:
    static int on_termprop(VTermProp prop, VTermValue* value, void* self);
    static void on_output(const char* bytes, std::size_t length, void* self);
    bool read_some(std::chrono::milliseconds timeout);
    void reap(int options);

    launch_options options_;
    temp_dir directory_;
    int master_ = -1;
    int slave_ = -1;
    int pipe_read_ = -1;
    pid_t child_ = -1;
    std::optional<ending> ended_;
    bool stopped_ = false;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
    int mouse_mode_ = VTERM_PROP_MOUSE_NONE;
    std::string* capture_ = nullptr;  // while set, the terminal's replies go here, not to the program
    std::string output_;
    std::string pipe_output_;
};

// Termios settings compared field by field (the struct may hold padding).
bool same_settings(const termios& a, const termios& b);

// Where every opening screen is first seen: its title.
inline constexpr int title_row = 3;
inline constexpr int title_column = 33;
inline constexpr std::string_view title = "Quillory Ledgers Extended HELP";

// The topic list: topic n on row n + 3.
inline constexpr int first_entry_row = 4;
inline constexpr int last_entry_row = 21;
inline constexpr int entry_column = 2;

bool same_colour(const VTermColor& a, const VTermColor& b);
// The list entry drawn in the highlight colour (the title's), or -1 unless exactly one is.
int highlighted_row(const pty_terminal& term);

// The program started in a fresh pseudo-terminal, with the terminal's settings from before it.
struct running_viewer {
    explicit running_viewer(launch_options options = {}, char fill = '\0') : term(std::move(options)) {
        if (fill != '\0') term.fill_before(fill);
        before = term.settings();
        term.start();
    }
    // The opening screen may come in more than one read: wait for its first and last rows.
    bool opened() {
        return term.wait_for_text(title_row, title_column, title) && term.wait_for_text(23, 69, "ESC-Cancel");
    }

    pty_terminal term;
    termios before{};
};

}  // namespace testing_pc
