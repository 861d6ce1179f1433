// Figures for the viewer's own work on the scripted PC: the whole opening (set-up, fixed screen, first
// page, Escape) and a run of page changes. No thresholds: these print figures to compare over time.
#include <benchmark/benchmark.h>

#include "control/program.h"
#include "scripted_pc.h"

namespace {

void run(testing_pc::scripted_pc& pc) {
    control::program program(pc);
    try {
        program.run();
    } catch (const testing_pc::program_exit&) {
    }
}

void opening_screen(benchmark::State& state) {
    for (auto _ : state) {
        testing_pc::scripted_pc pc;
        run(pc);
        benchmark::DoNotOptimize(pc.exit_status);
    }
}
BENCHMARK(opening_screen);

void eighteen_page_changes(benchmark::State& state) {
    for (auto _ : state) {
        testing_pc::scripted_pc pc;
        for (int i = 0; i < 18; ++i) pc.type_extended(80);
        run(pc);
        benchmark::DoNotOptimize(pc.exit_status);
    }
}
BENCHMARK(eighteen_page_changes);

}  // namespace
