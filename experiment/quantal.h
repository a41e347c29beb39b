#pragma once

// The quantal-analysis workbench of endplate-run: many nerve sweeps measured
// from their traces as a student measures them, the mean quantal content
// estimated several ways and set beside the mean the model drew and the mean
// its bath and drugs give.
//
// Measuring. Each complete nerve sweep gives its evoked amplitude (the peak
// of steps 81 to 439 minus the potential at step 80) and its miniature's
// amplitude (sweeps.h). Every estimate comes from these amplitudes alone; the
// quanta the model drew give only m_true.
//
// The steps of the analysis, each over the kept amplitudes:
//   1. Sweeps where the fibre fired measure no endplate potential: they are
//      left out of every amplitude estimate and counted (they still count as
//      sweeps that released, for m_failures).
//   2. The detection threshold is 0.3 x the mean miniature amplitude of the
//      same sweeps (the miniature shrinks with the quanta under a
//      postsynaptic drug). An evoked amplitude below it is a failure and
//      counts as 0 mV.
//   3. Non-linear summation: every amplitude v on a baseline V0 is corrected
//      to v / (1 - f v / (0 mV - V0)) (summation.h), f the summation factor.
//   4. The unit, one evoked quantum: the mean of the lowest cluster of
//      amplitudes above the threshold (those within half a guess of the
//      smallest, the guess being 0.94 x the miniature), when it holds
//      min_unit_sweeps sweeps and its mean lies within half the guess of
//      it; otherwise the miniature x 0.94, the ratio of the two
//      conductances' peaks.
//   5. The estimates, N sweeps, F failures, x the corrected amplitudes of the
//      sweeps that did not fire, q the corrected unit:
//        m_failures   ln(N / F); se sqrt((N - F) / (N F)); a bound when F is
//                     0 or N
//        m_direct     mean(x) / q, beside it the same over the miniature
//                     and over the uncorrected unit
//        m_variance   mean(x)^2 / var(x), 1 / CV^2: m for Poisson release,
//                     m / (1 - p) for binomial release
//        binomial     p = 1 - var(x) / (mean(x) q), n = mean(x) / (q p)
//      each with its standard error by the delta method from the sample
//      moments.
//   6. The histogram of x in units of q, with the Poisson prediction from
//      m_direct and the binomial one from n and p, each with its chi-squared
//      test.
// An estimate that cannot be made is given with a reason, never as NaN.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/summation.h"
#include "experiment/sweeps.h"

namespace endplate::run {

inline constexpr double detection_threshold_fraction = 0.3;  // of the mean miniature
inline constexpr long min_unit_sweeps = 5;
// The workbench keeps each nerve sweep's amplitudes; a protocol with more
// nerve sweeps is refused before it runs.
inline constexpr long max_quantal_sweeps = 1000000;

// A value with its standard error, or a one-sided 95 % bound where no
// standard error can be given.
struct Estimate {
    bool given = false;
    double value = 0.0;
    double se = 0.0;
    bool se_given = true;
    bool upper_given = false;
    double upper_95 = 0.0;
    bool lower_given = false;  // then no value: only the bound
    double lower_95 = 0.0;
    std::string reason;  // why it is not given, or why it is a bound
};

// One complete nerve sweep as the workbench keeps it, 40 bytes: its two
// amplitudes, their baselines (for the summation correction, to float
// precision, which moves a corrected amplitude by less than 1e-7 of itself)
// and the quanta the model drew.
struct QuantalSweep {
    double evoked_amplitude_mV = 0.0;
    double miniature_amplitude_mV = 0.0;
    double quantal_content = 0.0;  // drawn by the model: only for m_true
    float baseline_mV = 0.0f;
    float miniature_baseline_mV = 0.0f;
    bool fired = false;
};

// Collects the sweeps of a run: nerve sweeps that ran to their end are
// measured; direct sweeps and nerve sweeps that diverged or did not end are
// counted and left out. Beside each sweep it adds up what the model's release
// gives under the sweep's conditions.
class QuantalCollector : public SweepReceiver {
public:
    bool sweep(const SweepRecord& record) override;

    std::vector<QuantalSweep> sweeps;
    long direct_sweeps = 0;
    long left_out = 0;
    Conditions first_conditions;  // of the first nerve sweep measured
    double expected_sum = 0.0;     // N p over the sweeps measured
    double quanta_sum = 0.0;       // N
    double probability_sum = 0.0;  // p

private:
    bool release_known_ = false;
    Conditions release_conditions_;
    model::NerveRelease release_;
};

// What the model's release gives under `conditions`.
model::NerveRelease release_under(const Conditions& conditions);

// Nerve sweeps the protocol runs (each nerve@K counts as one).
long nerve_sweep_count(const ParsedProtocol& protocol);

// A batch of the simulator's quantal analysis in a saved session: the nerve
// sweeps between a quantal-begin=N and its quantal-end.
struct QuantalBatch {
    long asked = 0;        // N
    long first_sweep = 0;  // the index (from 1) of its first sweep in the session
    long sweeps = 0;       // run; fewer than asked when the student halted it
    bool curve_point = false;  // kept as a point of the calcium curve
};
std::vector<QuantalBatch> quantal_batches(const ParsedProtocol& protocol);

// Passes on the sweeps of one batch and no other.
class BatchReceiver : public SweepReceiver {
public:
    BatchReceiver(const QuantalBatch& batch, SweepReceiver& receiver) : batch_(batch), receiver_(receiver) {}
    bool sweep(const SweepRecord& record) override {
        if (record.index < batch_.first_sweep || record.index >= batch_.first_sweep + batch_.sweeps) return true;
        return receiver_.sweep(record);
    }

private:
    QuantalBatch batch_;
    SweepReceiver& receiver_;
};

struct HistogramBin {
    int quanta = 0;
    double from_mV = 0.0;  // corrected amplitudes from_mV <= a < to_mV fall in the bin
    double to_mV = 0.0;
    long observed = 0;
    double poisson = 0.0;   // sweeps expected, from m_direct
    double binomial = 0.0;  // sweeps expected, from n and p
};

struct ChiSquared {
    bool given = false;
    double value = 0.0;
    int df = 0;
    double p = 0.0;  // upper tail
    std::string reason;
};

struct Binomial {
    Estimate p;
    Estimate n;
};

struct QuantalReport {
    long sweeps = 0;     // nerve sweeps measured
    long failures = 0;
    long fired = 0;      // left out of the amplitude estimates
    long amplitude_sweeps = 0;  // sweeps - fired
    long direct_sweeps = 0;
    long left_out = 0;
    Conditions conditions;
    double summation_factor = default_summation_factor;
    bool threshold_given = false;
    double detection_threshold_mV = 0.0;
    bool unit_given = false;
    double unit_mV = 0.0;      // corrected
    double unit_raw_mV = 0.0;  // as measured
    bool unit_evoked = false;  // from the one-quantum cluster, else from the miniature
    long unit_sweeps = 0;      // sweeps in that cluster
    Estimate m_true;
    Estimate m_expected;  // N p from the bath and drugs
    double expected_quanta = 0.0;
    double expected_probability = 0.0;
    Estimate m_failures;
    Estimate m_direct;            // evoked unit, corrected
    Estimate m_direct_miniature;  // corrected, over the corrected miniature
    Estimate m_direct_raw;        // evoked unit, uncorrected
    Estimate m_variance;          // corrected
    Estimate m_variance_raw;
    Binomial binomial;  // corrected
    Binomial binomial_raw;
    Estimate dispersion_index;  // var(x) / (mean(x) q)
    bool regime_binomial = false;
    bool regime_hidden = false;  // kept from the student: nothing written names the regime
    Estimate miniature_mV;  // mean miniature amplitude as measured
    double miniature_cv = 0.0;
    double evoked_mean_mV = 0.0;  // as measured, failures as 0
    double evoked_sd_mV = 0.0;
    // Bin 0 holds the failures, bin k >= 1 the corrected amplitudes within
    // half a unit of k units.
    bool histogram_given = false;
    std::string histogram_reason;
    bool poisson_given = false;
    bool binomial_given = false;
    double binomial_n = 0.0;  // the binomial prediction's n (whole) and p (mean m_direct)
    double binomial_p = 0.0;
    std::vector<HistogramBin> bins;
    ChiSquared chi2_poisson;
    ChiSquared chi2_binomial;
    std::vector<std::string> warnings;
};

QuantalReport analyse_quanta(const QuantalCollector& collected,
                             double summation_factor = default_summation_factor);

// The regularised upper incomplete gamma function Q(a, x), a > 0, x >= 0:
// the upper tail of chi-squared with 2a degrees of freedom at 2x.
double upper_incomplete_gamma(double a, double x);

// The mean quantal content against calcium at fixed magnesium: one report a
// calcium value, the slope of ln m against ln calcium fitted to the failures
// and to m_direct, and the model's own curve.
struct CurvePoint {
    double calcium_mM = 0.0;
    QuantalReport report;
    bool used = false;  // by the fit of the failures
    std::string reason;
    bool used_direct = false;  // by the fit of m_direct
    std::string reason_direct;
};

struct QuantalCurve {
    std::vector<CurvePoint> points;
    // failures ~ binomial(sweeps, exp(-a Ca^slope)), maximum likelihood
    Estimate slope;
    double intercept = 0.0;  // ln a: ln m at 1 mM calcium
    // ln m_direct on ln Ca, each point weighted by 1 / Var(ln m_direct)
    Estimate slope_direct;
    double intercept_direct = 0.0;
    Estimate slope_true;  // ln m_true weighted alike, over the points of slope_direct
    double intercept_true = 0.0;
    // The model's own release for the curve's magnesium and drugs: m = N p
    // at any calcium.
    bool model_given = false;
    Conditions model_conditions;
};

void fit_curve(QuantalCurve& curve);

// What an exercise keeps from the student: the mean the model drew, the mean
// its bath and drugs give, and the release regime the analysis reads off the
// amplitudes.
struct ReportHiding {
    bool m_true = false;
    bool m_expected = false;
    bool regime = false;
};
inline constexpr std::string_view hidden_reason = "hidden by the exercise";

// Takes out of a report what `hiding` hides, before it is shown or written:
// m_true and m_expected (with its N and p) become estimates not given for
// hidden_reason; a hidden regime is written nowhere, neither as a word nor
// in the labels of what m_failures and 1/CV^2 estimate. The student's own
// evidence (the dispersion index, n and p, both fits) stays.
void hide_from_student(QuantalReport& report, const ReportHiding& hiding);
// The same for every point of a fitted curve (fit it first: fitting again
// brings back what was hidden), and its slope of m_true; a hidden
// m_expected takes away the model's own curve, which is m_expected at each
// calcium.
void hide_from_student(QuantalCurve& curve, const ReportHiding& hiding);

// The model's mean quantal content at `calcium_mM` under the curve's other
// conditions.
double model_curve_at(const QuantalCurve& curve, double calcium_mM);

// Runs the protocol (which sets no calcium) once at each calcium value in
// turn, on the one model as it goes on, and fits the curve.
QuantalCurve run_quantal_curve(model::JunctionModel& model, Conditions& conditions,
                               const ParsedProtocol& protocol, std::span<const double> calcium_mM,
                               double summation_factor = default_summation_factor);

// The JSON report of --quantal; `protocol` is quoted in it, `seed` only when
// `seeded`.
void write_quantal_json(Output& out, const QuantalReport& report, std::string_view protocol,
                        bool seeded, std::uint64_t seed);
// A class's pooled analysis: each student's name with the seed of their
// stream, listed as "class": [{"name", "seed"}] (the seed member is null).
struct ClassMember {
    std::string name;
    std::uint64_t seed = 0;
};
void write_quantal_json(Output& out, const QuantalReport& report, std::string_view protocol,
                        std::span<const ClassMember> members);
void write_curve_json(Output& out, const QuantalCurve& curve, std::string_view protocol, bool seeded,
                      std::uint64_t seed);

// The report as CSV: one row an estimate (name, value, se, lower_95,
// upper_95, reason; an empty field where the report gives none), then a
// blank line and one row a histogram bin.
void write_quantal_csv(Output& out, const QuantalReport& report);

// SVG drawings: the amplitude histogram with its two predictions, and the
// curve on log-log axes with its fitted lines and the model's curve.
void write_histogram_svg(Output& out, const QuantalReport& report);
void write_curve_svg(Output& out, const QuantalCurve& curve);

}  // namespace endplate::run
