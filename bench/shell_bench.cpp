// One pass of the simulator's command loop during a sweep, on the headless
// back-end, beside the three parts it is made of: the model step, the
// strip-chart append and the readout update (and the poll that starts it).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <variant>

#include "bench/headless_simulator.h"

namespace {

using namespace endplate;

// The simulator with a nerve sweep running.
struct Simulator : bench::HeadlessSimulator {
    Simulator() { model::start_nerve_sweep(app->model); }

    // Keeps a sweep running: a new one starts when the last has ended.
    void keep_sweeping() {
        if (!app->model.sweep.running) model::start_nerve_sweep(app->model);
    }
};

Simulator& simulator() {
    static Simulator s;
    return s;
}

void BM_LoopPass(benchmark::State& state) {
    auto& s = simulator();
    for (auto _ : state) {
        s.keep_sweeping();
        shell::loop_pass(*s.app);
    }
}
BENCHMARK(BM_LoopPass);

void BM_PollOnly(benchmark::State& state) {
    auto& s = simulator();
    int handle = 0, id = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.kit->poll_event(false, handle, id));
}
BENCHMARK(BM_PollOnly);

void BM_ModelStepOnly(benchmark::State& state) {
    auto& s = simulator();
    for (auto _ : state) {
        s.keep_sweeping();
        benchmark::DoNotOptimize(model::advance_sweep(s.app->model));
    }
}
BENCHMARK(BM_ModelStepOnly);

void BM_StripChartAppendOnly(benchmark::State& state) {
    auto& s = simulator();
    double v = -85.9;
    int step = 0;
    for (auto _ : state) {
        // A sweep's shape: rest, a rise and a fall, so that lines of every length are drawn.
        v = (step % 799) < 100 ? -85.9 : -85.9 + 130.0 * ((step % 799) < 140 ? 1.0 : 0.2);
        ++step;
        s.kit->append_strip_chart(s.app->handles.main_panel, shell::MainChart, &v, 1, 0, 0, 4);
    }
}
BENCHMARK(BM_StripChartAppendOnly);

void BM_ReadoutUpdateOnly(benchmark::State& state) {
    auto& s = simulator();
    double v = -85.93;
    for (auto _ : state) {
        v = v < 40 ? v + 0.37 : -85.93;
        s.kit->set_control_value(s.app->handles.main_panel, shell::PotentialReadout, v);
    }
}
BENCHMARK(BM_ReadoutUpdateOnly);

}  // namespace

// The panel's Run of 1000 sweeps in the running simulator: the sweeps, the
// session record, the progress text and the key check every few sweeps, the
// analysis and its drawing. Its counter checks_per_second is how often the
// progress advances and a key is looked for (goal: 10 at least).
void BM_QuantalBatch1000(benchmark::State& state) {
    auto& s = simulator();
    s.app->model.sweep.running = false;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        shell::run_quantal_batch(*s.app, 1000);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["checks_per_second"] =
        static_cast<double>(state.iterations()) * (1000.0 / shell::quantal_check_every) / seconds;
}
BENCHMARK(BM_QuantalBatch1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
