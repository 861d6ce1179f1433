#include "pty_harness.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

namespace testing_pc {

namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the program is gone; what it would have read does not matter
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool is_utf8_locale(const std::string& locale) {
    std::string lower;
    for (char c : locale)
        if (c != '-') lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return lower.find("utf8") != std::string::npos;
}

}  // namespace

bool same_colour(const VTermColor& a, const VTermColor& b) {
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

int highlighted_row(const pty_terminal& term) {
    const VTermColor highlight = term.background(title_row, title_column);
    int found = -1;
    for (int row = first_entry_row; row <= last_entry_row; ++row) {
        if (!same_colour(term.background(row, entry_column), highlight)) continue;
        if (found >= 0) return -1;
        found = row;
    }
    return found;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

pty_terminal::pty_terminal(launch_options options) : options_(std::move(options)) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options_.columns);
    size.ws_row = static_cast<unsigned short>(options_.rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);

    vterm_ = vterm_new(options_.rows, options_.columns);
    vterm_set_utf8(vterm_, is_utf8_locale(options_.locale) ? 1 : 0);
    vterm_output_set_callback(vterm_, on_output, this);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = on_termprop;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
}

pty_terminal::~pty_terminal() {
    if (child_ > 0 && !ended_) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    for (int fd : {master_, slave_, pipe_read_})
        if (fd >= 0) close(fd);
    vterm_free(vterm_);
}

void pty_terminal::show_before(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

void pty_terminal::fill_before(char c) {
    std::string bytes;
    for (int row = 0; row < options_.rows; ++row)
        bytes += "\x1b[" + std::to_string(row + 1) + ";1H" + std::string(static_cast<std::size_t>(options_.columns), c);
    bytes += "\x1b[H";
    show_before(bytes);
}

void pty_terminal::start() {
    int out_pipe[2] = {-1, -1};
    if (options_.output_to_pipe && pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> environment;
    if (!options_.term.empty()) environment.push_back("TERM=" + options_.term);
    if (!options_.locale.empty()) {
        environment.push_back("LANG=" + options_.locale);
        environment.push_back("LC_ALL=" + options_.locale);
    }
    environment.insert(environment.end(), options_.environment.begin(), options_.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (options_.settings) directory_.write("QL_CONFG.DEF", *options_.settings);
    const std::string directory = directory_.path().string();
    const char* binary = options_.program.empty() ? QLHELP_BINARY : options_.program.c_str();
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (std::string& argument : options_.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int null_in = options_.input_from_null ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    if (options_.input_from_null && null_in < 0) throw std::runtime_error("no /dev/null");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(null_in >= 0 ? null_in : slave_, 0);
        dup2(options_.output_to_pipe ? out_pipe[1] : slave_, 1);
        dup2(slave_, 2);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // the crash test must not leave a core behind
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : options_.ignored_signals) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(number, &ignore, nullptr);
        }
        if (chdir(directory.c_str()) == 0) execve(binary, argv.data(), envp.data());
        _exit(127);
    }
    if (null_in >= 0) close(null_in);
    if (options_.output_to_pipe) {
        close(out_pipe[1]);
        pipe_read_ = out_pipe[0];
    }
}

void pty_terminal::send(std::string_view bytes) {
    if (master_ >= 0) write_fully(master_, bytes);
}

std::size_t pty_terminal::offer(std::string_view bytes) {
    if (master_ < 0) return 0;
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + taken, bytes.size() - taken);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        taken += static_cast<std::size_t>(n);
    }
    fcntl(master_, F_SETFL, flags);
    return taken;
}

void pty_terminal::press(VTermKey key) { vterm_keyboard_key(vterm_, key, VTERM_MOD_NONE); }

void pty_terminal::type(char32_t character) {
    vterm_keyboard_unichar(vterm_, static_cast<std::uint32_t>(character), VTERM_MOD_NONE);
}

void pty_terminal::mouse_move(int row, int column) { vterm_mouse_move(vterm_, row, column, VTERM_MOD_NONE); }

void pty_terminal::mouse_button(int button, bool pressed) {
    vterm_mouse_button(vterm_, button, pressed, VTERM_MOD_NONE);
}

void pty_terminal::click(int row, int column) {
    mouse_move(row, column);
    mouse_button(1, true);
    mouse_button(1, false);
}

std::string pty_terminal::bytes_for(VTermKey key) {
    std::string captured;
    capture_ = &captured;
    press(key);
    capture_ = nullptr;
    return captured;
}

void pty_terminal::resize(int columns, int rows) {
    options_.columns = columns;
    options_.rows = rows;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program with SIGWINCH
}

void pty_terminal::signal(int number) {
    if (number == SIGCONT) stopped_ = false;
    kill(child_, number);
}

void pty_terminal::hang_up() {
    close(master_);
    master_ = -1;
}

int pty_terminal::on_termprop(VTermProp prop, VTermValue* value, void* self) {
    auto* terminal = static_cast<pty_terminal*>(self);
    if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) terminal->mouse_mode_ = value->number;
    return 1;
}

void pty_terminal::on_output(const char* bytes, std::size_t length, void* self) {
    auto* terminal = static_cast<pty_terminal*>(self);
    const std::string_view reply(bytes, length);
    if (terminal->capture_ != nullptr) terminal->capture_->append(bytes, length);
    else if (terminal->options_.answers_cursor_question || !reply.ends_with('R')) terminal->send(reply);
}

bool pty_terminal::read_some(std::chrono::milliseconds timeout) {
    fd_set readable;
    FD_ZERO(&readable);
    int highest = -1;
    for (int fd : {master_, pipe_read_}) {
        if (fd < 0) continue;
        FD_SET(fd, &readable);
        highest = std::max(highest, fd);
    }
    if (highest < 0) return false;
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    wait.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    if (select(highest + 1, &readable, nullptr, nullptr, &wait) <= 0) return false;
    bool got = false;
    char bytes[8192];
    if (master_ >= 0 && FD_ISSET(master_, &readable)) {
        const ssize_t n = read(master_, bytes, sizeof bytes);
        if (n > 0) {
            output_.append(bytes, static_cast<std::size_t>(n));
            vterm_input_write(vterm_, bytes, static_cast<std::size_t>(n));
            got = true;
        }
    }
    if (pipe_read_ >= 0 && FD_ISSET(pipe_read_, &readable)) {
        const ssize_t n = read(pipe_read_, bytes, sizeof bytes);
        if (n > 0) {
            pipe_output_.append(bytes, static_cast<std::size_t>(n));
            got = true;
        } else if (n == 0) {
            close(pipe_read_);
            pipe_read_ = -1;
        }
    }
    return got;
}

void pty_terminal::drain() {
    while (read_some(std::chrono::milliseconds(0))) {
    }
}

std::size_t pty_terminal::read_at_most(std::size_t limit) {
    char bytes[8192];
    std::size_t taken = 0;
    while (master_ >= 0 && taken < limit && output_unread() > 0) {
        const ssize_t n = read(master_, bytes, std::min(sizeof bytes, limit - taken));
        if (n <= 0) break;
        output_.append(bytes, static_cast<std::size_t>(n));
        vterm_input_write(vterm_, bytes, static_cast<std::size_t>(n));
        taken += static_cast<std::size_t>(n);
    }
    return taken;
}

void pty_terminal::reap(int options) {
    if (child_ <= 0 || ended_) return;
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(child_, &status, WNOHANG | options, &usage);
    if (done != child_) return;
    if (WIFSTOPPED(status)) stopped_ = true;
    else if (WIFEXITED(status) || WIFSIGNALED(status)) ended_ = ending{status, usage};
}

bool pty_terminal::wait_until(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (ended_ || std::chrono::steady_clock::now() >= deadline) {
            drain();
            return holds();
        }
        read_some(20ms);
        reap(0);
    }
    return true;
}

bool pty_terminal::wait_for_text(int row, int column, std::string_view expected, std::chrono::milliseconds timeout) {
    return wait_until([&] { return text(row, column, static_cast<int>(expected.size())).starts_with(expected); },
                      timeout);
}

std::optional<ending> pty_terminal::wait_for_exit(std::chrono::milliseconds timeout) {
    wait_until([&] { return ended_.has_value(); }, timeout);
    drain();
    return ended_;
}

bool pty_terminal::wait_for_stop(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!stopped_ && !ended_ && std::chrono::steady_clock::now() < deadline) {
        read_some(20ms);
        reap(WUNTRACED);
    }
    drain();
    return stopped_;
}

std::optional<ending> pty_terminal::wait_for_exit_unread(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        reap(0);
        if (ended_ || std::chrono::steady_clock::now() >= deadline) return ended_;
        usleep(20000);
    }
}

bool pty_terminal::wait_for_stop_unread(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        reap(WUNTRACED);
        if (stopped_ || ended_ || std::chrono::steady_clock::now() >= deadline) return stopped_;
        usleep(5000);
    }
}

std::size_t pty_terminal::cursor_questions() const {
    std::size_t count = 0;
    for (std::size_t at = output_.find("\x1b[6n"); at != std::string::npos; at = output_.find("\x1b[6n", at + 1))
        ++count;
    return count;
}

std::size_t pty_terminal::output_unread() const {
    int unread = 0;
    if (master_ < 0 || ioctl(master_, FIONREAD, &unread) != 0 || unread < 0) return 0;
    return static_cast<std::size_t>(unread);
}

VTermScreenCell pty_terminal::cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
}

char32_t pty_terminal::glyph(int row, int column) const {
    const char32_t c = cell(row, column).chars[0];
    return c == 0 ? U' ' : c;
}

std::string pty_terminal::text(int row, int column, int length) const {
    // `length` counts bytes of the expected text, so take that many cells: never fewer characters.
    std::string out;
    for (int i = 0; i < length && column + i < options_.columns; ++i) append_utf8(out, glyph(row, column + i));
    return out;
}

VTermColor pty_terminal::background(int row, int column) const {
    VTermColor colour = cell(row, column).bg;
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return colour;
}

VTermPos pty_terminal::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position;
}

termios pty_terminal::settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

}  // namespace testing_pc
