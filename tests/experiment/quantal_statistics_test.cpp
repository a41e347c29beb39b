// The quantal workbench over many seeds: its estimates against the model's
// own truth, and its standard errors against the spread they claim. Built
// without sanitizers: the seed loops run some 60 000 sweeps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/junction_model.h"
#include "experiment/protocol.h"
#include "experiment/quantal.h"
#include "experiment/sweeps.h"

namespace endplate::run {
namespace {

using model::JunctionModel;

JunctionModel seeded_model(std::uint64_t seed) {
    JunctionModel model;
    model::init_model(model);
    model::seed_random_stream(model.random, seed);
    return model;
}

QuantalReport analysed(const std::string& protocol, std::uint64_t seed) {
    JunctionModel model = seeded_model(seed);
    Conditions conditions = start_up_conditions();
    QuantalCollector collector;
    run_protocol(model, conditions, parse_protocol(protocol), collector);
    return analyse_quanta(collector);
}

struct Spread {
    double mean = 0.0;
    double sd = 0.0;
};

Spread spread(const std::vector<double>& v) {
    Spread s;
    for (double x : v) s.mean += x;
    s.mean /= static_cast<double>(v.size());
    for (double x : v) s.sd += (x - s.mean) * (x - s.mean);
    s.sd = std::sqrt(s.sd / static_cast<double>(v.size() - 1));
    return s;
}

// At m of about 3 the evoked unit and the summation correction leave
// m_direct without bias against the quanta drawn.
TEST(QuantalStatistics, M_directHasNoBiasAtAnMOfThree) {
    std::vector<double> difference, m;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        const QuantalReport r = analysed("ca=0.8 mg=2 nerve*500", seed);
        ASSERT_TRUE(r.m_direct.given);
        difference.push_back(r.m_direct.value - r.m_true.value);
        m.push_back(r.m_true.value);
    }
    EXPECT_LT(std::fabs(spread(difference).mean), 0.03 * spread(m).mean)
        << spread(difference).mean << " against m " << spread(m).mean;
}

// Under tubocurarine in the normal bath release is binomial(50, 8/9).
TEST(QuantalStatistics, BinomialNAndPComeCloseToTheModels) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        const QuantalReport r = analysed("tub=2e-6 nerve*1000", seed);
        ASSERT_EQ(r.fired, 0);
        ASSERT_TRUE(r.binomial.n.given && r.binomial.p.given);
        EXPECT_NEAR(r.binomial.n.value, 50.0, 5.0);
        EXPECT_NEAR(r.binomial.p.value, 8.0 / 9.0, 0.03);
        EXPECT_TRUE(r.regime_binomial);
        EXPECT_NEAR(r.m_expected.value, 400.0 / 9.0, 1e-9);
    }
}

// Each slope's spread over 50 seeds matches the standard error it reports
// within a quarter, and both centre on the model's cube law.
TEST(QuantalStatistics, EachCalciumSlopeHasTheErrorItReports) {
    const double calcium[] = {0.3, 0.4, 0.5, 0.6, 0.8, 1.0};
    const ParsedProtocol protocol = parse_protocol("mg=3 nerve*200");
    std::vector<double> slope, slope_se, direct, direct_se;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        JunctionModel model = seeded_model(seed);
        Conditions conditions = start_up_conditions();
        const QuantalCurve curve = run_quantal_curve(model, conditions, protocol, calcium);
        ASSERT_TRUE(curve.slope.given && curve.slope_direct.given) << seed;
        slope.push_back(curve.slope.value);
        slope_se.push_back(curve.slope.se);
        direct.push_back(curve.slope_direct.value);
        direct_se.push_back(curve.slope_direct.se);
    }
    struct Case {
        const char* name;
        const std::vector<double>& values;
        const std::vector<double>& errors;
    };
    for (const Case& c : {Case{"slope", slope, slope_se}, Case{"slope_direct", direct, direct_se}}) {
        SCOPED_TRACE(c.name);
        const Spread s = spread(c.values);
        const double reported = spread(c.errors).mean;
        EXPECT_GT(s.sd, 0.75 * reported) << s.sd << " against " << reported;
        EXPECT_LT(s.sd, 1.25 * reported) << s.sd << " against " << reported;
        // 3 (1 - p), p at most 0.036 here.
        EXPECT_NEAR(s.mean, 2.95, 3.0 * s.sd / std::sqrt(50.0) + 0.05);
    }
}

}  // namespace
}  // namespace endplate::run
