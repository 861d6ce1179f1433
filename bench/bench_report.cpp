// `make bench`: one table of figures from one run. The built program in a real pseudo-terminal (read
// back by libvterm) beside its peers: an ncurses program drawing the same screens, less on a text of
// the same size, and a static program that writes the viewer's first-screen bytes (the floor for
// start-up); the program as `make static` links it, beside the same floors, with the instructions it
// runs counted by callgrind; the built-in profile's bytes; then the presenter's and the viewer's
// Google Benchmark figures. Goals are marked in the table, never enforced: a machine under load must not
// turn a figure into a failure.
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pty_harness.h"
#include "temp_dir.h"

namespace {

using testing_pc::launch_options;
using testing_pc::pty_terminal;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

constexpr int rows = 25;
constexpr int columns = 80;

// Where the opening screen shows that it is complete: its title, the last label, the highlight.
constexpr int title_row = 3;
constexpr int title_column = 33;
constexpr std::string_view title = "Quillory Ledgers Extended HELP";
constexpr int labels_row = 23;
constexpr int cancel_column = 69;
constexpr std::string_view cancel = "ESC-Cancel";
constexpr int entry_column = 2;
constexpr int opening_topic = 13;
constexpr int topics = 18;  // topic n is on row n + 3

constexpr bool have_less = std::string_view(LESS_PROGRAM).size() > 0;
constexpr bool have_static = std::string_view(STATIC_PROGRAM).size() > 0;
constexpr bool have_valgrind = std::string_view(VALGRIND_PROGRAM).size() > 0;

// An xterm name that no terminfo entry has: the built-in profile stands in.
constexpr std::string_view unknown_xterm = "xterm-qlhelp-bench";

constexpr int page_changes = 18;
constexpr int burst_downs = 1000;
constexpr int timing_runs = 31;
constexpr auto quiet = 40ms;    // no output for this long: the program has written all it will
constexpr auto idle_span = 3s;  // resting, for the idle figures

constexpr int key_timing_runs = 36;  // Downs timed, each beside a line-down of less

// Goals.
constexpr double bytes_goal = 0.9;       // x the ncurses peer
constexpr double start_goal = 1.1;       // x the floor
constexpr double start_less_goal = 0.7;  // x less
constexpr long long down_instructions_goal = 150000;
constexpr long long open_instructions_goal = 650000;  // the static build's open and Escape
constexpr long memory_goal_kib = 1536;
constexpr long burst_goal_bytes = 2048;  // coalesced: about one page change, not a thousand

// ---- the terminal, read back ----

struct cell_look {
    long glyph = ' ';
    int fg = -1;  // -1: the terminal's default
    int bg = -1;
    int flags = 0;  // 1 bold, 2 underline, 4 reverse, 8 blink
    bool operator==(const cell_look&) const = default;
};
using screen = std::vector<cell_look>;

int colour_index(VTermColor colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    // Direct colour, as the nearest of the 6x6x6 cube, which is what the peer can draw.
    const auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
    return 16 + 36 * level(colour.rgb.red) + 6 * level(colour.rgb.green) + level(colour.rgb.blue);
}

screen snapshot(const pty_terminal& term) {
    screen shown;
    shown.reserve(rows * columns);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const VTermScreenCell c = term.cell(row, column);
            cell_look look;
            look.glyph = c.chars[0] == 0 ? ' ' : static_cast<long>(c.chars[0]);
            look.fg = colour_index(c.fg);
            look.bg = colour_index(c.bg);
            look.flags = (c.attrs.bold ? 1 : 0) | (c.attrs.underline ? 2 : 0) | (c.attrs.reverse ? 4 : 0) |
                         (c.attrs.blink ? 8 : 0);
            shown.push_back(look);
        }
    return shown;
}

std::string screens_file_text(const std::vector<screen>& screens) {
    std::string text;
    for (const screen& s : screens)
        for (const cell_look& c : s)
            text += std::to_string(c.glyph) + ' ' + std::to_string(c.fg) + ' ' + std::to_string(c.bg) + ' ' +
                    std::to_string(c.flags) + '\n';
    return text;
}

// The screen's text, one line a row: what less is given to show.
std::string screen_text(const pty_terminal& term) {
    std::string text;
    for (int row = 0; row < rows; ++row) text += term.text(row, 0, columns) + '\n';
    return text;
}

bool same_background(const VTermColor& a, const VTermColor& b) {
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// The list entry drawn in the title's colour (the highlight), or -1 unless exactly one is.
int highlighted_topic(const pty_terminal& term) {
    const VTermColor highlight = term.background(title_row, title_column);
    int found = -1;
    for (int topic = 1; topic <= topics; ++topic) {
        if (!same_background(term.background(topic + 3, entry_column), highlight)) continue;
        if (found >= 0) return -1;
        found = topic;
    }
    return found;
}

int topic_after(int downs) { return (opening_topic - 1 + downs) % topics + 1; }

bool frame_shown(pty_terminal& term) {
    return term.text(title_row, title_column, static_cast<int>(title.size())) == title &&
           term.text(labels_row, cancel_column, static_cast<int>(cancel.size())) == cancel;
}

bool viewer_opened(pty_terminal& term) {
    return term.wait_until([&] { return frame_shown(term) && highlighted_topic(term) == opening_topic; });
}

// Reads until the program has been silent for a while.
void settle(pty_terminal& term) {
    for (;;) {
        const std::size_t before = term.output().size();
        term.wait_until([&] { return term.output().size() != before; }, quiet);
        if (term.output().size() == before) return;
    }
}

// ---- the process, from /proc ----

long status_field(pid_t pid, std::string_view name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
            return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

// CPU time used so far, in nanoseconds: the scheduler's own count where there is one, else clock ticks.
long long cpu_ns(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long on_cpu = 0;
    if (schedstat >> on_cpu) return on_cpu;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atoll(field.c_str());
    return ticks * (1000000000LL / sysconf(_SC_CLK_TCK));
}

long wakeups(pid_t pid) {
    return status_field(pid, "voluntary_ctxt_switches") + status_field(pid, "nonvoluntary_ctxt_switches");
}

struct resting {
    double cpu_ms = -1;
    long wakeups = -1;
    long peak_kib = -1;
};

resting rest(pty_terminal& term) {
    const pid_t pid = term.pid();
    const long long cpu_before = cpu_ns(pid);
    const long woken_before = wakeups(pid);
    std::this_thread::sleep_for(idle_span);
    resting r;
    r.cpu_ms = static_cast<double>(cpu_ns(pid) - cpu_before) / 1e6;
    r.wakeups = wakeups(pid) - woken_before;
    r.peak_kib = status_field(pid, "VmHWM");
    return r;
}

// ---- the runs ----

struct viewer_figures {
    bool ok = false;
    std::size_t opening_bytes = 0;
    std::size_t paging_bytes = 0;  // opening screen and the page changes
    std::size_t burst_bytes = 0;
    bool burst_ok = false;
    resting idle;
    long peak_kib = -1;
    std::vector<screen> screens;
    std::string opening_text;
    std::string opening_output;  // every byte of it, for the floor to write
};

viewer_figures measure_viewer(launch_options options = {}) {
    viewer_figures f;
    pty_terminal term(options);
    term.start();
    if (!viewer_opened(term)) return f;
    settle(term);
    f.opening_bytes = term.output().size();
    f.opening_output = term.output();
    f.screens.push_back(snapshot(term));
    f.opening_text = screen_text(term);
    for (int down = 1; down <= page_changes; ++down) {
        term.press(VTERM_KEY_DOWN);
        if (!term.wait_until([&] { return highlighted_topic(term) == topic_after(down); })) return f;
        settle(term);
        f.screens.push_back(snapshot(term));
    }
    f.paging_bytes = term.output().size();
    f.idle = rest(term);

    std::string downs;
    const std::string down = term.bytes_for(VTERM_KEY_DOWN);
    for (int i = 0; i < burst_downs; ++i) downs += down;
    const std::size_t before = term.output().size();
    term.send(downs);
    f.burst_ok = term.wait_until([&] { return highlighted_topic(term) == topic_after(page_changes + burst_downs); });
    settle(term);
    f.burst_bytes = term.output().size() - before;
    f.peak_kib = status_field(term.pid(), "VmHWM");
    term.press(VTERM_KEY_ESCAPE);
    f.ok = term.wait_for_exit().has_value();
    return f;
}

struct peer_figures {
    bool ok = false;
    bool same_screens = true;
    std::size_t opening_bytes = 0;
    std::size_t paging_bytes = 0;
};

peer_figures measure_ncurses(const std::vector<screen>& screens, const std::string& dump) {
    peer_figures f;
    launch_options options;
    options.program = NCURSES_PEER;
    options.arguments = {dump};
    pty_terminal term(options);
    term.start();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (i > 0) term.press(VTERM_KEY_DOWN);
        if (!term.wait_until([&] { return snapshot(term) == screens[i]; }, 2s)) f.same_screens = false;
        settle(term);
        if (i == 0) f.opening_bytes = term.output().size();
    }
    f.paging_bytes = term.output().size();
    term.send("q");
    f.ok = term.wait_for_exit().has_value();
    return f;
}

// A program to start, how to tell that its first screen is complete, and how to end it.
struct contender {
    launch_options options;
    std::function<bool(pty_terminal&)> opened;
    std::string quit;
};

contender viewer_contender(const char* program = QLHELP_BINARY) {
    launch_options options;
    options.program = program;
    return {options, [](pty_terminal& term) { return viewer_opened(term); }, "\x1b"};
}

contender less_contender(const std::string& text_file) {
    launch_options options;
    options.program = LESS_PROGRAM;
    options.arguments = {text_file};
    // less shows the file's first 24 lines, the viewer's rows: the same title and labels.
    return {options, [](pty_terminal& term) { return term.wait_until([&] { return frame_shown(term); }); }, "q"};
}

contender floor_contender(const char* program) {
    launch_options options;
    options.program = program;
    // The terminal is still in line mode for it: a line ends its read.
    return {options, [](pty_terminal& term) { return term.wait_for_text(0, 0, "ready"); }, "\n"};
}

// The static program that writes the viewer's first-screen bytes: done when the same screen shows.
contender first_screen_floor_contender(const std::string& bytes) {
    launch_options options;
    options.program = FLOOR_PROGRAM;
    options.environment = {"QLHELP_FIRST_SCREEN=" + bytes};
    return {options, [](pty_terminal& term) { return viewer_opened(term); }, "\n"};
}

double median(std::vector<double> values) {
    std::erase_if(values, [](double v) { return v < 0; });
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// ---- instructions, counted by callgrind in the same pseudo-terminal ----

long long callgrind_total(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    long long total = -1;
    while (std::getline(in, line))
        if (line.starts_with("summary:") || line.starts_with("totals:"))
            total = std::atoll(line.c_str() + line.find(':') + 1);
    return total;
}

// Every instruction the program runs from its start to its end: opened, `downs` Downs one at a time,
// each waited for, then ended by `quit`; -1 when it did not get there.
long long instructions(const contender& c, int downs, const testing_pc::temp_dir& files) {
    if (!have_valgrind) return -1;
    const std::string out = (files.path() / ("callgrind." + std::to_string(downs))).string();
    launch_options options = c.options;
    options.arguments.insert(options.arguments.begin(), {"--tool=callgrind", "-q", "--callgrind-out-file=" + out,
                                                         options.program.empty() ? QLHELP_BINARY : options.program});
    options.program = VALGRIND_PROGRAM;
    pty_terminal term(options);
    term.start();
    if (!c.opened(term)) return -1;
    settle(term);
    for (int down = 1; down <= downs; ++down) {
        term.press(VTERM_KEY_DOWN);
        if (!term.wait_until([&] { return highlighted_topic(term) == topic_after(down); })) return -1;
        settle(term);
    }
    term.send(c.quit);
    if (!term.wait_for_exit(30s)) return -1;
    return callgrind_total(out);
}

// ---- a key, timed to the last byte it brings ----

// From sending the key to the last byte of what it brought, in microseconds; -1 when nothing came.
double key_to_last_byte_us(pty_terminal& term, VTermKey key) {
    const std::size_t before = term.output().size();
    const auto sent = steady::now();
    term.press(key);
    std::size_t seen = before;
    auto last = sent;
    while (term.wait_until([&] { return term.output().size() != seen; }, quiet)) {
        seen = term.output().size();
        last = steady::now();
    }
    if (seen == before) return -1;
    return std::chrono::duration<double, std::micro>(last - sent).count();
}

struct key_times {
    double down_us = -1;       // the viewer's Down
    double line_down_us = -1;  // less's line-down
};

// A Down of the viewer beside a line-down of less, in turn, so that a busy moment falls on both.
key_times time_keys(const std::string& long_text) {
    key_times t;
    pty_terminal viewer;
    viewer.start();
    if (!viewer_opened(viewer)) return t;
    settle(viewer);
    std::optional<pty_terminal> less;
    if (have_less) {
        launch_options options;
        options.program = LESS_PROGRAM;
        options.arguments = {long_text};
        less.emplace(options);
        less->start();
        if (!less->wait_until([&] { return frame_shown(*less); })) less.reset();
        else settle(*less);
    }
    std::vector<double> downs;
    std::vector<double> line_downs;
    for (int i = 0; i < key_timing_runs; ++i) {
        downs.push_back(key_to_last_byte_us(viewer, VTERM_KEY_DOWN));
        if (less) line_downs.push_back(key_to_last_byte_us(*less, VTERM_KEY_DOWN));
    }
    viewer.press(VTERM_KEY_ESCAPE);
    viewer.wait_for_exit();
    if (less) {
        less->send("q");
        less->wait_for_exit();
    }
    t.down_us = median(downs);
    t.line_down_us = median(line_downs);
    return t;
}

struct opening {
    double ms = -1;  // from starting the program to its complete first screen
    long peak_kib = -1;
    double cpu_ms = -1;  // user and system time of the whole run, start to end: steadier than ms
};

opening open_once(const contender& c) {
    pty_terminal term(c.options);
    const auto start = steady::now();
    term.start();
    const bool shown = c.opened(term);
    const auto took = steady::now() - start;
    opening o;
    if (shown) {
        o.ms = std::chrono::duration<double, std::milli>(took).count();
        o.peak_kib = status_field(term.pid(), "VmHWM");
    }
    term.send(c.quit);
    if (const std::optional<testing_pc::ending> end = term.wait_for_exit(); end && shown) {
        const auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        o.cpu_ms = ms(end->usage.ru_utime) + ms(end->usage.ru_stime);
    }
    return o;
}

resting resting_figures(const contender& c) {
    pty_terminal term(c.options);
    term.start();
    if (!c.opened(term)) return {};
    settle(term);
    const resting r = rest(term);
    term.send(c.quit);
    term.wait_for_exit();
    return r;
}

// ---- Google Benchmark, read from its JSON ----

struct benchmark_row {
    std::string name;
    std::string label;
    std::string aggregate;
    double cpu_time = 0;
    std::string unit;
    double bytes = -1;
};

std::string json_value(const std::string& line, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\": ";
    const std::size_t at = line.find(quoted);
    if (at == std::string::npos) return {};
    std::string value = line.substr(at + quoted.size());
    if (!value.empty() && value.back() == ',') value.pop_back();
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

// Each benchmark's median over a few repetitions. The formatter writes one key a line.
std::vector<benchmark_row> run_benchmark(const std::string& program) {
    std::vector<benchmark_row> found;
    const std::string command =
        program + " --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return found;
    std::string json;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) json.append(chunk, n);
    pclose(pipe);
    std::istringstream lines(json);
    std::string line;
    bool in_benchmarks = false;
    while (std::getline(lines, line)) {
        if (line.find("\"benchmarks\": [") != std::string::npos) in_benchmarks = true;
        if (!in_benchmarks) continue;
        if (const std::string name = json_value(line, "run_name"); !name.empty()) found.emplace_back().name = name;
        if (found.empty()) continue;
        benchmark_row& row = found.back();
        if (const std::string v = json_value(line, "aggregate_name"); !v.empty()) row.aggregate = v;
        if (const std::string v = json_value(line, "label"); !v.empty()) row.label = v;
        if (const std::string v = json_value(line, "cpu_time"); !v.empty()) row.cpu_time = std::atof(v.c_str());
        if (const std::string v = json_value(line, "time_unit"); !v.empty()) row.unit = v;
        if (const std::string v = json_value(line, "bytes"); !v.empty()) row.bytes = std::atof(v.c_str());
    }
    std::erase_if(found, [](const benchmark_row& row) { return row.aggregate != "median"; });
    return found;
}

// ---- the table ----

std::string grouped(long long n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double a, double b) { return a < 0 || b <= 0 ? "n/a" : fixed(a / b, 2) + "x"; }

std::string mark(bool met) { return met ? "pass" : "**miss**"; }

std::string duration(double value, const std::string& unit) {
    double ns = value;
    if (unit == "us") ns *= 1e3;
    if (unit == "ms") ns *= 1e6;
    if (unit == "s") ns *= 1e9;
    if (ns < 1e3) return fixed(ns, 0) + " ns";
    if (ns < 1e6) return fixed(ns / 1e3, 2) + " µs";
    return fixed(ns / 1e6, 2) + " ms";
}

std::string milliseconds(double ms) { return ms < 0 ? "n/a" : fixed(ms, 2) + " ms"; }
std::string kib(long k) { return k < 0 ? "n/a" : grouped(k) + " KiB"; }

struct table {
    void row(std::string figure, std::string ours, std::string peer = {}, std::string ratios = {},
             std::string goal = {}, std::string met = {}) {
        std::cout << "| " << figure << " | " << ours << " | " << peer << " | " << ratios << " | " << goal << " | "
                  << met << " |\n";
    }
};

std::string first_line_of(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string text = got ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string machine() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string model = "unknown CPU";
    while (std::getline(cpuinfo, line))
        if (line.starts_with("model name")) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " x " + model;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // --pty-only: the program beside its peers, without the (slower) Google Benchmark figures.
    const bool pty_only = argc > 1 && std::string_view(argv[1]) == "--pty-only";
    const auto began = steady::now();
    const auto progress = [&]() -> std::ostream& {
        return std::cerr << "[" << std::chrono::duration_cast<std::chrono::seconds>(steady::now() - began).count()
                         << " s] ";
    };
    progress() << "qlhelp in a pty: opening screen and " << page_changes << " Downs, idle, " << burst_downs
               << " Downs in one write\n";
    const viewer_figures viewer = measure_viewer();
    if (!viewer.ok) {
        std::cerr << "the viewer did not show its screens; nothing to compare\n";
        return 1;
    }
    testing_pc::temp_dir files;
    const std::string dump = files.write("screens.txt", screens_file_text(viewer.screens)).string();
    const std::string text = files.write("opening.txt", viewer.opening_text).string();

    // Long enough that every line-down of less brings a new line.
    std::string long_text;
    for (int i = 0; i < 2 * key_timing_runs; ++i) long_text += viewer.opening_text;
    const std::string long_text_file = files.write("long.txt", long_text).string();

    progress() << "ncurses drawing the same " << viewer.screens.size() << " screens\n";
    const peer_figures ncurses = measure_ncurses(viewer.screens, dump);

    progress() << "the built-in profile (TERM=" << unknown_xterm << "): the same screens\n";
    launch_options unknown;
    unknown.term = std::string(unknown_xterm);
    const viewer_figures built_in = measure_viewer(unknown);

    progress() << key_timing_runs << " Downs, each beside a line-down of less\n";
    const key_times keys = time_keys(long_text_file);

    long long static_open = -1, static_downs = -1, floor_instructions = -1;
    if (have_valgrind && have_static) {
        progress() << "instructions (callgrind): the static build's open and Escape, and " << page_changes
                   << " Downs; the floor\n";
        static_open = instructions(viewer_contender(STATIC_PROGRAM), 0, files);
        static_downs = instructions(viewer_contender(STATIC_PROGRAM), page_changes, files);
        floor_instructions = instructions(first_screen_floor_contender(viewer.opening_output), 0, files);
    }
    const long long per_down = static_open > 0 && static_downs > 0 ? (static_downs - static_open) / page_changes : -1;

    progress() << "time to the opening screen, " << timing_runs << " runs each\n";
    enum { viewer_run, static_run, less_run, floor_run, tinfo_floor_run, contenders_count };
    const contender contenders[contenders_count] = {
        viewer_contender(), viewer_contender(STATIC_PROGRAM), less_contender(text),
        first_screen_floor_contender(viewer.opening_output), floor_contender(TINFO_FLOOR_PROGRAM)};
    // Interleaved, so that a busy moment of the machine falls on all of them alike.
    std::vector<double> times[contenders_count];
    std::vector<double> memory[contenders_count];
    std::vector<double> cpu[contenders_count];
    for (int run = 0; run < timing_runs; ++run)
        for (int i = 0; i < contenders_count; ++i) {
            if ((i == less_run && !have_less) || (i == static_run && !have_static)) continue;
            const opening o = open_once(contenders[i]);
            times[i].push_back(o.ms);
            memory[i].push_back(static_cast<double>(o.peak_kib));
            cpu[i].push_back(o.cpu_ms);
        }
    const double viewer_ms = median(times[viewer_run]);
    const double static_ms = median(times[static_run]);
    const double less_ms = median(times[less_run]);
    const double floor_ms = median(times[floor_run]);
    const double tinfo_floor_ms = median(times[tinfo_floor_run]);
    const double viewer_cpu = median(cpu[viewer_run]);
    const double static_cpu = median(cpu[static_run]);
    const double less_cpu = median(cpu[less_run]);
    const double floor_cpu = median(cpu[floor_run]);
    const double tinfo_floor_cpu = median(cpu[tinfo_floor_run]);
    const auto kib_median = [&](int i) { return static_cast<long>(median(memory[i])); };
    const long viewer_kib = kib_median(viewer_run);
    const long static_kib = kib_median(static_run);
    const long less_kib = kib_median(less_run);
    const long floor_kib = kib_median(floor_run);
    const long tinfo_floor_kib = kib_median(tinfo_floor_run);
    progress() << "less at rest\n";
    const resting less_rest = have_less ? resting_figures(contenders[less_run]) : resting{};

    std::vector<benchmark_row> presenter;
    std::vector<benchmark_row> viewer_bench;
    if (!pty_only) {
        progress() << "presenter and viewer benchmarks\n";
        presenter = run_benchmark(PRESENTER_BENCH);
        viewer_bench = run_benchmark(VIEWER_BENCH);
    }

    std::cout << "qlhelp benchmarks, " << today() << ", " << machine() << "\n\n";
    table t;
    t.row("figure", "qlhelp", "peers", "ratio", "goal", "met");
    t.row("---", "---", "---", "---", "---", "---");
    const auto bytes = [](std::size_t n) { return grouped(static_cast<long long>(n)) + " B"; };
    t.row("bytes for the opening screen", bytes(viewer.opening_bytes), "ncurses: " + bytes(ncurses.opening_bytes),
          ratio(static_cast<double>(viewer.opening_bytes), static_cast<double>(ncurses.opening_bytes)));
    const double paging_ratio = static_cast<double>(viewer.paging_bytes) / static_cast<double>(ncurses.paging_bytes);
    t.row("bytes for the opening screen + " + std::to_string(page_changes) + " Downs", bytes(viewer.paging_bytes),
          "ncurses: " + bytes(ncurses.paging_bytes),
          ratio(static_cast<double>(viewer.paging_bytes), static_cast<double>(ncurses.paging_bytes)),
          "<= " + fixed(bytes_goal, 1) + "x ncurses", mark(ncurses.ok && paging_ratio <= bytes_goal));
    const double built_in_ratio =
        static_cast<double>(built_in.paging_bytes) / static_cast<double>(ncurses.paging_bytes);
    t.row("built-in profile (TERM=" + std::string(unknown_xterm) + "): bytes for the opening screen + " +
              std::to_string(page_changes) + " Downs",
          built_in.ok || built_in.paging_bytes > 0 ? bytes(built_in.paging_bytes) : "n/a",
          "ncurses: " + bytes(ncurses.paging_bytes) + "; terminfo path: " + bytes(viewer.paging_bytes),
          ratio(static_cast<double>(built_in.paging_bytes), static_cast<double>(ncurses.paging_bytes)) + " ncurses; " +
              ratio(static_cast<double>(built_in.paging_bytes), static_cast<double>(viewer.paging_bytes)) +
              " terminfo path",
          "<= " + fixed(bytes_goal, 1) + "x ncurses",
          mark(ncurses.ok && built_in.paging_bytes > 0 && built_in_ratio <= bytes_goal));
    t.row("time to the opening screen (median of " + std::to_string(timing_runs) + ")", milliseconds(viewer_ms),
          "floor: " + milliseconds(floor_ms) + "; tinfo floor: " + milliseconds(tinfo_floor_ms) +
              "; less: " + milliseconds(less_ms),
          ratio(viewer_ms, floor_ms) + " floor; " + ratio(viewer_ms, tinfo_floor_ms) + " tinfo floor; " +
              ratio(viewer_ms, less_ms) + " less",
          "<= " + fixed(start_goal, 1) + "x floor, <= " + fixed(start_less_goal, 1) + "x less",
          mark(viewer_ms > 0 && viewer_ms <= start_goal * floor_ms &&
               (!have_less || viewer_ms <= start_less_goal * less_ms)));
    t.row("CPU time of a run to the opening screen and out (median)", milliseconds(viewer_cpu),
          "floor: " + milliseconds(floor_cpu) + "; tinfo floor: " + milliseconds(tinfo_floor_cpu) +
              "; less: " + milliseconds(less_cpu),
          ratio(viewer_cpu, floor_cpu) + " floor; " + ratio(viewer_cpu, tinfo_floor_cpu) + " tinfo floor; " +
              ratio(viewer_cpu, less_cpu) + " less");
    t.row("resident memory at the opening screen (median of " + std::to_string(timing_runs) + ")", kib(viewer_kib),
          "floor: " + kib(floor_kib) + "; tinfo floor: " + kib(tinfo_floor_kib) + "; less: " + kib(less_kib),
          ratio(static_cast<double>(viewer_kib), static_cast<double>(tinfo_floor_kib)) + " tinfo floor; " +
              ratio(static_cast<double>(viewer_kib), static_cast<double>(less_kib)) + " less",
          "<= " + grouped(memory_goal_kib) + " KiB", mark(viewer_kib > 0 && viewer_kib <= memory_goal_kib));
    // The same program linked as make static links it: no loader, no shared pages to map.
    t.row("static build: time to the opening screen (median of " + std::to_string(timing_runs) + ")",
          milliseconds(static_ms),
          "floor: " + milliseconds(floor_ms) + "; less: " + milliseconds(less_ms) +
              "; dynamic build: " + milliseconds(viewer_ms),
          ratio(static_ms, floor_ms) + " floor; " + ratio(static_ms, less_ms) + " less; " +
              ratio(static_ms, viewer_ms) + " dynamic",
          "<= " + fixed(start_goal, 1) + "x floor, <= " + fixed(start_less_goal, 1) + "x less",
          mark(static_ms > 0 && static_ms <= start_goal * floor_ms &&
               (!have_less || static_ms <= start_less_goal * less_ms)));
    const auto count = [](long long n) { return n < 0 ? std::string("n/a") : grouped(n); };
    t.row("static build: instructions, open and Escape (callgrind)", count(static_open),
          "floor: " + count(floor_instructions),
          ratio(static_cast<double>(static_open), static_cast<double>(floor_instructions)) + " floor",
          "<= " + grouped(open_instructions_goal), mark(static_open > 0 && static_open <= open_instructions_goal));
    t.row("static build: instructions per Down (callgrind, " + std::to_string(page_changes) + " one at a time)",
          count(per_down), "", "", "<= " + grouped(down_instructions_goal),
          mark(per_down > 0 && per_down <= down_instructions_goal));
    const auto micro = [](double us) { return us < 0 ? std::string("n/a") : fixed(us, 0) + " µs"; };
    t.row("a Down, from the key to the last byte (median of " + std::to_string(key_timing_runs) + ")",
          micro(keys.down_us), "less, a line-down: " + micro(keys.line_down_us),
          ratio(keys.down_us, keys.line_down_us) + " less");
    t.row("static build: CPU time of a run to the opening screen and out (median)", milliseconds(static_cpu),
          "floor: " + milliseconds(floor_cpu) + "; dynamic build: " + milliseconds(viewer_cpu),
          ratio(static_cpu, floor_cpu) + " floor; " + ratio(static_cpu, viewer_cpu) + " dynamic");
    t.row("static build: resident memory at the opening screen (median of " + std::to_string(timing_runs) + ")",
          kib(static_kib), "floor: " + kib(floor_kib) + "; dynamic build: " + kib(viewer_kib),
          ratio(static_cast<double>(static_kib), static_cast<double>(floor_kib)) + " floor; " +
              ratio(static_cast<double>(static_kib), static_cast<double>(viewer_kib)) + " dynamic",
          "<= " + grouped(memory_goal_kib) + " KiB", mark(static_kib > 0 && static_kib <= memory_goal_kib));
    t.row("resident memory after " + std::to_string(page_changes) + " Downs and the burst", kib(viewer.peak_kib), "",
          "", "<= " + grouped(memory_goal_kib) + " KiB",
          mark(viewer.peak_kib > 0 && viewer.peak_kib <= memory_goal_kib));
    t.row(grouped(burst_downs) + " Downs in one write", bytes(viewer.burst_bytes), "", "",
          "<= " + grouped(burst_goal_bytes) + " B (coalesced)",
          mark(viewer.burst_ok && static_cast<long>(viewer.burst_bytes) <= burst_goal_bytes));
    const auto idle = [](const resting& r) {
        return r.wakeups < 0 ? std::string("n/a") : fixed(r.cpu_ms, 3) + " ms, " + grouped(r.wakeups) + " wakeups";
    };
    t.row("idle CPU over " + std::to_string(std::chrono::seconds(idle_span).count()) + " s", idle(viewer.idle),
          "less: " + idle(less_rest), "", "0", mark(viewer.idle.wakeups == 0));
    const auto benchmarks = [&](const char* unit, const std::vector<benchmark_row>& found) {
        if (found.empty()) t.row(std::string(unit) + ": no figures", "");
        for (const benchmark_row& b : found) {
            std::string figure = std::string(unit) + ": " + b.name;
            if (!b.label.empty()) figure += " (" + b.label + ")";
            std::string ours = duration(b.cpu_time, b.unit);
            if (b.bytes >= 0) ours += ", " + grouped(static_cast<long long>(b.bytes)) + " B";
            t.row(figure, ours);
        }
    };
    if (!pty_only) {
        benchmarks("presenter", presenter);
        benchmarks("viewer", viewer_bench);
    }

    std::cout << "\nfloor: a static program that writes the viewer's first-screen bytes in one write; tinfo floor: a\n"
                 "program that writes five bytes, dynamic with libtinfo, after setlocale and setupterm; static\n"
                 "build: the program as make static links it (glibc, libstdc++ and libtinfo in the one file).\n"
                 "Times run from starting the program to its complete first screen in the terminal emulator; a\n"
                 "key's time runs to the last byte it brings; instructions are every one the process runs, start\n"
                 "to end, in the same pseudo-terminal, a Down's the difference over the Downs; memory is the peak\n"
                 "resident set (VmHWM); idle is CPU time and wakeups while resting.";
    if (!pty_only) std::cout << " Benchmark times are CPU time per iteration, median of 3.";
    std::cout << "\n";
    if (!ncurses.same_screens) std::cout << "note: the ncurses peer did not draw exactly the viewer's screens\n";
    if (!viewer.burst_ok) std::cout << "note: after the burst of Downs the viewer did not show the expected topic\n";
    std::cout << "peer versions: " << first_line_of(std::string(LESS_PROGRAM) + " --version 2>/dev/null") << "; "
              << first_line_of("ncursesw6-config --version 2>/dev/null || ncursesw5-config --version 2>/dev/null")
              << " (ncurses)\n";
    return 0;
}
