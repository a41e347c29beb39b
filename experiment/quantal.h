#pragma once

// The quantal-analysis workbench of endplate-run: many nerve sweeps measured
// from their traces as a student measures them, the mean quantal content
// estimated three ways and set beside the mean the model drew.
//
// Measuring. Each complete nerve sweep gives its evoked amplitude (the peak
// of steps 81 to 439 minus the potential at step 80) and its miniature's
// amplitude (sweeps.h). An evoked amplitude below detection_threshold_mV is a
// failure and counts as 0 mV.
//
// Non-linear summation. The endplate current is driven by the distance from
// the membrane potential to the endplate's reversal potential (0 mV), so a
// depolarised endplate takes less from each quantum: two quanta give 5.50 mV
// where one gives 2.82 mV. For m_direct and m_variance every amplitude v
// (evoked and miniature) is first corrected to v / (1 - v / (0 mV - V0)), V0
// being its baseline; the membrane here is one isopotential patch, so the
// correction takes no cable factor. Failures and the histogram use the
// amplitudes as measured.
//
// The estimates, N sweeps, F failures, x the corrected evoked amplitudes, q
// the corrected miniature amplitudes:
//   m_true      mean of the quantal contents the model drew; se sd / sqrt(N)
//   m_failures  ln(N / F); se sqrt((N - F) / (N F))
//   m_direct    mean(x) / mean(q); se from the standard errors of both means
//   m_variance  mean(x)^2 / var(x), 1 / CV^2; se by the delta method from
//               the sample moments of x
// A sweep that fired an action potential measures no endplate potential; when
// any did, m_direct, m_variance and the histogram are not given. An estimate
// that cannot be made is given as null with a reason, never as NaN.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/summation.h"
#include "experiment/sweeps.h"

namespace endplate::run {

inline constexpr double detection_threshold_mV = 0.5;

struct Estimate {
    bool given = false;
    double value = 0.0;
    double se = 0.0;
    bool se_given = true;
    std::string reason;  // why it is not given (or why its se is not)
};

// One complete nerve sweep as the workbench keeps it.
struct QuantalSweep {
    double quantal_content = 0.0;
    double baseline_mV = 0.0;
    double evoked_amplitude_mV = 0.0;
    bool fired = false;
    bool miniature = false;  // its window was computed
    double miniature_baseline_mV = 0.0;
    double miniature_amplitude_mV = 0.0;
};

// Collects the sweeps of a run: nerve sweeps that ran to their end are
// measured; direct sweeps and nerve sweeps that diverged or did not end are
// counted and left out.
class QuantalCollector : public SweepReceiver {
public:
    bool sweep(const SweepRecord& record) override;

    std::vector<QuantalSweep> sweeps;
    long direct_sweeps = 0;
    long left_out = 0;
    Conditions first_conditions;  // of the first nerve sweep measured
};

struct HistogramBin {
    int quanta = 0;
    double from_mV = 0.0;  // amplitudes from_mV <= a < to_mV fall in the bin
    double to_mV = 0.0;
    long observed = 0;
    double poisson = 0.0;  // sweeps expected with `quanta` quanta, from m_failures
};

struct QuantalReport {
    long sweeps = 0;
    long failures = 0;
    long fired = 0;
    long direct_sweeps = 0;
    long left_out = 0;
    Conditions conditions;
    Estimate m_true;
    Estimate m_failures;
    Estimate m_direct;
    Estimate m_variance;
    Estimate miniature_mV;  // mean miniature amplitude as measured
    double evoked_mean_mV = 0.0;  // as measured, failures as 0
    double evoked_sd_mV = 0.0;
    // The amplitude histogram: bin 0 holds the failures, bin k >= 1 the
    // amplitudes within half a unit of k units, the unit being the mean
    // miniature amplitude.
    bool histogram_given = false;
    std::string histogram_reason;
    bool poisson_given = false;
    std::string poisson_reason;
    double unit_mV = 0.0;
    std::vector<HistogramBin> bins;
};

QuantalReport analyse_quanta(const QuantalCollector& collected);

// The mean quantal content against calcium at fixed magnesium: one report a
// calcium value, and the slope of ln m_direct against ln calcium.
struct CurvePoint {
    double calcium_mM = 0.0;
    QuantalReport report;
};

struct QuantalCurve {
    std::vector<CurvePoint> points;
    Estimate slope;       // fitted to m_direct
    Estimate slope_true;  // fitted to m_true
    double intercept = 0.0;  // ln m_direct at 1 mM calcium, for drawing the line
    double intercept_true = 0.0;
};

void fit_curve(QuantalCurve& curve);

// Runs the protocol (which sets no calcium) once at each calcium value in
// turn, on the one model as it goes on, and fits the curve.
QuantalCurve run_quantal_curve(model::JunctionModel& model, Conditions& conditions,
                               const ParsedProtocol& protocol, std::span<const double> calcium_mM);

// The JSON report of --quantal; `protocol` is quoted in it, `seed` only when
// `seeded`.
void write_quantal_json(Output& out, const QuantalReport& report, std::string_view protocol,
                        bool seeded, std::uint64_t seed);
void write_curve_json(Output& out, const QuantalCurve& curve, std::string_view protocol, bool seeded,
                      std::uint64_t seed);

// SVG drawings: the amplitude histogram with the Poisson prediction, and the
// curve on log-log axes with its fitted line.
void write_histogram_svg(Output& out, const QuantalReport& report);
void write_curve_svg(Output& out, const QuantalCurve& curve);

}  // namespace endplate::run
