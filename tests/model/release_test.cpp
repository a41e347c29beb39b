#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/junction_model.h"
#include "tests/model/model_test_support.h"

namespace endplate::model {
namespace {

using testing::started_model;
using testing::stream_drawing;

int draws_between(RandomStream before, const RandomStream& after) {
    for (int n = 0; n < 100000; ++n) {
        if (before.state == after.state) return n;
        next_draw(before);
    }
    return -1;
}

TEST(RandomStream, RepeatsTheSameSequenceFromStartUp) {
    RandomStream stream = started_model().random;
    EXPECT_EQ(next_draw(stream), 41);
    EXPECT_EQ(next_draw(stream), 18467);
    EXPECT_EQ(next_draw(stream), 6334);
    EXPECT_EQ(next_draw(stream), 26500);
}

TEST(RandomStream, NeighbouringSeedsGiveUnrelatedFirstDraws) {
    // The generator's first draw from the states s and s + 1 differs by about
    // 3 in 32768; seeding must not hand a class of 1, 2, 3 ... nearly the
    // same first sweep.
    RandomStream a;
    RandomStream b;
    seed_random_stream(a, 1);
    seed_random_stream(b, 2);
    EXPECT_GT(std::abs(next_draw(a) - next_draw(b)), 64);
}

TEST(RandomStream, DeviatesCoverTheirWholeRange) {
    struct Case {
        int draw;
        double uniform;
        double factor;  // with spread 160
    };
    const Case cases[] = {
        {0, 0.0, -159.0},
        {16384, 16384 * 3.051850947599719e-05, 1.0},
        {32767, 32767 * 3.051850947599719e-05, 160.990234375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("draw " + std::to_string(c.draw));
        RandomStream a = stream_drawing(c.draw, 0);
        RandomStream b = a;
        EXPECT_EQ(uniform_deviate(a), c.uniform);
        EXPECT_EQ(random_factor(b, ModelConstants::miniature_spread), c.factor);
    }
    RandomStream top = stream_drawing(32767, 0);
    EXPECT_NEAR(uniform_deviate(top), 1.0, 1e-15);
}

TEST(LogGamma, MatchesTheLibraryWithinTheSeriesAccuracy) {
    for (double x : {0.5, 1.0, 2.0, 3.5, 6.0, 26.0, 51.0, 101.0, 1e4}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(log_gamma(x), std::lgamma(x), 1e-9 * std::max(1.0, std::fabs(std::lgamma(x))));
    }
}

TEST(QuantalRelease, FirstStimulusAfterStartUpReleases45Quanta) {
    JunctionModel model = started_model();
    const RandomStream before = model.random;
    start_nerve_sweep(model);
    EXPECT_EQ(model.sweep.quantal_content, 45.0);
    EXPECT_EQ(draws_between(before, model.random), 2);  // draws 41 and 18467
    EXPECT_TRUE(model.sweep.running);
    EXPECT_TRUE(model.sweep.first_step);
    EXPECT_EQ(model.sweep.kind, StimulusKind::nerve);
}

// The sample mean and variance of many deviates, one regime per case; a wrong
// mirror, an off-by-one in the Poisson count or a wrong acceptance test moves
// them far outside the tolerances.
TEST(BinomialDeviate, EachRegimeHasTheBinomialMeanAndVariance) {
    struct Case {
        const char* name;
        double p;
        double trials;
        double whole_trials;  // trials that a count can reach
    };
    const Case cases[] = {
        {"direct", 0.3, 20.0, 20.0},
        {"direct, mirrored", 0.7, 20.0, 20.0},
        {"direct, fractional trials", 0.5, 10.5, 10.0},
        {"small mean", 0.015384615384615385, 50.0, 50.0},
        {"small mean, mirrored", 0.99, 50.0, 50.0},
        {"rejection", 0.3, 100.0, 100.0},
        {"rejection, mirrored (default bath)", 8.0 / 9.0, 50.0, 50.0},
    };
    constexpr int samples = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RandomStream stream;
        double sum = 0.0;
        double sum_sq = 0.0;
        for (int i = 0; i < samples; ++i) {
            const double x = binomial_deviate(stream, c.p, c.trials);
            const double count = c.p > 0.5 ? c.trials - x : x;
            ASSERT_EQ(count, std::trunc(count)) << x;
            ASSERT_GE(count, 0.0);
            ASSERT_LE(count, c.whole_trials);
            sum += x;
            sum_sq += x * x;
        }
        const double mean = sum / samples;
        const double variance = sum_sq / samples - mean * mean;
        const double p = c.p > 0.5 ? 1.0 - c.p : c.p;
        const double expected_mean =
            c.p > 0.5 ? c.trials - p * c.whole_trials : p * c.whole_trials;
        const double expected_variance = c.whole_trials * p * (1.0 - p);
        EXPECT_NEAR(mean, expected_mean, 5.0 * std::sqrt(expected_variance / samples));
        EXPECT_NEAR(variance, expected_variance, 0.06 * expected_variance);
    }
}

TEST(BinomialDeviate, DrawsAsManyDeviatesAsTheRegimeNeeds) {
    struct Case {
        const char* name;
        double p;
        double trials;
        int draws;
    };
    const Case cases[] = {
        {"no trials", 0.5, 0.0, 0},
        {"one draw per whole trial", 0.5, 7.9, 7},
        {"25 trials still direct", 0.9, 25.0, 25},
        // From state 1 the first deviate (41/32767) falls below e^-0.5 at once.
        {"small mean stops at the first deviate", 0.01, 50.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RandomStream stream;
        binomial_deviate(stream, c.p, c.trials);
        EXPECT_EQ(draws_between(RandomStream{}, stream), c.draws);
    }
}

TEST(BinomialDeviate, DegenerateInputsEndWithoutDrawing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [p, trials] : {std::pair{nan, 50.0}, std::pair{nan, 10.0},
                                    std::pair{0.5, inf}, std::pair{0.5, nan},
                                    std::pair{0.5, 1e300}}) {
        SCOPED_TRACE(std::to_string(p) + " " + std::to_string(trials));
        RandomStream stream;
        EXPECT_EQ(binomial_deviate(stream, p, trials), 0.0);
        EXPECT_EQ(stream.state, 1u);
    }
}

TEST(QuantalRelease, ConductionFailsExactlyAtItsThresholds) {
    struct Case {
        const char* name;
        double sodium;
        double potassium;
        double tetrodotoxin;
        double mu_conotoxin;
        bool conducts;
    };
    const Case cases[] = {
        {"sodium 20 mM", 20.0, 5.0, 0.0, 0.0, true},
        {"sodium 19.9 mM", 19.9, 5.0, 0.0, 0.0, false},
        {"potassium 30 mM", 120.0, 30.0, 0.0, 0.0, true},
        {"potassium 30.1 mM", 120.0, 30.1, 0.0, 0.0, false},
        {"tetrodotoxin 0.15 uM", 120.0, 5.0, 0.15e-6, 0.0, true},
        {"tetrodotoxin 0.16 uM", 120.0, 5.0, 0.16e-6, 0.0, false},
        {"mu-conotoxin spares the nerve", 120.0, 5.0, 0.0, 1e-3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunctionModel model = started_model();
        model.bath.sodium = c.sodium;
        model.bath.potassium = c.potassium;
        model.drugs.tetrodotoxin = c.tetrodotoxin;
        model.drugs.mu_conotoxin = c.mu_conotoxin;
        start_nerve_sweep(model);
        // A blocked impulse has no trials and so takes no draw.
        EXPECT_EQ(model.sweep.quantal_content, c.conducts ? 45.0 : 0.0);
        EXPECT_EQ(model.random.state == 1u, !c.conducts);
        EXPECT_TRUE(model.sweep.running);
    }
}

TEST(QuantalRelease, CalciumMagnesiumAndDiaminopyridineSetTheRelease) {
    {
        // Ca 0.5, Mg 2: mean 0.769, failures in a little under half.
        JunctionModel model = started_model();
        model.bath.calcium = 0.5;
        model.bath.magnesium = 2.0;
        int failures = 0;
        double total = 0.0;
        constexpr int stimuli = 4000;
        for (int i = 0; i < stimuli; ++i) {
            start_nerve_sweep(model);
            total += model.sweep.quantal_content;
            if (model.sweep.quantal_content == 0.0) ++failures;
        }
        EXPECT_NEAR(static_cast<double>(failures) / stimuli, std::exp(-50.0 * 0.015384615384615385), 0.03);
        EXPECT_NEAR(total / stimuli, 0.769, 0.05);
    }
    {
        // Doubling both ions leaves the draws and the count unchanged.
        JunctionModel a = started_model();
        JunctionModel b = started_model();
        b.bath.calcium = 4.0;
        b.bath.magnesium = 2.0;
        start_nerve_sweep(a);
        start_nerve_sweep(b);
        EXPECT_EQ(a.sweep.quantal_content, b.sweep.quantal_content);
        EXPECT_EQ(a.random.state, b.random.state);
    }
    {
        // 3,4-diaminopyridine 1 uM: p = 64/65 over 52.38... trials.
        JunctionModel model = started_model();
        model.drugs.diaminopyridine = 1e-6;
        start_nerve_sweep(model);
        const double trials = 50.0 * (1.0 + 1.0 / 21.0);
        const double released = trials - model.sweep.quantal_content;
        EXPECT_NEAR(released, std::round(released), 1e-12);
        EXPECT_NE(model.sweep.quantal_content, std::trunc(model.sweep.quantal_content));
        EXPECT_GT(model.sweep.quantal_content, 48.0);
        EXPECT_LE(model.sweep.quantal_content, trials + 1e-12);
    }
}

TEST(QuantalRelease, NoMagnesiumEndsWithFullReleaseOrNone) {
    struct Case {
        double calcium;
        double quanta;
    };
    // Without magnesium the probability takes its limit 1; with no calcium
    // either there is no release.
    for (const Case c : {Case{2.0, 50.0}, Case{0.0, 0.0}}) {
        SCOPED_TRACE(c.calcium);
        JunctionModel model = started_model();
        model.bath.magnesium = 0.0;
        model.bath.calcium = c.calcium;
        start_nerve_sweep(model);
        EXPECT_EQ(model.sweep.quantal_content, c.quanta);
    }
}

TEST(QuantalRelease, ContentIsFixedAtTheStimulus) {
    JunctionModel model = started_model();
    start_nerve_sweep(model);
    model.bath.calcium = 0.0;
    model.drugs.diaminopyridine = 1e-3;
    testing::run_to_end(model);
    EXPECT_EQ(model.sweep.quantal_content, 45.0);
    // A direct sweep neither reads nor changes it.
    start_direct_sweep(model);
    testing::run_to_end(model);
    EXPECT_EQ(model.sweep.quantal_content, 45.0);
}

}  // namespace
}  // namespace endplate::model
