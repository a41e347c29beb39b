// endplate-run per sweep, in the process: one nerve sweep computed and
// written as the summary row, as the JSON line, and as the JSON line the
// runner used to write with printf's "%.17g", all into /dev/null. The goal is
// a JSON sweep at most 2.5 times a summary sweep; start-up is not part of any
// row (the runner starts in about a millisecond).
//
// The bare sweep (no output at all) is there to show what the formatting
// itself costs beside the model.
//
// The quantal workbench keeps each nerve sweep's amplitudes until the run
// ends: BM_Quantal_collect shows the heap it holds per sweep (counter
// heap_bytes_per_sweep, the goal a few dozen bytes), BM_Quantal_analysis the
// time of the analysis of 10 000 kept sweeps. BM_Quantal_batch is the
// simulator's batch of the quantal analysis: 1000 nerve sweeps run, measured
// and analysed, as the panel's Run does them (goal: 60 ms at most), beside
// BM_Quantal_batch_model, the same 1000 sweeps of the model alone.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>

#include "model/junction_model.h"
#include "experiment/formats.h"
#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/quantal.h"
#include "experiment/sweeps.h"

namespace {

using endplate::model::JunctionModel;
using namespace endplate::run;

class Null {
public:
    Null() : file_(std::fopen("/dev/null", "w")) {}
    ~Null() { std::fclose(file_); }
    std::FILE* file() const { return file_; }

private:
    std::FILE* file_;
};

// The former output: fprintf for every number.
class PrintfJson : public SweepReceiver {
public:
    explicit PrintfJson(std::FILE* out) : out_(out) {}
    bool sweep(const SweepRecord& r) override {
        std::fprintf(out_, "{\"sweep\": %ld, \"kind\": \"%s\", \"quantal_content\": ", r.index,
                     r.kind == endplate::model::StimulusKind::nerve ? "nerve" : "direct");
        std::fprintf(out_, "%.17g", r.quantal_content);
        std::fprintf(out_, ", \"miniature_step\": %d, \"pulse_end_step\": %d, \"trace\": [", r.miniature_step,
                     r.pulse_end_step);
        for (int k = 0; k < r.steps; ++k) {
            if (k != 0) std::fputs(", ", out_);
            const double v = (*r.trace)[static_cast<std::size_t>(k)];
            if (std::isfinite(v)) {
                std::fprintf(out_, "%.17g", v);
            } else {
                std::fputs("null", out_);
            }
        }
        std::fputs("]}\n", out_);
        return true;
    }

private:
    std::FILE* out_;
};

class Nothing : public SweepReceiver {
public:
    bool sweep(const SweepRecord& r) override {
        benchmark::DoNotOptimize(r.trace);
        return true;
    }
};

// Default nerve sweeps, one an iteration, on a model that carries on from
// one to the next as the runner's does.
void run_sweeps(benchmark::State& state, SweepReceiver& receiver) {
    JunctionModel model;
    endplate::model::init_model(model);
    Conditions conditions = start_up_conditions();
    const ParsedProtocol nerve = parse_protocol("nerve");
    for (auto _ : state) run_protocol(model, conditions, nerve, receiver);
    state.SetItemsProcessed(state.iterations());
}

void BM_Sweep_bare(benchmark::State& state) {
    Nothing receiver;
    run_sweeps(state, receiver);
}

void BM_Sweep_summary(benchmark::State& state) {
    Null null;
    Output out(null.file());
    SummaryReceiver receiver(out, ',');
    run_sweeps(state, receiver);
    out.flush();
}

void BM_Sweep_json(benchmark::State& state) {
    Null null;
    Output out(null.file());
    JsonReceiver receiver(out);
    run_sweeps(state, receiver);
    out.flush();
}

void BM_Sweep_json_printf(benchmark::State& state) {
    Null null;
    PrintfJson receiver(null.file());
    run_sweeps(state, receiver);
    std::fflush(null.file());
}

// The collector as --quantal fills it: reserved for the protocol's nerve
// sweeps, then one sweep after another.
void BM_Quantal_collect(benchmark::State& state) {
    const ParsedProtocol protocol = parse_protocol("ca=0.8 mg=2 nerve*2000");
    double bytes = 0.0;
    for (auto _ : state) {
        JunctionModel model;
        endplate::model::init_model(model);
        Conditions conditions = start_up_conditions();
        const std::size_t before = mallinfo2().uordblks;
        QuantalCollector collector;
        collector.sweeps.reserve(static_cast<std::size_t>(nerve_sweep_count(protocol)));
        run_protocol(model, conditions, protocol, collector);
        bytes = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(collector.sweeps.size());
        benchmark::DoNotOptimize(collector.sweeps.data());
    }
    state.counters["heap_bytes_per_sweep"] = bytes;
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_Quantal_analysis(benchmark::State& state) {
    JunctionModel model;
    endplate::model::init_model(model);
    Conditions conditions = start_up_conditions();
    QuantalCollector collector;
    run_protocol(model, conditions, parse_protocol("ca=0.8 mg=2 nerve*10000"), collector);
    for (auto _ : state) {
        const QuantalReport report = analyse_quanta(collector);
        benchmark::DoNotOptimize(report.m_direct.value);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

// The sweeps of the simulator's batch: the quantal analysis's usual bath.
constexpr const char* batch_bath = "ca=0.5 mg=2";
constexpr long batch_sweeps = 1000;

JunctionModel batch_model(Conditions& conditions) {
    JunctionModel model;
    endplate::model::init_model(model);
    for (const Command& c : parse_protocol(batch_bath).commands) {
        apply_setting(model, c);
        apply_to_conditions(conditions, c);
    }
    return model;
}

void BM_Quantal_batch(benchmark::State& state) {
    Conditions conditions = start_up_conditions();
    JunctionModel model = batch_model(conditions);
    for (auto _ : state) {
        QuantalCollector collector;
        collector.sweeps.reserve(batch_sweeps);
        for (long i = 1; i <= batch_sweeps; ++i) run_nerve_sweep(model, conditions, i, collector);
        const QuantalReport report = analyse_quanta(collector);
        benchmark::DoNotOptimize(report.m_direct.value);
    }
    state.SetItemsProcessed(state.iterations() * batch_sweeps);
}

void BM_Quantal_batch_model(benchmark::State& state) {
    Conditions conditions = start_up_conditions();
    JunctionModel model = batch_model(conditions);
    for (auto _ : state) {
        for (long i = 0; i < batch_sweeps; ++i) {
            endplate::model::start_nerve_sweep(model);
            while (model.sweep.running) endplate::model::advance_sweep(model);
        }
        benchmark::DoNotOptimize(model.trace.data());
    }
    state.SetItemsProcessed(state.iterations() * batch_sweeps);
}

BENCHMARK(BM_Sweep_bare);
BENCHMARK(BM_Sweep_summary);
BENCHMARK(BM_Sweep_json);
BENCHMARK(BM_Sweep_json_printf);
BENCHMARK(BM_Quantal_collect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantal_analysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantal_batch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantal_batch_model)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
