// The cost of one sweep step beside the cost of the bare exp and log calls
// that the straightforward evaluation of a step makes, on the arguments of
// the default nerve sweep. The step's own arithmetic is what the difference
// shows.
//
// Two floors. The first is the calls of the straightforward step, two
// logarithms included, although the model keeps the logarithms of the bath
// sodium and potassium (and the channel-drug divisors) for as long as those
// values do not change, so in these runs it makes none. The tight floor is
// the exponentials of the step's formulas alone: five of the gating rates at
// every step, two of the evoked conductance from step 82 and two of the
// miniature after its onset (the model takes the last four from its
// conductance table, filled once for the sweep's decay time constant). The
// goal is a step at most 1.2 times its tight floor.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/junction_model.h"

namespace {

using endplate::model::JunctionModel;
using endplate::model::ModelConstants;
using C = ModelConstants;

// Stretches of the default nerve sweep (45 quanta, miniature after step 500)
// that call the same functions at every step.
struct Window {
    const char* name;
    int first;
    int last;
    int exps;
};

constexpr int miniature_step = 500;
constexpr Window rest{"rest", 1, C::stimulus_step, 5};
constexpr Window endplate_potential{"epp", C::stimulus_step + 2, miniature_step, 7};
constexpr Window late{"late", miniature_step + 1, C::sweep_steps - 1, 9};

// A model at start-up, and the default nerve sweep run once on it.
struct DefaultSweep {
    JunctionModel start;
    JunctionModel after;
    DefaultSweep() {
        endplate::model::init_model(start);
        after = start;
        endplate::model::start_nerve_sweep(after);
        while (after.sweep.running) endplate::model::advance_sweep(after);
    }
};

const DefaultSweep& default_sweep() {
    static const DefaultSweep sweep;
    return sweep;
}

// The arguments of the exp and log calls of every step of the default sweep.
struct StepArguments {
    std::array<double, 9> exps{};
    int exp_count = 0;
    std::array<double, 2> logs{};
};

std::vector<StepArguments> step_arguments() {
    const DefaultSweep& d = default_sweep();
    std::vector<StepArguments> steps(C::sweep_steps);
    for (int k = 0; k < C::sweep_steps; ++k) {
        const double v = k == 0 ? d.start.sweep.potential : d.after.trace[k - 1] / 1000.0;
        StepArguments& a = steps[k];
        a.exps = {100.0 * (-0.05 - v), (v + 0.06) * -55.55555555555556, (v + 0.06) * -50.0,
                  (-0.03 - v) * 100.0, (-0.06 - v) * 12.5};
        a.exp_count = 5;
        if (k > C::stimulus_step) {
            const double t = (k - C::stimulus_step - 1) * C::time_step;
            a.exps[a.exp_count++] = -t / C::evoked_rise_tau;
            a.exps[a.exp_count++] = -t / d.after.sweep.decay_tau;
        }
        if (k > miniature_step) {
            const double t = (k - miniature_step - 1) * C::time_step;
            a.exps[a.exp_count++] = -t / C::miniature_rise_tau;
            a.exps[a.exp_count++] = -t / d.after.sweep.decay_tau;
        }
        a.logs = {d.start.bath.sodium / C::sodium_inside,
                  d.start.bath.potassium / C::potassium_inside};
    }
    return steps;
}

// One advance_sweep per iteration, cycling through the window; the sweep
// state (not the trace, which is only written) is put back at its start.
void bm_step(benchmark::State& state, Window w) {
    JunctionModel model = default_sweep().start;
    endplate::model::start_nerve_sweep(model);
    while (model.sweep.first_step || model.sweep.step < w.first) {
        endplate::model::advance_sweep(model);
    }
    const auto snapshot = model.sweep;
    for (auto _ : state) {
        benchmark::DoNotOptimize(endplate::model::advance_sweep(model));
        if (model.sweep.step > w.last) model.sweep = snapshot;
    }
    if (snapshot.miniature_step != miniature_step) state.SkipWithError("unexpected miniature");
}

// The calls of the straightforward step, or with `logs` false (the tight
// floor) its exponentials alone.
template <bool logs>
void bm_floor(benchmark::State& state, Window w) {
    const std::vector<StepArguments> steps = step_arguments();
    int k = w.first;
    for (auto _ : state) {
        const StepArguments& a = steps[k];
        for (int i = 0; i < w.exps; ++i) benchmark::DoNotOptimize(std::exp(a.exps[i]));
        if constexpr (logs) {
            benchmark::DoNotOptimize(std::log(a.logs[0]));
            benchmark::DoNotOptimize(std::log(a.logs[1]));
        }
        if (++k > w.last) k = w.first;
    }
}

// The whole default nerve sweep: the stimulus and 799 steps; with
// `refill`, as the first sweep after a change of neostigmine or lincomycin,
// which fills the decay column of the conductance table again.
void bm_sweep(benchmark::State& state, bool refill) {
    const JunctionModel& start = default_sweep().start;
    JunctionModel model = start;
    for (auto _ : state) {
        model.sweep = start.sweep;
        model.random = start.random;
        if (refill) model.conductance_table.decay_filled = false;
        endplate::model::start_nerve_sweep(model);
        while (model.sweep.running) endplate::model::advance_sweep(model);
        benchmark::DoNotOptimize(model.trace.data());
    }
    state.counters["per_step"] = benchmark::Counter(
        C::sweep_steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The sweep's calls: every step's (the logarithms only with `logs`), and
// those of the one binomial draw at the stimulus (one tangent, eight
// logarithms, one exponential).
template <bool logs>
void bm_floor_sweep(benchmark::State& state) {
    const std::vector<StepArguments> steps = step_arguments();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::tan(3.141592654 * 41 * 3.051850947599719e-05));
        for (double x : {51.0, 56.5, 6.0, 11.5, 46.0, 51.5, 1.0 / 9.0, 8.0 / 9.0}) {
            benchmark::DoNotOptimize(std::log(x));
        }
        benchmark::DoNotOptimize(std::exp(-1.2));
        for (const StepArguments& a : steps) {
            for (int i = 0; i < a.exp_count; ++i) benchmark::DoNotOptimize(std::exp(a.exps[i]));
            if constexpr (logs) {
                benchmark::DoNotOptimize(std::log(a.logs[0]));
                benchmark::DoNotOptimize(std::log(a.logs[1]));
            }
        }
    }
}

// Keeps the median CPU time (or that of the single run) of every benchmark
// for the table of ratios printed at the end; unlike the wall time, it does
// not grow with the time slices a shared machine gives to other processes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedCPUTime();
            } else if (!has_median_.count(name)) {
                medians_[name] = run.GetAdjustedCPUTime();
            }
            if (run.run_type == Run::RT_Aggregate) has_median_[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const {
        std::printf("\n%-36s %9s %9s %7s %9s %7s\n", "model step vs bare exp/log calls", "model ns",
                    "floor ns", "ratio", "tight ns", "ratio");
        std::printf("(floor: the calls of the straightforward step, two logs included, which the\n"
                    " model skips while the bath is unchanged; tight: its exponentials alone)\n");
        auto row = [&](const char* label, const std::string& model, const std::string& floor,
                       const std::string& tight, double per) {
            const auto m = medians_.find(model);
            const auto f = medians_.find(floor);
            const auto t = medians_.find(tight);
            if (m == medians_.end() || f == medians_.end() || t == medians_.end()) return;
            std::printf("%-36s %9.2f %9.2f %7.3f %9.2f %7.3f\n", label, m->second / per, f->second / per,
                        m->second / f->second, t->second / per, m->second / t->second);
        };
        row("one step at rest (5 exp; 2 log)", "step/rest", "floor/rest", "tight/rest", 1.0);
        row("one step in the epp (7 exp; 2 log)", "step/epp", "floor/epp", "tight/epp", 1.0);
        row("one step late (9 exp; 2 log)", "step/late", "floor/late", "tight/late", 1.0);
        row("whole sweep, per step", "sweep", "floor/sweep", "tight/sweep", C::sweep_steps);
        row("whole sweep, new decay, per step", "sweep/new decay", "floor/sweep", "tight/sweep",
            C::sweep_steps);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, bool> has_median_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Window& w : {rest, endplate_potential, late}) {
        benchmark::RegisterBenchmark((std::string("step/") + w.name).c_str(), bm_step, w)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((std::string("floor/") + w.name).c_str(), bm_floor<true>, w)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark((std::string("tight/") + w.name).c_str(), bm_floor<false>, w)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::RegisterBenchmark("sweep", bm_sweep, false)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("sweep/new decay", bm_sweep, true)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("floor/sweep", bm_floor_sweep<true>)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("tight/sweep", bm_floor_sweep<false>)->Unit(benchmark::kNanosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
