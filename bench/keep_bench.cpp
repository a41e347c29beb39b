// What keeping a sweep costs in memory: the bytes a Keep sweep command adds
// to the program (the session's record of the sweep and the kept graph's
// plot), for a new sweep and for a sweep kept again, counted by replacing the
// global allocator in this program. Beside them, the bytes of one trace.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <variant>

#include "bench/headless_simulator.h"

namespace {

// Bytes held through operator new, less those given back.
std::atomic<long long> live_bytes{0};

// Each block carries its size in front of it, so that delete can count it.
constexpr std::size_t header = alignof(std::max_align_t);

void* counted_new(std::size_t size) {
    void* block = std::malloc(size + header);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    live_bytes += static_cast<long long>(size);
    return static_cast<char*>(block) + header;
}

void counted_delete(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - header;
    live_bytes -= static_cast<long long>(*static_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }

namespace {

using namespace endplate;

// The simulator, able to run a sweep to its end.
struct Simulator : bench::HeadlessSimulator {
    // A nerve sweep through the command loop, to its end.
    void sweep() {
        shell::run_command(*app, shell::StimulateNerve);
        while (app->model.sweep.running) shell::loop_pass(*app);
    }
};

Simulator& simulator() {
    static Simulator s;
    return s;
}

// Keep sweep after every new sweep.
void BM_KeepNewSweep(benchmark::State& state) {
    auto& s = simulator();
    shell::run_command(*s.app, shell::ClearKeptSweeps);
    long long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.sweep();
        state.ResumeTiming();
        const long long before = live_bytes;
        shell::run_command(*s.app, shell::KeepSweep);
        added += live_bytes - before;
    }
    state.counters["bytes_per_keep"] = benchmark::Counter(static_cast<double>(added) / static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["trace_bytes"] =
        benchmark::Counter(sizeof(model::SweepTrace), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    shell::run_command(*s.app, shell::ClearKeptSweeps);
}
BENCHMARK(BM_KeepNewSweep)->Iterations(500);

// Keep sweep again and again on one sweep (F5 held down).
void BM_KeepSameSweepAgain(benchmark::State& state) {
    auto& s = simulator();
    shell::run_command(*s.app, shell::ClearKeptSweeps);
    s.sweep();
    shell::run_command(*s.app, shell::KeepSweep);
    long long added = 0;
    for (auto _ : state) {
        const long long before = live_bytes;
        shell::run_command(*s.app, shell::KeepSweep);
        added += live_bytes - before;
    }
    state.counters["bytes_per_rekeep"] = benchmark::Counter(
        static_cast<double>(added) / static_cast<double>(state.iterations()), benchmark::Counter::kDefaults,
        benchmark::Counter::kIs1024);
    state.counters["trace_bytes"] =
        benchmark::Counter(sizeof(model::SweepTrace), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    shell::run_command(*s.app, shell::ClearKeptSweeps);
}
BENCHMARK(BM_KeepSameSweepAgain)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
