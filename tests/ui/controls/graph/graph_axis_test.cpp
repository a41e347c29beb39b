/*
 * Checks how an axis record is turned into divisions, tick labels and pixel positions, and how its
 * range follows the data when it scales itself. The functions under test write their results into
 * the record and later calls read them there, so order matters: the scale is computed first, then
 * the labels are prepared, and only then is each label read. Each case works on its own record,
 * except where a test deliberately calls autoscale_axis repeatedly to see what is remembered.
 */
#include "ui/controls/graph/graph_axis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/controls/graph/graph_fixture.h"

namespace endplate::ui {
namespace {

using test::linear_axis;

// Takes the axis by value because both calls below change it and the case table is const. The
// division count must be read after compute_axis_scale, which may replace it: the axis from 1 to
// 1000 starts with 1 division and ends with 3. The loop includes the last index, since n divisions
// have n + 1 ticks.
std::vector<std::string> labels_of(uir::AxisRecord axis) {
    compute_axis_scale(axis, false);
    prepare_tick_labels(axis);
    std::vector<std::string> labels;
    for (int i = 0; i <= axis.divisions; ++i) labels.push_back(tick_label(axis, i));
    return labels;
}

// The single division is only a starting value: callers here also pass axis_auto_divisions, so the
// scale computation sets the real count.
uir::AxisRecord log_axis(double minimum, double maximum, std::uint16_t flags, int precision = 0) {
    uir::AxisRecord axis = linear_axis(minimum, maximum, 1, flags | uir::axis_logarithmic, precision);
    return axis;
}

TEST(GraphTickLabels, TextsFollowFormatPrecisionAndExponent) {
    struct Case {
        const char* name;
        uir::AxisRecord axis;
        std::vector<std::string> expected;
    };
    // An exponent of 3 divides each label value by 1000, so the tick at 2000 reads 2.00.
    uir::AxisRecord thousands = linear_axis(0, 3000, 3, uir::axis_auto_precision);
    thousands.label_exponent = 3;
    // Automatic precision is chosen once for the whole axis, not for each label: 0.01 needs two
    // decimals, so 10 on the same axis reads 10.00. Zero stays fixed when other labels turn
    // scientific because of their size, but not when axis_scientific is set.
    const Case cases[] = {
        {"fixed point", linear_axis(0, 10, 5, 0, 1), {"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}},
        // Summed step by step, -1 + 5 * 0.2 would be -1.1e-16: the label at
        // the middle must still be a plain zero.
        {"automatic precision through zero",
         linear_axis(-1, 1, 10, uir::axis_auto_precision),
         {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {"large values switch to scientific, zero stays fixed",
         linear_axis(0, 2e6, 2, 0, 1),
         {"0.0", "1.0e+6", "2.0e+6"}},
        {"bit 4 writes every label in scientific notation",
         linear_axis(0, 10, 2, uir::axis_scientific, 2),
         {"0.00e+0", "5.00e+0", "1.00e+1"}},
        {"small values with automatic precision",
         linear_axis(0, 5e-7, 5, uir::axis_auto_precision),
         {"0", "1e-7", "2e-7", "3e-7", "4e-7", "5e-7"}},
        {"label exponent divides and adds precision", thousands, {"0.00", "1.00", "2.00", "3.00"}},
        {"decades", log_axis(1, 1000, uir::axis_auto_divisions | uir::axis_auto_precision), {"1", "10", "100", "1000"}},
        {"decades below one",
         log_axis(0.01, 10, uir::axis_auto_divisions | uir::axis_auto_precision),
         {"0.01", "0.10", "1.00", "10.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels_of(c.axis), c.expected);
    }
}

TEST(GraphAxisScale, LogarithmicDecadesAndDivisions) {
    // The range widens outward to whole decades: log10 of 0.05 is about -1.3 and goes down to -2,
    // log10 of 2e12 is about 12.3 and goes up to 13. The 15 decades are then grouped into 5
    // divisions of 3.
    uir::AxisRecord axis = log_axis(0.05, 2e12, uir::axis_auto_divisions);
    compute_axis_scale(axis, false);
    EXPECT_EQ(axis.first_decade, -2);
    EXPECT_EQ(axis.last_decade, 13);
    EXPECT_EQ(axis.divisions, 5);  // 15 decades are more than 10
    EXPECT_EQ(axis.increment, 3);
    // From 3 to 700 the decades run from 0 to 3, few enough for one division each.
    axis = log_axis(3, 700, uir::axis_auto_divisions);
    compute_axis_scale(axis, false);
    EXPECT_EQ(axis.divisions, 3);
    EXPECT_EQ(axis.increment, 1);
}

TEST(GraphAxisScale, AutomaticDivisionCount) {
    struct Case {
        const char* name;
        double maximum;
        int precision;
        int expected;
    };
    // On a tie the candidate tried last wins, so the order in which counts are tried is part of
    // the result.
    const Case cases[] = {
        // 2, 10 and 5 all give whole increments; the last of them wins.
        {"0 to 10", 10, 1, 5},
        {"0 to 100", 100, 1, 5},
        {"0 to 12: 3, 2, 6 and 4 tie, 4 comes last", 12, 1, 4},
        {"0 to 7", 7, 1, 7},
        // An increment of 0.1 needs a decimal more than precision 1 allows.
        {"0 to 1, precision 1 passes over 10", 1, 1, 9},
        {"0 to 1, precision 2", 1, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record starts with 3 divisions, which no case expects, so a call that leaves it
        // untouched fails.
        uir::AxisRecord axis = linear_axis(0, c.maximum, 3, uir::axis_auto_divisions, c.precision);
        choose_divisions(axis);
        EXPECT_EQ(axis.divisions, c.expected);
    }
}

TEST(GraphAxisScale, ValueToPixelRoundsAndClamps) {
    const uir::AxisRecord x = linear_axis(0, 10, 10);
    struct Case {
        double value;
        std::optional<int> pixel;
    };
    // Pixels 100 to 101 for 0 to 10: a pixel every 10 units.
    const Case cases[] = {{0, 100},     {10, 101},      {5, 101},
                          {4.9, 100},   {-5, 100},      {-5.1, 99},
                          {1e9, 32000}, {-1e9, -32000}, {std::nan(""), std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(value_to_pixel(x, c.value, 100, 101), c.pixel);
    }
    // Half away from zero below zero too: -0.5 becomes -1.
    EXPECT_EQ(value_to_pixel(linear_axis(0, 1, 1), -0.5, 0, 1), -1);

    uir::AxisRecord y = log_axis(1, 1000, uir::axis_auto_divisions);
    compute_axis_scale(y, false);
    // 10 is one of three decades up from 1, so it sits a third of the way from 300 to 0. Zero and
    // negative values have no logarithm and give no pixel.
    EXPECT_EQ(value_to_pixel(y, 10, 300, 0), 200);  // bottom 300 at 1, top 0 at 1000
    EXPECT_EQ(value_to_pixel(y, 1000, 300, 0), 0);
    EXPECT_EQ(value_to_pixel(y, 0, 300, 0), std::nullopt);
    EXPECT_EQ(value_to_pixel(y, -3, 300, 0), std::nullopt);
}

TEST(GraphAxisScale, AutomaticScalingOfConstantData) {
    struct Case {
        const char* name;
        double value;
        int divisions;
        double minimum;
        double maximum;
    };
    // A constant gives a range of zero width, so it is widened by a tenth of its size on both
    // sides. With 4 divisions the 0.6 would need steps of 0.15; steps of 0.2 are used, and 4 * 0.2
    // = 0.8 around 3.0 gives 2.6 to 3.4. A tenth of zero is still zero, so zero gets -1 to 1
    // instead.
    const Case cases[] = {
        // 3.0 widens to 2.7 .. 3.3 first; ten divisions of 0.06 keep it.
        {"3.0 in 10 divisions", 3.0, 10, 2.7, 3.3},
        {"3.0 in 4 divisions", 3.0, 4, 2.6, 3.4},
        {"-3.0 widens the other way", -3.0, 10, -3.3, -2.7},
        {"0 in 10 divisions", 0.0, 10, -1.0, 1.0},
        {"0 in 4 divisions", 0.0, 4, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uir::AxisRecord axis = linear_axis(0, 1, c.divisions, uir::axis_autoscale);
        EXPECT_TRUE(autoscale_axis(axis, c.value, c.value));
        EXPECT_NEAR(axis.minimum, c.minimum, 1e-12);
        EXPECT_NEAR(axis.maximum, c.maximum, 1e-12);
        EXPECT_EQ(axis.divisions, c.divisions);
        EXPECT_TRUE(axis.axis_flags & uir::axis_range_established);
    }
}

// The return value tells whether the axis changed. Once a range is established, narrower data
// never shrinks it.
TEST(GraphAxisScale, EstablishedRangeOnlyGrows) {
    uir::AxisRecord axis = linear_axis(0, 1, 10, uir::axis_autoscale);
    ASSERT_TRUE(autoscale_axis(axis, 0, 10));
    EXPECT_DOUBLE_EQ(axis.minimum, 0);
    EXPECT_DOUBLE_EQ(axis.maximum, 10);
    EXPECT_FALSE(autoscale_axis(axis, 2, 3));  // covered: nothing changes
    EXPECT_DOUBLE_EQ(axis.maximum, 10);
    EXPECT_TRUE(autoscale_axis(axis, 5, 15));  // the union, 0 .. 15, in ten steps of 2
    EXPECT_DOUBLE_EQ(axis.minimum, 0);
    EXPECT_NEAR(axis.maximum, 20, 1e-12);
}

TEST(GraphAxisScale, AutomaticScalingWithAutomaticDivisions) {
    // Starts with 3 divisions, which cannot split 0 to 10 evenly, so the count has to be chosen
    // again along with the range.
    uir::AxisRecord axis = linear_axis(0, 1, 3, uir::axis_autoscale | uir::axis_auto_divisions, 2);
    ASSERT_TRUE(autoscale_axis(axis, 0, 10));
    // Every candidate but 3, 7, 9 covers 0 .. 10 exactly; 5 is tried last.
    EXPECT_EQ(axis.divisions, 5);
    EXPECT_DOUBLE_EQ(axis.minimum, 0);
    EXPECT_NEAR(axis.maximum, 10, 1e-12);
}

}  // namespace
}  // namespace endplate::ui
