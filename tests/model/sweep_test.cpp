#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "model/junction_model.h"
#include "tests/model/model_test_support.h"

namespace endplate::model {
namespace {

using testing::run_to_end;
using testing::run_until_step;
using testing::started_model;
using testing::stream_drawing;
using C = ModelConstants;

constexpr double rest_mv = -85.9296945228859;

struct Peak {
    double mv = -1e300;
    int step = -1;
};

Peak peak_of(const SweepTrace& trace, int from = 0, int to = C::sweep_steps) {
    Peak p;
    for (int k = from; k < to; ++k) {
        if (trace[k] > p.mv) p = {trace[k], k};
    }
    return p;
}

std::uint64_t fnv1a(const SweepTrace& trace) {
    std::uint64_t h = 1469598103934665603ull;
    for (double v : trace) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

TEST(SweepLifecycle, RunsExactly799StepsAndStops) {
    JunctionModel model = started_model();
    start_direct_sweep(model);
    EXPECT_TRUE(model.sweep.first_step);
    int calls = 0;
    while (model.sweep.running) {
        const int step = model.sweep.first_step ? 0 : model.sweep.step;
        const double mv = advance_sweep(model);
        ASSERT_EQ(mv, model.trace[step]);
        ASSERT_EQ(mv, model.sweep.potential * 1000.0);
        ASSERT_FALSE(model.sweep.first_step);
        ++calls;
    }
    EXPECT_EQ(calls, 799);
    EXPECT_EQ(model.sweep.step, 799);
    for (double v : model.trace) ASSERT_NE(v, 0.0);

    // Without a running sweep a call changes nothing.
    const JunctionModel before = model;
    EXPECT_EQ(advance_sweep(model), model.sweep.potential * 1000.0);
    EXPECT_EQ(model.sweep.step, 799);
    EXPECT_EQ(model.random.state, before.random.state);
    EXPECT_EQ(model.trace, before.trace);
}

// Computed once by the straightforward evaluation of the step and kept: any
// change of the order of operations, a fused multiply-add or a changed
// constant shows here.
TEST(SweepLifecycle, FullSweepsAreBitExact) {
    struct Case {
        const char* name;
        std::function<void(JunctionModel&)> start;
        std::uint64_t checksum;
        double last_mv;
    };
    const Case cases[] = {
        {"first nerve sweep", [](JunctionModel& m) { start_nerve_sweep(m); },
         0xa03069b378cbfb41ull, -0x1.57a50c8b8bc9p+6},
        {"first direct sweep", [](JunctionModel& m) { start_direct_sweep(m); },
         0x54c20c7f3721d4e2ull, -0x1.57617bbc2a7aep+6},
        {"nerve sweep with five drugs",
         [](JunctionModel& m) {
             m.drugs = {3e-7, 0.0, 2e-7, 4e-7, 5e-7, 2e-5};
             start_nerve_sweep(m);
         },
         0x8f5171a95e4bdf12ull, -0x1.56decc2ea37a5p+6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        c.start(model);
        run_to_end(model);
        EXPECT_EQ(model.trace[798], c.last_mv);
        EXPECT_EQ(fnv1a(model.trace), c.checksum);
    }
}

// Bath sodium and potassium and the channel drugs are read at every step: a
// change between two steps acts at the next one, also when it lasts a single
// step, and a value set back acts like the original. The checksums were
// computed by the straightforward evaluation of every step.
TEST(SweepLifecycle, ChangesBetweenStepsActAtTheNextStepBitExactly) {
    struct Change {
        int before_step;
        std::function<void(JunctionModel&)> apply;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        {"bath potassium for one step, then sodium",
         {{40, [](JunctionModel& m) { m.bath.potassium = 20.0; }},
          {41, [](JunctionModel& m) { m.bath.potassium = 5.0; }},
          {400, [](JunctionModel& m) { m.bath.sodium = 60.0; }},
          {600, [](JunctionModel& m) { reset_bath(m); }}},
         0x7274ccfc01b3fbf3ull},
        {"channel drugs on and off",
         {{90, [](JunctionModel& m) { m.drugs.mu_conotoxin = 1e-6; }},
          {95, [](JunctionModel& m) { m.drugs.tetrodotoxin = 5e-8; }},
          {150, [](JunctionModel& m) { reset_drugs(m); }},
          {300, [](JunctionModel& m) { m.drugs.diaminopyridine = 1e-6; }},
          {301, [](JunctionModel& m) { m.drugs.diaminopyridine = 0.0; }},
          {520, [](JunctionModel& m) { m.drugs.diaminopyridine = 2e-6; }}},
         0xeac05ca7fde2d133ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        start_nerve_sweep(model);
        for (const Change& change : c.changes) {
            run_until_step(model, change.before_step);
            change.apply(model);
        }
        run_to_end(model);
        EXPECT_EQ(fnv1a(model.trace), c.checksum);
    }
}

TEST(SweepLifecycle, RestingFibreStaysAtRestUntilTheStimulus) {
    JunctionModel model = started_model();
    start_nerve_sweep(model);
    run_to_end(model);
    for (int k = 0; k <= C::stimulus_step; ++k) {
        ASSERT_NEAR(model.trace[k], rest_mv, 0.01) << "step " << k;
    }
}

TEST(SweepLifecycle, DefaultNerveStimulusFiresAnActionPotential) {
    JunctionModel model = started_model();
    start_nerve_sweep(model);
    run_to_end(model);
    const Peak peak = peak_of(model.trace);
    EXPECT_NEAR(peak.mv, 46.0, 1.0);
    EXPECT_NEAR(peak.step, 115, 2);
    const int mini = model.sweep.miniature_step;
    EXPECT_NEAR(model.trace[mini], -85.9, 0.1);
    // The miniature after the action potential: about 2.8 mV, 25 steps on.
    const Peak mini_peak = peak_of(model.trace, mini, C::sweep_steps);
    EXPECT_NEAR(mini_peak.mv - model.trace[mini], 2.8, 0.1);
    EXPECT_NEAR(mini_peak.step - mini, 25, 2);
}

TEST(SweepLifecycle, MiniatureAtRestIsAbout3Millivolts) {
    JunctionModel model = started_model();
    model.stimulus.amplitude = 0.0;
    start_direct_sweep(model);
    run_to_end(model);
    const int mini = model.sweep.miniature_step;
    for (int k = 0; k <= mini; ++k) ASSERT_NEAR(model.trace[k], rest_mv, 0.01) << k;
    const Peak peak = peak_of(model.trace, mini, C::sweep_steps);
    EXPECT_NEAR(peak.mv - model.trace[mini], 3.0, 0.1);
    EXPECT_NEAR(peak.step - mini, 25, 2);
}

// The draw after the discarded one places the miniature.
TEST(SweepInitialisation, MiniatureOnsetCoversSteps439To758And759ForDrawZero) {
    int per_step[800] = {};
    for (int draw = 0; draw < 32768; ++draw) {
        JunctionModel model = started_model();
        model.random = stream_drawing(draw, 1);
        start_direct_sweep(model);
        advance_sweep(model);
        const int step = model.sweep.miniature_step;
        ASSERT_GE(step, 439) << "draw " << draw;
        ASSERT_LE(step, draw == 0 ? 759 : 758) << "draw " << draw;
        ++per_step[step];
    }
    EXPECT_EQ(per_step[759], 1);
    for (int step = 439; step <= 758; ++step) {
        ASSERT_TRUE(per_step[step] == 102 || per_step[step] == 103) << "step " << step;
    }
}

TEST(SweepInitialisation, DefaultPulseFlowsFromStep81To129) {
    JunctionModel model = started_model();
    start_direct_sweep(model);
    run_to_end(model);
    EXPECT_EQ(model.sweep.pulse_end_step, 129);
    // Rising while the current flows, falling at once after it.
    EXPECT_NEAR(model.trace[80], rest_mv, 0.01);
    EXPECT_GT(model.trace[81], model.trace[80] + 0.1);
    EXPECT_GT(model.trace[129], model.trace[128]);
    EXPECT_LT(model.trace[130], model.trace[129]);
    EXPECT_EQ(peak_of(model.trace, 0, 300).step, 129);
    EXPECT_NEAR(model.trace[129], -78.0, 0.5);
}

TEST(SweepInitialisation, PulseDurationIsReadAtTheFirstStep) {
    struct Case {
        const char* name;
        double duration;
        int pulse_end;
        bool lasts_to_the_end;
    };
    const Case cases[] = {
        {"2 ms", 0.002, 179, false},
        {"no pulse", 0.0, 80, false},
        {"negative", -0.0001, 75, false},
        {"0.6537 s, the quotient just short of 32685", 0.6537, 32764, true},
        {"beyond 16 bits", 0.7, 32767, true},
        {"infinite", HUGE_VAL, 32767, true},
        {"not a number", std::nan(""), 32767, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        model.stimulus.duration = c.duration;
        start_direct_sweep(model);
        advance_sweep(model);
        model.stimulus.duration = 0.001;
        run_to_end(model);
        EXPECT_EQ(model.sweep.pulse_end_step, c.pulse_end);
        EXPECT_EQ(model.trace[798] > rest_mv + 5.0, c.lasts_to_the_end);
        EXPECT_EQ(model.trace[100] > rest_mv + 5.0, c.pulse_end > 100);
    }
}

TEST(DrugsAndStimuli, ShapeThePeakOfTheSweep) {
    struct Case {
        const char* name;
        std::function<void(JunctionModel&)> setup;
        bool nerve;
        double quanta;
        double peak_mv;
        double tolerance_mv;
    };
    const Case cases[] = {
        {"default direct pulse", [](JunctionModel&) {}, false, 0.0, -78.0, 0.5},
        {"direct -6 nA stays below threshold",
         [](JunctionModel& m) { m.stimulus.amplitude = -6e-9; }, false, 0.0, -60.1, 1.0},
        {"direct -7 nA fires",
         [](JunctionModel& m) { m.stimulus.amplitude = -7e-9; }, false, 0.0, 49.0, 1.0},
        {"tubocurarine 2 uM", [](JunctionModel& m) { m.drugs.tubocurarine = 2e-6; }, true, 45.0,
         -79.0, 0.5},
        {"tubocurarine 0.5 uM still fires",
         [](JunctionModel& m) { m.drugs.tubocurarine = 0.5e-6; }, true, 45.0, 48.4, 1.0},
        {"mu-conotoxin 1 uM", [](JunctionModel& m) { m.drugs.mu_conotoxin = 1e-6; }, true, 45.0,
         -11.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        c.setup(model);
        if (c.nerve) {
            start_nerve_sweep(model);
            EXPECT_EQ(model.sweep.quantal_content, c.quanta);
        } else {
            start_direct_sweep(model);
        }
        run_to_end(model);
        // Before the miniature, which comes at step 500 or later here.
        EXPECT_NEAR(peak_of(model.trace, 0, 430).mv, c.peak_mv, c.tolerance_mv);
    }
}

TEST(DrugsAndStimuli, TetrodotoxinLeavesOnlyTheMiniature) {
    JunctionModel model = started_model();
    model.drugs.tetrodotoxin = 1e-6;
    start_nerve_sweep(model);
    run_to_end(model);
    EXPECT_EQ(model.sweep.quantal_content, 0.0);
    const int mini = model.sweep.miniature_step;
    EXPECT_NEAR(peak_of(model.trace, 0, mini + 1).mv, rest_mv, 0.01);
    EXPECT_GT(peak_of(model.trace, mini, C::sweep_steps).mv, rest_mv + 2.0);
}

TEST(DrugsAndStimuli, EndplateDrugsSetTheSweepsConductanceAndDecay) {
    struct Case {
        const char* name;
        DrugConcentrations drugs;
        double quantal_conductance;
        double decay_tau;
    };
    // Neostigmine at its constant occupies half the esterase.
    const Case cases[] = {
        {"no drugs", {}, 1.5e-08, 1e-3},
        {"neostigmine, half occupancy", {.neostigmine = 2e-7}, 2.25e-08, 3e-3},
        {"neostigmine, saturating", {.neostigmine = 1.0}, 3e-08, 5e-3},
        {"lincomycin 50 uM", {.lincomycin = 5e-5}, 1.5e-08, 0.5e-3},
        {"tubocurarine at its constant", {.tubocurarine = 5e-7}, 0.75e-08, 1e-3},
        {"neostigmine raises the tubocurarine constant",
         {.tubocurarine = 1.5e-6, .neostigmine = 2e-7}, 2.25e-08 / 2.0, 3e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        model.drugs = c.drugs;
        start_nerve_sweep(model);
        advance_sweep(model);
        EXPECT_NEAR(model.sweep.quantal_conductance, c.quantal_conductance,
                    1e-6 * c.quantal_conductance);
        EXPECT_NEAR(model.sweep.decay_tau, c.decay_tau, 1e-6 * c.decay_tau);
    }
}

TEST(SweepInitialisation, RateConstantsAreContinuousAtMinus50Millivolts) {
    // Steady-state gating computed on either side of the |u| <= 1e-4 branch.
    auto gates_at = [](double potential) {
        JunctionModel model = started_model();
        model.sweep.potential = potential;
        model.stimulus.amplitude = 0.0;
        start_direct_sweep(model);
        advance_sweep(model);
        return model.sweep;
    };
    const SweepState outside_below = gates_at(-0.05 - 1.0001e-4);
    const SweepState outside_above = gates_at(-0.05 + 1.0001e-4);
    for (double potential : {-0.05, -0.05 + 0.9e-4, -0.05 - 0.9e-4}) {
        SCOPED_TRACE(potential);
        const SweepState s = gates_at(potential);
        for (const auto& [gate, below, above] :
             {std::tuple{s.m, outside_below.m, outside_above.m},
              std::tuple{s.n, outside_below.n, outside_above.n}}) {
            ASSERT_TRUE(std::isfinite(gate));
            EXPECT_GT(gate, std::min(below, above) * 0.999);
            EXPECT_LT(gate, std::max(below, above) * 1.001);
        }
    }
}

TEST(Persistence, PotentialContentAndTraceCarryOverToTheNextSweep) {
    JunctionModel model = started_model();
    start_nerve_sweep(model);
    run_to_end(model);
    const SweepTrace first = model.trace;
    const double end_potential = model.sweep.potential;

    // A new sweep starts where the last one ended, with new gating.
    start_direct_sweep(model);
    EXPECT_EQ(model.sweep.potential, end_potential);
    advance_sweep(model);
    EXPECT_NEAR(model.trace[0], end_potential * 1000.0, 0.01);
    EXPECT_NE(model.trace[0], first[0]);
    EXPECT_EQ(model.trace[1], first[1]);

    // Restarted during a sweep: from step 0 again, later entries keep the
    // abandoned sweep's values.
    run_until_step(model, 300);
    const SweepTrace abandoned = model.trace;
    start_nerve_sweep(model);
    EXPECT_TRUE(model.sweep.first_step);
    advance_sweep(model);
    EXPECT_EQ(model.sweep.step, 1);
    EXPECT_TRUE(model.sweep.running);
    for (int k = 1; k < 300; ++k) ASSERT_EQ(model.trace[k], abandoned[k]);
    for (int k = 300; k < C::sweep_steps; ++k) ASSERT_EQ(model.trace[k], first[k]);
}

TEST(Persistence, SweepParametersAreFixedAtTheFirstStepChannelDrugsActAtOnce) {
    JunctionModel model = started_model();
    model.drugs = {.tubocurarine = 1e-6, .mu_conotoxin = 1e-6, .neostigmine = 1e-6,
                   .lincomycin = 1e-5};
    start_nerve_sweep(model);
    run_until_step(model, 85);
    JunctionModel untouched = model;
    const SweepState fixed = model.sweep;

    reset_drugs(model);
    model.stimulus.duration = 0.005;
    run_to_end(model);
    run_to_end(untouched);
    EXPECT_EQ(model.sweep.quantal_conductance, fixed.quantal_conductance);
    EXPECT_EQ(model.sweep.decay_tau, fixed.decay_tau);
    EXPECT_EQ(model.sweep.pulse_end_step, fixed.pulse_end_step);
    EXPECT_EQ(model.trace[84], untouched.trace[84]);
    // Mu-conotoxin is gone from the next step on: the sodium current is larger.
    EXPECT_GT(model.trace[85], untouched.trace[85]);
    EXPECT_GT(peak_of(model.trace).mv, 0.0);
    EXPECT_LT(peak_of(untouched.trace).mv, 0.0);

    // The next sweep reads the new values.
    start_nerve_sweep(model);
    advance_sweep(model);
    EXPECT_EQ(model.sweep.quantal_conductance, C::base_quantal_conductance);
    EXPECT_EQ(model.sweep.pulse_end_step, 329);
}

// The conductance table holds what the step would compute: a model whose
// table is emptied before every step (so that each step evaluates the
// formulas itself) gives the same bits over sweeps that reuse the table,
// change its decay time constant, and have their onset timers written from
// outside.
TEST(ConductanceTable, ChangesNoBitOfAnySweep) {
    struct Change {
        int sweep;
        int before_step;
        std::function<void(JunctionModel&)> apply;
    };
    const std::vector<std::function<void(JunctionModel&)>> sweeps = {
        start_nerve_sweep,
        start_nerve_sweep,
        [](JunctionModel& m) {
            m.drugs.lincomycin = 2e-5;
            start_nerve_sweep(m);
        },
        [](JunctionModel& m) {
            m.drugs.neostigmine = 1e-6;
            start_direct_sweep(m);
        },
        [](JunctionModel& m) {
            reset_drugs(m);
            start_nerve_sweep(m);
        },
        start_nerve_sweep,
    };
    const std::vector<Change> changes = {
        {4, 200, [](JunctionModel& m) { m.sweep.evoked_time += 1e-5; }},
        {4, 300, [](JunctionModel& m) { m.sweep.decay_tau = 2e-3; }},
        {5, 100, [](JunctionModel& m) { m.sweep.miniature_step = -5000; }},
    };
    JunctionModel tabled = started_model();
    JunctionModel direct = started_model();
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        SCOPED_TRACE("sweep " + std::to_string(i));
        sweeps[i](tabled);
        sweeps[i](direct);
        while (tabled.sweep.running) {
            const int step = tabled.sweep.first_step ? 0 : tabled.sweep.step;
            for (const Change& c : changes) {
                if (c.sweep == static_cast<int>(i) && c.before_step == step) {
                    c.apply(tabled);
                    c.apply(direct);
                }
            }
            if (!direct.sweep.first_step) direct.conductance_table = ConductanceTable{};
            const double a = advance_sweep(tabled);
            const double b = advance_sweep(direct);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "step " << step;
        }
        EXPECT_EQ(fnv1a(tabled.trace), fnv1a(direct.trace));
    }
}

// Sweeps that run away. Below about -118 mV the rate of sodium activation
// times the step exceeds 2, so the explicit step amplifies every rounding
// error of m until the potential leaves the range the model computes.
struct DivergingCase {
    const char* name;
    std::function<void(JunctionModel&)> start;
    int diverging_step;
    bool rests_at_bath_potassium;  // else at the start-up potential
};

const DivergingCase diverging_cases[] = {
    {"potassium 1.0 mM, nerve sweep",
     [](JunctionModel& m) {
         m.bath.potassium = 1.0;
         start_nerve_sweep(m);
     },
     60, true},
    {"potassium 1.0 mM, direct sweep",
     [](JunctionModel& m) {
         m.bath.potassium = 1.0;
         start_direct_sweep(m);
     },
     60, true},
    {"hyperpolarising pulse of 13 nA",
     [](JunctionModel& m) {
         m.stimulus.amplitude = 13e-9;
         start_direct_sweep(m);
     },
     115, true},
    {"potassium 1.5 mM and a hyperpolarising pulse of 5 nA",
     [](JunctionModel& m) {
         m.bath.potassium = 1.5;
         m.stimulus.amplitude = 5e-9;
         start_direct_sweep(m);
     },
     97, true},
    {"no sodium: E_Na is minus infinity",
     [](JunctionModel& m) {
         m.bath.sodium = 0.0;
         start_direct_sweep(m);
     },
     0, true},
    {"no potassium: no finite rest in this bath",
     [](JunctionModel& m) {
         m.bath.potassium = 0.0;
         start_nerve_sweep(m);
     },
     0, false},
    {"a potential that is not a number",
     [](JunctionModel& m) {
         m.sweep.potential = std::nan("");
         start_direct_sweep(m);
     },
     0, true},
};

TEST(Divergence, EndsTheSweepAtItsStepAndPutsTheFibreBackAtRest) {
    constexpr double untouched = 1234.5;
    for (const DivergingCase& c : diverging_cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        model.trace.fill(untouched);
        c.start(model);
        ASSERT_FALSE(model.sweep.diverged);
        std::vector<double> returned;
        double last = 0.0;
        while (model.sweep.running) {
            last = advance_sweep(model);
            if (model.sweep.running) {
                ASSERT_TRUE(std::fabs(last) <= C::potential_bound * 1000.0) << "step " << returned.size();
                returned.push_back(last);
            }
        }
        EXPECT_TRUE(std::isnan(last)) << "the diverging call gives no number";
        EXPECT_TRUE(model.sweep.diverged);
        EXPECT_EQ(model.sweep.step, c.diverging_step);
        ASSERT_EQ(returned.size(), static_cast<std::size_t>(c.diverging_step));
        for (int k = 0; k < c.diverging_step; ++k) ASSERT_EQ(model.trace[k], returned[k]) << k;
        for (int k = c.diverging_step; k < C::sweep_steps; ++k) ASSERT_EQ(model.trace[k], untouched) << k;

        // At rest in the present bath, the potential as start-up computes it.
        const double rest = c.rests_at_bath_potassium
                                ? model.derived.rt_over_f * std::log(model.bath.potassium / C::potassium_inside)
                                : started_model().sweep.potential;
        EXPECT_EQ(model.sweep.potential, rest);
        EXPECT_EQ(model.sweep.m, 0.0);
        EXPECT_EQ(model.sweep.h, 0.0);
        EXPECT_EQ(model.sweep.n, 0.0);

        // Later calls change nothing and give that potential.
        const JunctionModel after = model;
        EXPECT_EQ(advance_sweep(model), rest * 1000.0);
        EXPECT_EQ(model.sweep.step, after.sweep.step);
        EXPECT_TRUE(model.sweep.diverged);
        EXPECT_EQ(model.trace, after.trace);
    }
}

TEST(Divergence, TheNextSweepStartsSoundAndClearsTheFlag) {
    // In the default bath the fibre is put back exactly at its start-up
    // state: the next sweep is the one a fresh model with the same random
    // state computes, bit for bit.
    JunctionModel model = started_model();
    model.stimulus.amplitude = 13e-9;
    start_direct_sweep(model);
    run_to_end(model);
    ASSERT_TRUE(model.sweep.diverged);
    JunctionModel fresh = started_model();
    fresh.random = model.random;
    start_nerve_sweep(model);
    EXPECT_FALSE(model.sweep.diverged);
    start_nerve_sweep(fresh);
    run_to_end(model);
    run_to_end(fresh);
    EXPECT_FALSE(model.sweep.diverged);
    EXPECT_EQ(fnv1a(model.trace), fnv1a(fresh.trace));

    // Run away in 1 mM potassium, then the normal bath: the fibre is back at
    // rest before the stimulus and fires the normal action potential.
    model.bath.potassium = 1.0;
    start_direct_sweep(model);
    run_to_end(model);
    ASSERT_TRUE(model.sweep.diverged);
    reset_bath(model);
    start_direct_sweep(model);
    EXPECT_FALSE(model.sweep.diverged) << "cleared by a direct start too";
    model.stimulus.amplitude = -7e-9;
    run_to_end(model);
    EXPECT_FALSE(model.sweep.diverged);
    EXPECT_NEAR(model.trace[C::stimulus_step], rest_mv, 0.1);
    EXPECT_NEAR(peak_of(model.trace).mv, 49.0, 1.0);

    model.bath.potassium = 1.0;
    start_nerve_sweep(model);
    run_to_end(model);
    ASSERT_TRUE(model.sweep.diverged);
    reset_bath(model);
    start_nerve_sweep(model);
    run_to_end(model);
    EXPECT_FALSE(model.sweep.diverged);
    EXPECT_NEAR(model.trace[C::stimulus_step], rest_mv, 0.1);
    const Peak peak = peak_of(model.trace);
    EXPECT_NEAR(peak.mv, 46.0, 1.5);
    EXPECT_NEAR(peak.step, 115, 3);
    EXPECT_NEAR(model.trace[798], rest_mv, 0.5);
}

// After a runaway the next sweep starts at rest in the bath it runs in, no
// lower than the start-up potential: a bath from which a fresh start computes
// a sound sweep gives a sound sweep after any runaway, and that sweep is the
// one a fresh model started at that potential computes, bit for bit. At or
// above the default potassium that is the bath's own equilibrium, where the
// runaway put the fibre; below it (1.05 mM: a fresh nerve sweep is sound,
// one from that bath's -125 mV runs away), the start-up potential.
TEST(Divergence, TheSweepAfterARunawayIsSoundWhereverAFreshStartIsSound) {
    struct Runaway {
        const char* name;
        std::function<void(JunctionModel&)> set;
    };
    const Runaway runaways[] = {
        {"potassium 0.01 mM", [](JunctionModel& m) { m.bath.potassium = 0.01; }},
        {"potassium 1.0 mM", [](JunctionModel& m) { m.bath.potassium = 1.0; }},
        {"no potassium", [](JunctionModel& m) { m.bath.potassium = 0.0; }},
        {"potassium 20 mM and a hyperpolarising pulse of 100 nA",
         [](JunctionModel& m) {
             m.bath.potassium = 20.0;
             m.stimulus.amplitude = 100e-9;
         }},
    };
    struct Bath {
        const char* name;
        std::function<void(JunctionModel&)> set;
    };
    const Bath baths[] = {
        {"Normal bath", [](JunctionModel& m) { reset_bath(m); }},
        {"potassium 1.05 mM", [](JunctionModel& m) { m.bath.potassium = 1.05; }},
        {"potassium 2 mM", [](JunctionModel& m) { m.bath.potassium = 2.0; }},
        {"potassium 20 mM", [](JunctionModel& m) { m.bath.potassium = 20.0; }},
        {"potassium 300 mM", [](JunctionModel& m) { m.bath.potassium = 300.0; }},
    };
    for (const Runaway& r : runaways) {
        for (const Bath& b : baths) {
            SCOPED_TRACE(std::string(r.name) + ", then " + b.name);
            JunctionModel model = started_model();
            r.set(model);
            start_direct_sweep(model);
            run_to_end(model);
            ASSERT_TRUE(model.sweep.diverged);
            model.stimulus = started_model().stimulus;
            b.set(model);

            JunctionModel fresh = started_model();
            b.set(fresh);
            fresh.random = model.random;
            JunctionModel from_start_up = fresh;
            start_nerve_sweep(from_start_up);
            run_to_end(from_start_up);
            ASSERT_FALSE(from_start_up.sweep.diverged) << "a fresh start is sound in this bath";

            const double e_k = fresh.derived.rt_over_f * std::log(fresh.bath.potassium / C::potassium_inside);
            fresh.sweep.potential = std::max(e_k, fresh.sweep.potential);
            start_nerve_sweep(model);
            start_nerve_sweep(fresh);
            run_to_end(model);
            run_to_end(fresh);
            EXPECT_FALSE(model.sweep.diverged);
            EXPECT_EQ(model.sweep.step, C::sweep_steps);
            EXPECT_EQ(fnv1a(model.trace), fnv1a(fresh.trace));
        }
    }
}

}  // namespace
}  // namespace endplate::model
