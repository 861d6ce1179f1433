// What a render costs: the viewer's own screens, a full repaint of a varied screen, a one-cell change,
// a pointer move and a render with nothing to do. Prints time per render and the bytes it writes;
// budgets are marked in the labels, never enforced.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/presenter.h"
#include "viewer_screens.h"
#include "xterm_caps.h"

namespace {

using platform::terminal::presenter;
using platform::terminal::screen_cells;
using platform::terminal::terminal_caps;
using platform::terminal::text_pointer;

// A help page's look: runs of text in a few colours, a frame, every character code somewhere.
std::array<std::uint16_t, screen_cells> page() {
    std::array<std::uint16_t, screen_cells> cells{};
    for (int i = 0; i < screen_cells; ++i) {
        const int row = i / 80;
        const int column = i % 80;
        int attr = row == 0 ? 0x70 : (column / 16 % 3 == 0 ? 0x1F : 0x17);
        int character = 'a' + (i % 26);
        if (column == 0 || column == 79) character = 0xBA;
        if (row == 1 || row == 23) character = 0xCD;
        if (row == 12) {
            character = i % 256;
            attr = i % 256;
        }
        cells[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(character | attr << 8);
    }
    return cells;
}

terminal_caps caps_for(int kind) {
    terminal_caps caps;
    switch (kind) {
        case 0: break;  // UTF-8, 256 colours
        case 1: caps.colors = 8; break;
        case 2: caps.colors = 2; break;
        default:
            caps.utf8 = false;
            caps.acs_chars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
            caps.enter_acs = "\x1b(0";
            caps.exit_acs = "\x1b(B";
            break;
    }
    return caps;
}

void label(benchmark::State& state) {
    static constexpr const char* names[] = {"utf8/256 colours", "utf8/8 colours", "utf8/mono", "latin1/acs"};
    state.SetLabel(names[state.range(0)]);
}

void full_repaint(benchmark::State& state) {
    presenter p(caps_for(static_cast<int>(state.range(0))));
    const auto cells = page();
    std::array<std::uint8_t, screen_cells> written;
    written.fill(1);
    std::string out;
    for (auto _ : state) {
        p.invalidate();
        out.clear();
        p.render(cells, written, text_pointer{}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
    label(state);
}

void one_cell_change(benchmark::State& state) {
    presenter p(caps_for(static_cast<int>(state.range(0))));
    auto cells = page();
    std::array<std::uint8_t, screen_cells> written;
    written.fill(1);
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    std::size_t bytes = 0;
    for (auto _ : state) {
        cells[12 * 80 + 40] ^= 0x0101;
        out.clear();
        p.render(cells, written, text_pointer{}, out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    label(state);
}

void pointer_move(benchmark::State& state) {
    presenter p(caps_for(static_cast<int>(state.range(0))));
    const auto cells = page();
    std::array<std::uint8_t, screen_cells> written;
    written.fill(1);
    text_pointer pointer;
    pointer.visible = true;
    pointer.row = 10;
    std::string out;
    p.render(cells, written, pointer, out);
    std::size_t bytes = 0;
    for (auto _ : state) {
        pointer.column = (pointer.column + 1) % 80;
        out.clear();
        p.render(cells, written, pointer, out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    label(state);
}

void no_change(benchmark::State& state) {
    presenter p(caps_for(static_cast<int>(state.range(0))));
    const auto cells = page();
    std::array<std::uint8_t, screen_cells> written;
    written.fill(1);
    std::string out;
    p.render(cells, written, text_pointer{}, out);
    for (auto _ : state) {
        out.clear();
        p.render(cells, written, text_pointer{}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    label(state);
}

}  // namespace

// The viewer's own screens: the opening and 18 Down presses, rendered in turn as the back-end flushes
// them, on xterm-256color (with what the tty does to a line feed not known, and known) and on
// terminals that lack some of its forms. The budget for xterm-256color (about 12,000 bytes; curses
// redrawing the same screens writes 14,090) is marked, not enforced.
constexpr std::size_t viewer_screens_budget = 12000;

terminal_caps viewer_caps(int kind) {
    terminal_caps caps = testing_pc::xterm_256color_caps();
    switch (kind) {
        case 0: break;
        case 1: caps.line_feed = terminal_caps::line_feed_output::with_carriage_return; break;
        case 2: caps.line_feed = terminal_caps::line_feed_output::as_is; break;
        case 3: caps.back_color_erase = false; break;
        case 4: caps.repeat_char = nullptr; break;
        default: caps = terminal_caps{}; break;  // cursor addressing only
    }
    return caps;
}

void viewer_screens(benchmark::State& state) {
    static constexpr const char* names[] = {"xterm-256color",
                                            "xterm-256color, the tty sends LF as CR LF",
                                            "xterm-256color, the tty sends LF as it is",
                                            "no bce",
                                            "no rep",
                                            "cursor addressing only"};
    const int kind = static_cast<int>(state.range(0));
    const std::vector<testing_pc::screen_frame> frames = testing_pc::viewer_frames(18);
    std::size_t bytes = 0;
    std::size_t opening = 0;
    for (auto _ : state) {
        presenter p(viewer_caps(kind));
        bytes = 0;
        std::string out;
        for (const auto& frame : frames) {
            out.clear();
            p.render(frame.cells, frame.written, text_pointer{}, out);
            if (bytes == 0) opening = out.size();
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["opening"] = static_cast<double>(opening);
    state.counters["screens"] = static_cast<double>(frames.size());
    std::string label = names[kind];
    if (kind <= 2)
        label += bytes <= viewer_screens_budget
                     ? ", budget 12,000 B: met"
                     : ", budget 12,000 B: over by " + std::to_string(bytes - viewer_screens_budget) + " B";
    state.SetLabel(label);
}
BENCHMARK(viewer_screens)->DenseRange(0, 5);

BENCHMARK(full_repaint)->DenseRange(0, 3);
BENCHMARK(one_cell_change)->DenseRange(0, 3);
BENCHMARK(pointer_move)->DenseRange(0, 3);
BENCHMARK(no_change)->DenseRange(0, 3);
