// The cost of one sweep step beside the cost of the bare exp and log calls
// that the step makes, on the arguments of the default nerve sweep. The
// step's own arithmetic is what the difference shows.
//
// Three floors, each for a step and for the whole sweep (which adds the one
// binomial draw at the stimulus: a tangent, eight logarithms, an exponential).
// - floor: the calls of the straightforward step: the exponentials of the
//   gating rates, those of the evoked conductance from step 81 and of the
//   miniature after its onset, and two logarithms.
// - tight: the exponentials of the step's formulas alone, those of the
//   conductances included. The model keeps the logarithms of the bath sodium
//   and potassium (and the channel-drug divisors) for as long as those values
//   do not change, so they are left out. The goal is a step at most 1.2 times
//   this floor.
// - calls: the calls the model does make, as it takes the rise and decay
//   factors of the conductances from its conductance table, filled once for
//   the sweep's decay time constant: at every step the exponentials of the
//   gating rates (five, four where the potential lies within 0.1 mV of
//   -50 mV, at the removable singularity of alpha_m and alpha_n), and for the
//   first sweep after a change of the decay time constant also the 799 of the
//   table's decay column. What lies between a step and this floor is the
//   step's own work.
//
// The step's own instructions (the arithmetic of the gates and currents, the
// values kept across the calls, the checks of the cache and the table) are
// about as many as those of its five exponentials, and every exponential of a
// step waits for the potential that the previous step ends with.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/junction_model.h"

namespace {

using endplate::model::ConductanceTable;
using endplate::model::JunctionModel;
using endplate::model::ModelConstants;
using C = ModelConstants;

// Stretches of the default nerve sweep (45 quanta, miniature after step 500)
// in which the step calls the same functions at every step.
struct Window {
    const char* name;
    int first;
    int last;
};

constexpr int miniature_step = 500;
constexpr Window rest{"rest", 1, C::stimulus_step};
constexpr Window endplate_potential{"epp", C::stimulus_step + 2, miniature_step};
constexpr Window late{"late", miniature_step + 1, C::sweep_steps - 1};

// A model at start-up, and the default nerve sweep run once on it, with the
// potential each step starts from.
struct DefaultSweep {
    JunctionModel start;
    JunctionModel after;
    std::vector<double> potentials;
    DefaultSweep() {
        endplate::model::init_model(start);
        after = start;
        endplate::model::start_nerve_sweep(after);
        while (after.sweep.running) {
            potentials.push_back(after.sweep.potential);
            endplate::model::advance_sweep(after);
        }
    }
};

const DefaultSweep& default_sweep() {
    static const DefaultSweep sweep;
    return sweep;
}

// The arguments of the exp and log calls of one step of the default sweep:
// the exponentials of the gating rates, which the model makes, then those of
// the conductances, which only the straightforward step makes.
struct StepArguments {
    std::array<double, 9> exps{};
    int gating_exps = 0;
    int exp_count = 0;
    std::array<double, 2> logs{};
};

std::vector<StepArguments> step_arguments() {
    const DefaultSweep& d = default_sweep();
    std::vector<StepArguments> steps(C::sweep_steps);
    for (int k = 0; k < C::sweep_steps; ++k) {
        const double v = d.potentials.at(static_cast<std::size_t>(k));
        StepArguments& a = steps[k];
        const double u = -0.05 - v;
        // alpha_m and alpha_n need no exponential at their singularity.
        if (std::fabs(u) > 1e-4) a.exps[a.exp_count++] = 100.0 * u;
        for (double x : {(-0.03 - v) * 100.0, (v + 0.06) * -55.55555555555556, (v + 0.06) * -50.0,
                         (-0.06 - v) * 12.5}) {
            a.exps[a.exp_count++] = x;
        }
        a.gating_exps = a.exp_count;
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

// The exponentials of the table's decay column, as a refill computes them.
std::vector<double> decay_arguments() {
    const ConductanceTable& table = default_sweep().after.conductance_table;
    std::vector<double> arguments;
    for (double t : table.time) arguments.push_back(-t / table.decay_tau);
    return arguments;
}

// The calls that a window's steps make, the same at each of its steps.
struct WindowCalls {
    int floor_exps;  // the straightforward step's, and the tight floor's
    int call_exps;   // the model's
};

WindowCalls window_calls(const Window& w) {
    const std::vector<StepArguments> steps = step_arguments();
    const StepArguments& a = steps[w.first];
    for (int k = w.first; k <= w.last; ++k) {
        if (steps[k].exp_count != a.exp_count || steps[k].gating_exps != a.gating_exps) {
            return {-1, -1};
        }
    }
    return {a.exp_count, a.gating_exps};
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

// Which calls a floor makes.
enum class Floor {
    straightforward,  // every exponential of the step's formulas, two logs
    formulas,         // every exponential of the step's formulas
    calls,            // the exponentials the model calls
};

int exps_of(const StepArguments& a, Floor f) { return f == Floor::calls ? a.gating_exps : a.exp_count; }

// A window's steps with the calls of floor `f`.
template <Floor f>
void bm_floor(benchmark::State& state, Window w) {
    const std::vector<StepArguments> steps = step_arguments();
    if (window_calls(w).floor_exps < 0) state.SkipWithError("the window's steps differ");
    int k = w.first;
    for (auto _ : state) {
        const StepArguments& a = steps[k];
        const int exps = exps_of(a, f);
        for (int i = 0; i < exps; ++i) benchmark::DoNotOptimize(std::exp(a.exps[i]));
        if constexpr (f == Floor::straightforward) {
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

// The sweep's calls: those of the one binomial draw at the stimulus (one
// tangent, eight logarithms, one exponential), then every step's: those of
// floor `f`, with `refill` the decay column of the conductance table as well.
template <Floor f, bool refill = false>
void bm_floor_sweep(benchmark::State& state) {
    const std::vector<StepArguments> steps = step_arguments();
    const std::vector<double> decays = decay_arguments();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::tan(3.141592654 * 41 * 3.051850947599719e-05));
        for (double x : {51.0, 56.5, 6.0, 11.5, 46.0, 51.5, 1.0 / 9.0, 8.0 / 9.0}) {
            benchmark::DoNotOptimize(std::log(x));
        }
        benchmark::DoNotOptimize(std::exp(-1.2));
        if constexpr (refill) {
            for (double x : decays) benchmark::DoNotOptimize(std::exp(x));
        }
        for (const StepArguments& a : steps) {
            const int exps = exps_of(a, f);
            for (int i = 0; i < exps; ++i) benchmark::DoNotOptimize(std::exp(a.exps[i]));
            if constexpr (f == Floor::straightforward) {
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
        std::printf("\n%-40s %9s %9s %7s %9s %7s %9s %7s\n", "model step vs bare exp/log calls", "model ns",
                    "floor ns", "ratio", "tight ns", "ratio", "calls ns", "ratio");
        std::printf("(floor: the calls of the straightforward step, logs included; tight: the\n"
                    " exponentials of its formulas alone, the goal's floor; calls: those the model\n"
                    " makes, which takes the conductance factors from its table)\n");
        auto row = [&](const std::string& label, const std::string& model, const std::string& floor,
                       const std::string& tight, const std::string& calls, double per) {
            const auto m = medians_.find(model);
            const auto f = medians_.find(floor);
            const auto t = medians_.find(tight);
            const auto c = medians_.find(calls);
            if (m == medians_.end() || f == medians_.end() || t == medians_.end() || c == medians_.end()) return;
            std::printf("%-40s %9.2f %9.2f %7.3f %9.2f %7.3f %9.2f %7.3f\n", label.c_str(), m->second / per,
                        f->second / per, m->second / f->second, t->second / per, m->second / t->second,
                        c->second / per, m->second / c->second);
        };
        for (const Window& w : {rest, endplate_potential, late}) {
            const WindowCalls calls = window_calls(w);
            const std::string name = w.name;
            row("one step, " + name + " (" + std::to_string(calls.floor_exps) + " exp 2 log | " +
                    std::to_string(calls.call_exps) + " exp)",
                "step/" + name, "floor/" + name, "tight/" + name, "calls/" + name, 1.0);
        }
        row("whole sweep, per step", "sweep", "floor/sweep", "tight/sweep", "calls/sweep", C::sweep_steps);
        row("whole sweep, new decay, per step", "sweep/new decay", "floor/sweep", "tight/sweep",
            "calls/sweep/new decay", C::sweep_steps);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, bool> has_median_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Window& w : {rest, endplate_potential, late}) {
        const std::string name = w.name;
        benchmark::RegisterBenchmark(("step/" + name).c_str(), bm_step, w)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("floor/" + name).c_str(), bm_floor<Floor::straightforward>, w)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("tight/" + name).c_str(), bm_floor<Floor::formulas>, w)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("calls/" + name).c_str(), bm_floor<Floor::calls>, w)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::RegisterBenchmark("sweep", bm_sweep, false)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("sweep/new decay", bm_sweep, true)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("floor/sweep", bm_floor_sweep<Floor::straightforward>)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("tight/sweep", bm_floor_sweep<Floor::formulas>)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("calls/sweep", bm_floor_sweep<Floor::calls>)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("calls/sweep/new decay", bm_floor_sweep<Floor::calls, true>)
        ->Unit(benchmark::kNanosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
