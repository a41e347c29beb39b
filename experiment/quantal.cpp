#include "experiment/quantal.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace endplate::run {

namespace {

// A JSON writer for the reports: members one a line, indented; a container
// opened compact keeps everything inside it on one line.
class JsonWriter {
public:
    explicit JsonWriter(Output& out) : out_(out) {}

    void open(char bracket, bool compact = false) {
        before_value();
        out_.character(bracket);
        levels_.push_back({true, compact || (!levels_.empty() && levels_.back().compact)});
    }
    void close(char bracket) {
        const Level level = levels_.back();
        levels_.pop_back();
        if (!level.compact && !level.first) new_line();
        out_.character(bracket);
        if (levels_.empty()) out_.character('\n');
    }
    void key(std::string_view k) {
        before_value();
        string_text(k);
        out_.text(": ");
        after_key_ = true;
    }
    void number(double v) {
        before_value();
        if (std::isfinite(v)) {
            out_.number(v);
        } else {
            out_.text("null");
        }
    }
    void integer(long long v) {
        before_value();
        out_.integer(v);
    }
    void unsigned_integer(unsigned long long v) {
        before_value();
        out_.unsigned_integer(v);
    }
    void boolean(bool v) {
        before_value();
        out_.text(v ? "true" : "false");
    }
    void null() {
        before_value();
        out_.text("null");
    }
    void string(std::string_view s) {
        before_value();
        string_text(s);
    }

    void integer_member(std::string_view k, long long v) {
        key(k);
        integer(v);
    }
    void number_member(std::string_view k, double v) {
        key(k);
        number(v);
    }
    // The number, or null when it is not given.
    void optional_member(std::string_view k, bool given, double v) {
        key(k);
        if (given) {
            number(v);
        } else {
            null();
        }
    }
    // Left out when empty.
    void text_member(std::string_view k, std::string_view s) {
        if (s.empty()) return;
        key(k);
        string(s);
    }

private:
    struct Level {
        bool first;
        bool compact;
    };

    void new_line() {
        out_.character('\n');
        for (std::size_t i = 0; i < levels_.size(); ++i) out_.text("  ");
    }
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (levels_.empty()) return;
        Level& level = levels_.back();
        if (!level.first) out_.character(',');
        if (level.compact) {
            if (!level.first) out_.character(' ');
        } else {
            new_line();
        }
        level.first = false;
    }
    void string_text(std::string_view s) {
        out_.character('"');
        for (const char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_.character('\\');
                out_.character(c);
            } else if (c == '\n') {
                out_.text("\\n");
            } else if (c == '\t') {
                out_.text("\\t");
            } else if (u < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out_.text("\\u00");
                out_.character(hex[u >> 4]);
                out_.character(hex[u & 15]);
            } else {
                out_.character(c);
            }
        }
        out_.character('"');
    }

    Output& out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// -ln(0.05): a count of 0 from a Poisson mean m has a chance below 5 % once
// m exceeds this.
constexpr double ln_twenty = 2.995732273553991;

Estimate not_given(std::string reason) {
    Estimate e;
    e.given = false;
    e.reason = std::move(reason);
    return e;
}

Estimate given(double value, double se) {
    Estimate e;
    e.given = true;
    e.value = value;
    e.se = se;
    return e;
}

// A value of 0 whose only statement is a one-sided 95 % upper bound.
Estimate zero_below(double upper, std::string reason) {
    Estimate e = given(0.0, 0.0);
    e.se_given = false;
    e.upper_given = true;
    e.upper_95 = upper;
    e.reason = std::move(reason);
    return e;
}

// Sample moments in one pass (the central moments updated as each value
// comes, so that a large mean costs no precision).
class Moments {
public:
    void add(double x) {
        const double n1 = n_;
        n_ += 1.0;
        const double delta = x - mean_;
        const double dn = delta / n_;
        const double dn2 = dn * dn;
        const double term = delta * dn * n1;
        mean_ += dn;
        m4_ += term * dn2 * (n_ * n_ - 3.0 * n_ + 3.0) + 6.0 * dn2 * m2_ - 4.0 * dn * m3_;
        m3_ += term * dn * (n_ - 2.0) - 3.0 * dn * m2_;
        m2_ += term;
    }
    double count() const { return n_; }
    double mean() const { return mean_; }
    double variance() const { return n_ > 1.0 ? m2_ / (n_ - 1.0) : 0.0; }  // sample variance, n - 1
    double m3() const { return n_ > 0.0 ? m3_ / n_ : 0.0; }                // central moments, n
    double m4() const { return n_ > 0.0 ? m4_ / n_ : 0.0; }
    double sd() const { return std::sqrt(variance()); }

private:
    double n_ = 0.0;
    double mean_ = 0.0;
    double m2_ = 0.0;
    double m3_ = 0.0;
    double m4_ = 0.0;
};

std::string count_text(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// ---------------------------------------------------------------- the steps

// Step 1 and 2: the miniatures of the sweeps that did not fire give the
// detection threshold.
struct Miniatures {
    Moments raw;
    Moments corrected;
};

Miniatures measure_miniatures(const std::vector<QuantalSweep>& sweeps, double f) {
    Miniatures m;
    for (const QuantalSweep& s : sweeps) {
        if (s.fired) continue;
        m.raw.add(s.miniature_amplitude_mV);
        m.corrected.add(summation_corrected_mV(s.miniature_amplitude_mV, s.miniature_baseline_mV, f));
    }
    return m;
}

// Step 2 and 3: failures counted, the evoked amplitudes of the sweeps that
// did not fire gathered as measured and corrected, failures as 0 mV.
struct Amplitudes {
    long failures = 0;
    long fired = 0;
    Moments contents;  // drawn, every sweep
    Moments raw;
    Moments corrected;
    double smallest_mV = HUGE_VAL;  // the smallest amplitude above the threshold
};

bool is_failure(const QuantalSweep& s, double threshold) {
    return !s.fired && s.evoked_amplitude_mV < threshold;
}

double corrected_amplitude(const QuantalSweep& s, double threshold, double f) {
    if (is_failure(s, threshold)) return 0.0;
    return summation_corrected_mV(s.evoked_amplitude_mV, s.baseline_mV, f);
}

Amplitudes measure_amplitudes(const std::vector<QuantalSweep>& sweeps, double threshold, double f) {
    Amplitudes a;
    for (const QuantalSweep& s : sweeps) {
        a.contents.add(s.quantal_content);
        if (s.fired) {
            ++a.fired;
            continue;
        }
        if (is_failure(s, threshold)) {
            ++a.failures;
            a.raw.add(0.0);
            a.corrected.add(0.0);
            continue;
        }
        a.raw.add(s.evoked_amplitude_mV);
        a.corrected.add(corrected_amplitude(s, threshold, f));
        a.smallest_mV = std::min(a.smallest_mV, s.evoked_amplitude_mV);
    }
    return a;
}

// Step 4: the unit. The model has no recording noise, so the sweeps of one
// quantum share one amplitude; the lowest cluster is taken as one quantum
// when it lies within half of what the miniature says one evoked quantum
// gives (two quanta lie at twice that).
struct Unit {
    bool evoked = false;
    long sweeps = 0;
    double raw_mV = 0.0;
    double corrected_mV = 0.0;
    double corrected_variance = 0.0;  // of one value
    double count = 0.0;               // values in the mean
    double raw_variance = 0.0;
};

Unit find_unit(const std::vector<QuantalSweep>& sweeps, const Amplitudes& a, const Miniatures& minis,
               double threshold, double f) {
    const double guess = evoked_to_miniature_ratio * minis.raw.mean();
    Moments raw, corrected;
    if (std::isfinite(a.smallest_mV)) {
        const double below = a.smallest_mV + 0.5 * guess;
        for (const QuantalSweep& s : sweeps) {
            if (s.fired || is_failure(s, threshold) || s.evoked_amplitude_mV >= below) continue;
            raw.add(s.evoked_amplitude_mV);
            corrected.add(corrected_amplitude(s, threshold, f));
        }
    }
    Unit u;
    if (raw.count() >= static_cast<double>(min_unit_sweeps) && std::fabs(raw.mean() / guess - 1.0) <= 0.5) {
        u.evoked = true;
        u.sweeps = static_cast<long>(raw.count());
        u.raw_mV = raw.mean();
        u.raw_variance = raw.variance();
        u.corrected_mV = corrected.mean();
        u.corrected_variance = corrected.variance();
        u.count = corrected.count();
    } else {
        u.raw_mV = guess;
        u.raw_variance = evoked_to_miniature_ratio * evoked_to_miniature_ratio * minis.raw.variance();
        u.corrected_mV = evoked_to_miniature_ratio * minis.corrected.mean();
        u.corrected_variance =
            evoked_to_miniature_ratio * evoked_to_miniature_ratio * minis.corrected.variance();
        u.count = minis.corrected.count();
    }
    return u;
}

// Step 5: the estimates.
Estimate failures_estimate(long sweeps, long failures) {
    const double n = static_cast<double>(sweeps);
    if (failures == sweeps) {
        return zero_below(ln_twenty / n, "every stimulus failed: a one-sided 95 % upper bound");
    }
    if (failures == 0) {
        Estimate e;
        e.lower_given = true;
        e.lower_95 = -std::log(1.0 - std::pow(0.05, 1.0 / n));
        e.reason = "no failures: a one-sided 95 % lower bound";
        return e;
    }
    const double f = static_cast<double>(failures);
    return given(std::log(n / f), std::sqrt((n - f) / (n * f)));
}

// mean(x) / unit, the unit's mean from `unit_count` values of variance
// `unit_variance`.
Estimate direct_estimate(const Moments& x, double unit, double unit_variance, double unit_count) {
    if (x.count() == 0.0) return not_given("no sweep measures an endplate potential");
    if (!(unit > 0.0)) return not_given("the unit is not above 0 mV");
    if (x.mean() == 0.0) {
        return zero_below(ln_twenty / x.count(),
                          "every stimulus failed: a one-sided 95 % upper bound");
    }
    const double value = x.mean() / unit;
    const double se2 = x.variance() / x.count() / (unit * unit) +
                       (unit_count > 0.0 ? value * value * unit_variance / (unit_count * unit * unit) : 0.0);
    return given(value, std::sqrt(se2));
}

Estimate variance_estimate(const Moments& x) {
    if (x.count() < 2.0) return not_given("needs two sweeps at least");
    const double s2 = x.variance();
    if (s2 <= 0.0) {
        return not_given(x.mean() == 0.0 ? "every stimulus failed, so the amplitudes do not vary"
                                         : "the evoked amplitudes do not vary");
    }
    const double n = x.count();
    const double value = x.mean() * x.mean() / s2;
    const double var_ln_mean = s2 / (n * x.mean() * x.mean());
    const double var_ln_s2 = (x.m4() - s2 * s2) / (n * s2 * s2);
    const double cov = x.m3() / (n * x.mean() * s2);
    const double var_ln = std::max(0.0, 4.0 * var_ln_mean + var_ln_s2 - 4.0 * cov);
    return given(value, value * std::sqrt(var_ln));
}

// The dispersion index D = s^2 / (mean q), p = 1 - D, n = mean / (q p), with
// their standard errors by the delta method (q taken as known: the model's
// quanta do not vary).
struct BinomialFit {
    Estimate dispersion;
    Binomial binomial;
};

BinomialFit binomial_estimate(const Moments& x, double q) {
    BinomialFit b;
    std::string reason;
    if (x.count() < 2.0) reason = "needs two sweeps at least";
    else if (x.mean() == 0.0) reason = "every stimulus failed";
    else if (!(q > 0.0)) reason = "the unit is not above 0 mV";
    if (!reason.empty()) {
        b.dispersion = b.binomial.p = b.binomial.n = not_given(reason);
        return b;
    }
    const double n = x.count();
    const double m = x.mean();
    const double s2 = x.variance();
    const double var_m = s2 / n;
    const double var_s2 = std::max(0.0, (x.m4() - s2 * s2) / n);
    const double cov = x.m3() / n;
    const double d = s2 / (m * q);
    // dD/dm = -D / m, dD/ds2 = D / s2
    const double g_m = -d / m;
    const double g_s2 = 1.0 / (m * q);
    const double var_d = std::max(0.0, g_m * g_m * var_m + g_s2 * g_s2 * var_s2 + 2.0 * g_m * g_s2 * cov);
    b.dispersion = given(d, std::sqrt(var_d));
    b.binomial.p = given(1.0 - d, std::sqrt(var_d));
    const double denominator = q * m - s2;  // n = m^2 / (q m - s2)
    if (denominator > 0.0) {
        const double value = m * m / denominator;
        const double h_m = m * (q * m - 2.0 * s2) / (denominator * denominator);
        const double h_s2 = m * m / (denominator * denominator);
        const double var_n = std::max(0.0, h_m * h_m * var_m + h_s2 * h_s2 * var_s2 + 2.0 * h_m * h_s2 * cov);
        b.binomial.n = given(value, std::sqrt(var_n));
    } else {
        // p is not above 0: the data bound n only from below, through p's
        // upper bound.
        const double p_upper = 1.0 - d + 1.645 * std::sqrt(var_d);
        if (p_upper > 0.0) {
            b.binomial.n.lower_given = true;
            b.binomial.n.lower_95 = m / (q * p_upper);
            b.binomial.n.reason = "the amplitudes vary as much as Poisson release or more, so p is not above 0";
        } else {
            b.binomial.n = not_given("the amplitudes vary more than Poisson release: p lies below 0");
        }
    }
    return b;
}

// Step 6: the histogram and its tests.
constexpr int max_bins = 250;

double poisson_probability(double m, int k) {
    if (m <= 0.0) return k == 0 ? 1.0 : 0.0;
    return std::exp(k * std::log(m) - m - std::lgamma(k + 1.0));
}

double binomial_probability(double n, double p, int k) {
    if (k > n) return 0.0;
    if (p <= 0.0) return k == 0 ? 1.0 : 0.0;
    if (p >= 1.0) return k == n ? 1.0 : 0.0;
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) + k * std::log(p) +
                    (n - k) * std::log1p(-p));
}

// Pearson's chi-squared of the bins against one prediction, bins expecting
// fewer than 5 sweeps pooled with their neighbours; `fitted` parameters come
// from the same data.
ChiSquared chi_squared(const std::vector<HistogramBin>& bins, double total, bool binomial, int fitted) {
    ChiSquared c;
    std::vector<double> observed, expected;
    double o = 0.0, e = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        o += static_cast<double>(bins[i].observed);
        double x = binomial ? bins[i].binomial : bins[i].poisson;
        sum += x;
        // The last bin takes the tail beyond it.
        if (i + 1 == bins.size()) x += std::max(0.0, total - sum);
        e += x;
        if (e >= 5.0) {
            observed.push_back(o);
            expected.push_back(e);
            o = e = 0.0;
        }
    }
    if (!expected.empty()) {
        observed.back() += o;
        expected.back() += e;
    }
    c.df = static_cast<int>(expected.size()) - 1 - fitted;
    if (c.df < 1) {
        c.reason = "after pooling the bins that expect fewer than 5 sweeps, " +
                   count_text(static_cast<long>(expected.size()), "bin remains", "bins remain") +
                   ", too few for a test";
        return c;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double d = observed[i] - expected[i];
        c.value += d * d / expected[i];
    }
    c.given = true;
    c.p = upper_incomplete_gamma(0.5 * c.df, 0.5 * c.value);
    return c;
}

void build_histogram(QuantalReport& r, const std::vector<QuantalSweep>& sweeps, double f) {
    const double q = r.unit_mV;
    const double threshold = r.detection_threshold_mV;
    std::vector<long> observed(1, 0);
    for (const QuantalSweep& s : sweeps) {
        if (s.fired) continue;
        int k = 0;
        if (!is_failure(s, threshold)) {
            const double units = corrected_amplitude(s, threshold, f) / q;
            k = std::clamp(static_cast<int>(std::floor(units + 0.5)), 1, max_bins);
        }
        if (k >= static_cast<int>(observed.size())) observed.resize(static_cast<std::size_t>(k) + 1, 0);
        ++observed[static_cast<std::size_t>(k)];
    }
    r.poisson_given = r.m_direct.given && !r.m_direct.lower_given;
    r.binomial_given = r.binomial.n.given && r.binomial.p.given;
    const double m = r.poisson_given ? r.m_direct.value : 0.0;
    const double total = static_cast<double>(r.amplitude_sweeps);
    // n as estimated (the binomial terms of a fractional n, normalised), and
    // p such that the mean stays m_direct.
    const double bn = r.binomial_given ? std::max(1.0, r.binomial.n.value) : 0.0;
    const double bp = r.binomial_given && r.m_direct.given ? std::clamp(r.m_direct.value / bn, 0.0, 1.0) : 0.0;
    r.binomial_n = bn;
    r.binomial_p = bp;
    double binomial_sum = 0.0;
    for (int k = 0; r.binomial_given && k <= std::min(bn, static_cast<double>(max_bins)); ++k) {
        binomial_sum += binomial_probability(bn, bp, k);
    }
    const double binomial_total = binomial_sum > 0.0 ? total / binomial_sum : 0.0;
    // Bins on to where neither prediction expects half a sweep, past the mean.
    int top = static_cast<int>(observed.size()) - 1;
    const double mean = r.poisson_given ? m : 0.0;
    for (int k = top + 1; k <= max_bins; ++k) {
        const double p = r.poisson_given ? total * poisson_probability(m, k) : 0.0;
        const double b = r.binomial_given ? binomial_total * binomial_probability(bn, bp, k) : 0.0;
        if (k > mean && p < 0.5 && b < 0.5) break;
        top = k;
    }
    for (int k = 0; k <= top; ++k) {
        HistogramBin b;
        b.quanta = k;
        b.from_mV = k == 0 ? 0.0 : k == 1 ? threshold : (k - 0.5) * q;
        b.to_mV = k == 0 ? threshold : (k + 0.5) * q;
        b.observed = k < static_cast<int>(observed.size()) ? observed[static_cast<std::size_t>(k)] : 0;
        if (r.poisson_given) b.poisson = total * poisson_probability(m, k);
        if (r.binomial_given) b.binomial = binomial_total * binomial_probability(bn, bp, k);
        r.bins.push_back(b);
    }
    r.histogram_given = true;
    if (r.poisson_given) {
        r.chi2_poisson = chi_squared(r.bins, total, false, 1);
    } else {
        r.chi2_poisson.reason = "no Poisson prediction (m_direct: " + r.m_direct.reason + ")";
    }
    if (r.binomial_given) {
        r.chi2_binomial = chi_squared(r.bins, total, true, 2);
    } else {
        r.chi2_binomial.reason = "no binomial prediction (n: " + r.binomial.n.reason + ")";
    }
}

// Without a sweep that measures an endplate potential.
void no_amplitude_estimates(QuantalReport& r, const std::string& reason) {
    r.m_direct = r.m_direct_miniature = r.m_direct_raw = r.m_variance = r.m_variance_raw = r.dispersion_index =
        r.miniature_mV = not_given(reason);
    r.binomial.p = r.binomial.n = r.binomial_raw.p = r.binomial_raw.n = not_given(reason);
    r.histogram_reason = r.chi2_poisson.reason = r.chi2_binomial.reason = reason;
}

// ---------------------------------------------------------------- the curve's fits

// Least squares of y on x, each point weighted by w, the inverse of its
// variance; the slope's standard error from those variances.
Estimate weighted_slope(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                        double& intercept, const char* what) {
    const std::size_t n = x.size();
    if (n < 2) {
        return not_given("needs " + std::string(what) + " at two calcium values at least, " +
                         count_text(static_cast<long>(n), "was", "were") + " usable");
    }
    double sw = 0.0, mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) sw += w[i], mx += w[i] * x[i], my += w[i] * y[i];
    mx /= sw;
    my /= sw;
    double sxx = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += w[i] * (x[i] - mx) * (x[i] - mx);
        sxy += w[i] * (x[i] - mx) * (y[i] - my);
    }
    if (!(sxx > 0.0)) return not_given("the calcium values are all the same");
    const double slope = sxy / sxx;
    intercept = my - slope * mx;
    return given(slope, std::sqrt(1.0 / sxx));
}

// failures_i ~ binomial(sweeps_i, exp(-exp(a + b x_i))) by Fisher scoring; the
// standard error of b from the inverse information.
struct FailureCounts {
    std::vector<double> x, sweeps, failures;
};

double failures_log_likelihood(const FailureCounts& c, double a, double b) {
    double ll = 0.0;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const double mu = std::exp(a + b * c.x[i]);
        if (c.failures[i] > 0.0) ll -= c.failures[i] * mu;
        const double released = c.sweeps[i] - c.failures[i];
        if (released > 0.0) ll += released * std::log(-std::expm1(-mu));
    }
    return ll;
}

Estimate failures_slope(const FailureCounts& c, double& intercept) {
    const std::size_t n = c.x.size();
    if (n < 2) {
        return not_given("needs failure counts at two calcium values at least, " +
                         count_text(static_cast<long>(n), "was", "were") + " usable");
    }
    double fail = 0.0, total = 0.0;
    for (std::size_t i = 0; i < n; ++i) fail += c.failures[i], total += c.sweeps[i];
    if (fail == 0.0 || fail == total) {
        return not_given(fail == 0.0 ? "no stimulus failed at any calcium value, so the failures fix no slope"
                                     : "every stimulus failed at every calcium value, so the failures fix no slope");
    }
    // Start from the pooled failures and the cube law.
    double b = 3.0;
    double xm = 0.0;
    for (double v : c.x) xm += v;
    xm /= static_cast<double>(n);
    const double pooled = std::clamp(fail / total, 1e-6, 1.0 - 1e-6);
    double a = std::log(-std::log(pooled)) - b * xm;
    double ll = failures_log_likelihood(c, a, b);
    double iaa = 0.0, iab = 0.0, ibb = 0.0;
    bool converged = false;
    for (int iteration = 0; iteration < 200 && !converged; ++iteration) {
        double ua = 0.0, ub = 0.0;
        iaa = iab = ibb = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double mu = std::exp(a + b * c.x[i]);
            const double em1 = std::expm1(mu);
            const double released = c.sweeps[i] - c.failures[i];
            const double u = (std::isfinite(em1) ? mu * released / em1 : 0.0) - mu * c.failures[i];
            const double w = std::isfinite(em1) && em1 > 0.0 ? c.sweeps[i] * mu * mu / em1 : 0.0;
            ua += u;
            ub += u * c.x[i];
            iaa += w;
            iab += w * c.x[i];
            ibb += w * c.x[i] * c.x[i];
        }
        const double det = iaa * ibb - iab * iab;
        if (!(det > 0.0)) break;
        double da = (ibb * ua - iab * ub) / det;
        double db = (iaa * ub - iab * ua) / det;
        // Halve the step until the likelihood does not fall.
        double step = 1.0;
        double next = failures_log_likelihood(c, a + da, b + db);
        while (!(next >= ll - 1e-12) && step > 1e-6) {
            step *= 0.5;
            next = failures_log_likelihood(c, a + step * da, b + step * db);
        }
        a += step * da;
        b += step * db;
        converged = std::fabs(step * db) < 1e-10 && std::fabs(step * da) < 1e-10;
        ll = next;
    }
    const double det = iaa * ibb - iab * iab;
    if (!converged || !(det > 0.0) || !std::isfinite(b) || std::fabs(b) > 100.0) {
        return not_given("the failure counts fix no slope (they do not change with calcium as release does)");
    }
    intercept = a;
    return given(b, std::sqrt(iaa / det));
}

// ---------------------------------------------------------------- JSON

void write_estimate(JsonWriter& w, std::string_view name, const Estimate& e,
                    std::string_view estimates = {}) {
    w.key(name);
    w.open('{', true);
    if (e.lower_given) {
        w.number_member("lower_95", e.lower_95);
    } else {
        w.optional_member("value", e.given, e.value);
        if (e.upper_given) {
            w.number_member("upper_95", e.upper_95);
        } else {
            w.optional_member("se", e.given && e.se_given, e.se);
        }
    }
    w.text_member("estimates", estimates);
    w.text_member("reason", e.reason);
    w.close('}');
}

void write_binomial(JsonWriter& w, std::string_view name, const Binomial& b) {
    w.key(name);
    w.open('{');
    write_estimate(w, "p", b.p);
    write_estimate(w, "n", b.n);
    w.close('}');
}

void write_chi2(JsonWriter& w, std::string_view name, const ChiSquared& c) {
    w.key(name);
    w.open('{', true);
    w.optional_member("value", c.given, c.value);
    w.optional_member("df", c.given, c.df);
    w.optional_member("p", c.given, c.p);
    w.text_member("reason", c.reason);
    w.close('}');
}

std::string summation_text(double f) {
    std::string text = "amplitudes v are corrected to v / (1 - f v / (0 mV - baseline)), f " + number_text(f);
    if (f == default_summation_factor) text += " (McLachlan & Martin 1981, J. Physiol. 311:307)";
    if (f == 1.0) text += " (Martin's original form, which over-corrects this patch)";
    if (f == 0.0) text += ": no correction";
    return text;
}

void write_report_members(JsonWriter& w, const QuantalReport& r) {
    w.integer_member("sweeps", r.sweeps);
    w.integer_member("failures", r.failures);
    w.integer_member("fired", r.fired);
    w.integer_member("fired_left_out", r.fired);
    w.integer_member("direct_sweeps", r.direct_sweeps);
    w.integer_member("left_out", r.left_out);
    w.number_member("calcium_mM", r.conditions.values[static_cast<std::size_t>(Action::set_calcium)]);
    w.number_member("magnesium_mM", r.conditions.values[static_cast<std::size_t>(Action::set_magnesium)]);
    w.number_member("summation_factor", r.summation_factor);
    w.key("summation");
    w.string(summation_text(r.summation_factor));
    w.optional_member("detection_threshold_mV", r.threshold_given, r.detection_threshold_mV);
    w.optional_member("unit_mV", r.unit_given, r.unit_mV);
    w.optional_member("unit_raw_mV", r.unit_given, r.unit_raw_mV);
    w.key("unit_source");
    if (r.unit_given) {
        w.string(r.unit_evoked ? "evoked" : "miniature");
    } else {
        w.null();
    }
    w.integer_member("unit_sweeps", r.unit_sweeps);
    write_estimate(w, "m_true", r.m_true);
    w.key("m_expected");
    w.open('{', true);
    w.optional_member("value", r.m_expected.given, r.m_expected.value);
    w.optional_member("n", r.m_expected.given, r.expected_quanta);
    w.optional_member("p", r.m_expected.given, r.expected_probability);
    w.text_member("reason", r.m_expected.reason);
    w.close('}');
    // With the regime hidden, what each estimates is said for both regimes.
    write_estimate(w, "m_failures", r.m_failures,
                   !r.dispersion_index.given ? std::string_view{}
                   : r.regime_hidden        ? "m if release is Poisson, -n ln(1 - p) if it is binomial"
                   : r.regime_binomial      ? "-n ln(1 - p), above m: release is binomial"
                                            : "m: release is Poisson");
    write_estimate(w, "m_direct", r.m_direct);
    write_estimate(w, "m_direct_miniature", r.m_direct_miniature);
    write_estimate(w, "m_direct_raw", r.m_direct_raw);
    const std::string_view target = !r.dispersion_index.given ? std::string_view{}
                                    : r.regime_hidden        ? "m if release is Poisson, m / (1 - p) if it is binomial"
                                    : r.regime_binomial      ? "m / (1 - p): release is binomial"
                                                             : "m: release is Poisson";
    write_estimate(w, "m_variance", r.m_variance, target);
    write_estimate(w, "m_variance_raw", r.m_variance_raw, target);
    write_binomial(w, "binomial", r.binomial);
    write_binomial(w, "binomial_raw", r.binomial_raw);
    write_estimate(w, "dispersion_index", r.dispersion_index);
    w.key("regime");
    if (r.dispersion_index.given && !r.regime_hidden) {
        w.string(r.regime_binomial ? "binomial" : "poisson");
    } else {
        w.null();
    }
    write_estimate(w, "miniature_amplitude_mV", r.miniature_mV);
    w.number_member("miniature_cv", r.miniature_cv);
    w.key("evoked_amplitude_mV");
    w.open('{', true);
    w.number_member("mean", r.evoked_mean_mV);
    w.number_member("sd", r.evoked_sd_mV);
    w.close('}');
    w.key("chi2");
    w.open('{');
    write_chi2(w, "poisson", r.chi2_poisson);
    write_chi2(w, "binomial", r.chi2_binomial);
    w.close('}');
    w.key("histogram");
    w.open('{');
    w.optional_member("unit_mV", r.histogram_given, r.unit_mV);
    w.text_member("reason", r.histogram_reason);
    w.optional_member("binomial_n", r.binomial_given, r.binomial_n);
    w.optional_member("binomial_p", r.binomial_given, r.binomial_p);
    w.key("bins");
    w.open('[');
    for (const HistogramBin& b : r.bins) {
        w.open('{', true);
        w.integer_member("quanta", b.quanta);
        w.number_member("from_mV", b.from_mV);
        w.number_member("to_mV", b.to_mV);
        w.integer_member("observed", b.observed);
        w.optional_member("poisson", r.poisson_given, b.poisson);
        w.optional_member("binomial", r.binomial_given, b.binomial);
        w.close('}');
    }
    w.close(']');
    w.close('}');
    w.key("warnings");
    w.open('[');
    for (const std::string& text : r.warnings) w.string(text);
    w.close(']');
}

void write_method(JsonWriter& w) {
    w.key("method");
    w.open('{');
    w.key("evoked_window_steps");
    w.open('[', true);
    w.integer(evoked_first_step);
    w.integer(evoked_last_step);
    w.close(']');
    w.integer_member("baseline_step", baseline_step);
    w.integer_member("miniature_window_steps", miniature_window_steps);
    w.number_member("detection_threshold_fraction", detection_threshold_fraction);
    w.key("failures");
    w.string("a sweep that did not fire with an evoked amplitude below the detection threshold, "
             "0.3 x the mean miniature amplitude of the same sweeps");
    w.key("unit");
    w.string("the mean corrected amplitude of the lowest cluster of evoked amplitudes (one quantum) when it "
             "holds 5 sweeps or more, else 0.94 x the mean corrected miniature");
    w.key("fired");
    w.string("sweeps where the fibre fired are left out of the amplitude estimates and the histogram");
    w.close('}');
}

void write_head(JsonWriter& w, std::string_view protocol, bool seeded, std::uint64_t seed) {
    w.key("protocol");
    w.string(protocol);
    // Seeds reach 2^64 - 1, beyond a signed 64-bit integer.
    w.key("seed");
    if (seeded) {
        w.unsigned_integer(seed);
    } else {
        w.null();
    }
}

}  // namespace

// ---------------------------------------------------------------- public

model::NerveRelease release_under(const Conditions& conditions) {
    // The settings carried into a model's bath and drugs the way a protocol
    // sets them.
    const auto scratch = std::make_unique<model::JunctionModel>();
    for (const SettingInfo& s : settings()) {
        Command set;
        set.action = s.action;
        set.value = conditions.values[static_cast<std::size_t>(s.action)];
        apply_setting(*scratch, set);
    }
    return model::nerve_release(scratch->bath, scratch->drugs);
}

long nerve_sweep_count(const ParsedProtocol& protocol) {
    long n = 0;
    for (const Command& c : protocol.commands) {
        if (c.action == Action::nerve_sweeps) n += c.pause_step >= 0 ? 1 : c.count;
    }
    return n;
}

std::vector<QuantalBatch> quantal_batches(const ParsedProtocol& protocol) {
    std::vector<QuantalBatch> batches;
    long started = 0;  // sweeps started so far
    for (const Command& c : protocol.commands) {
        switch (c.action) {
        case Action::quantal_begin: {
            QuantalBatch b;
            b.asked = c.count;
            b.first_sweep = started + 1;
            batches.push_back(b);
            break;
        }
        case Action::quantal_end: batches.back().sweeps = started + 1 - batches.back().first_sweep; break;
        case Action::curve_point: batches.back().curve_point = true; break;
        case Action::nerve_sweeps:
        case Action::direct_sweeps: started += c.pause_step >= 0 ? 1 : c.count; break;
        default: break;
        }
    }
    return batches;
}

bool QuantalCollector::sweep(const SweepRecord& record) {
    if (record.kind == model::StimulusKind::direct) {
        ++direct_sweeps;
        return true;
    }
    const SweepMeasures m = measure_sweep(record);
    if (!record.complete() || !m.evoked || !m.miniature) {
        ++left_out;
        return true;
    }
    if (sweeps.empty()) first_conditions = record.conditions;
    if (!release_known_ || release_conditions_.values != record.conditions.values) {
        release_ = release_under(record.conditions);
        release_conditions_ = record.conditions;
        release_known_ = true;
    }
    expected_sum += release_.quanta * release_.probability;
    quanta_sum += release_.quanta;
    probability_sum += release_.probability;
    QuantalSweep s;
    s.evoked_amplitude_mV = m.evoked_amplitude_mV;
    s.miniature_amplitude_mV = m.miniature_amplitude_mV;
    s.quantal_content = record.quantal_content;
    s.baseline_mV = static_cast<float>(m.baseline_mV);
    s.miniature_baseline_mV = static_cast<float>(m.miniature_baseline_mV);
    s.fired = m.fired;
    sweeps.push_back(s);
    return true;
}

double upper_incomplete_gamma(double a, double x) {
    if (!(a > 0.0) || !(x >= 0.0)) return NAN;
    if (x == 0.0) return 1.0;
    if (std::isinf(x)) return 0.0;
    const double log_prefix = a * std::log(x) - x - std::lgamma(a);
    constexpr double epsilon = 1e-15;
    if (x < a + 1.0) {
        // The series of the lower function P.
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < 1000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * epsilon) break;
        }
        return std::max(0.0, 1.0 - sum * std::exp(log_prefix));
    }
    // The continued fraction of Q, by the modified Lentz method.
    constexpr double tiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < epsilon) break;
    }
    return std::exp(log_prefix) * h;
}

QuantalReport analyse_quanta(const QuantalCollector& c, double f) {
    QuantalReport r;
    r.summation_factor = f;
    r.direct_sweeps = c.direct_sweeps;
    r.left_out = c.left_out;
    r.conditions = c.sweeps.empty() ? start_up_conditions() : c.first_conditions;
    r.sweeps = static_cast<long>(c.sweeps.size());
    if (c.sweeps.empty()) {
        std::string reason = "no nerve sweep was measured";
        if (c.left_out > 0) reason += " (" + count_text(c.left_out, "nerve sweep", "nerve sweeps") + " did not run to the end)";
        r.m_true = r.m_expected = r.m_failures = not_given(reason);
        no_amplitude_estimates(r, reason);
        return r;
    }
    const double n = static_cast<double>(r.sweeps);
    r.m_expected = given(c.expected_sum / n, 0.0);
    r.m_expected.se_given = false;
    r.expected_quanta = c.quanta_sum / n;
    r.expected_probability = c.probability_sum / n;

    const Miniatures minis = measure_miniatures(c.sweeps, f);
    // Every sweep fired: nothing is below any threshold, and no amplitude
    // is measured.
    r.threshold_given = minis.raw.count() > 0.0;
    r.detection_threshold_mV = detection_threshold_fraction * minis.raw.mean();
    const Amplitudes a = measure_amplitudes(c.sweeps, r.threshold_given ? r.detection_threshold_mV : -HUGE_VAL, f);
    r.failures = a.failures;
    r.fired = a.fired;
    r.amplitude_sweeps = r.sweeps - r.fired;
    r.m_true = given(a.contents.mean(), std::sqrt(a.contents.variance() / n));
    r.m_failures = failures_estimate(r.sweeps, r.failures);
    r.evoked_mean_mV = a.raw.mean();
    r.evoked_sd_mV = a.raw.sd();

    const std::string fired_reason =
        "the fibre fired in every sweep, so none measures an endplate potential: lower the calcium, raise the "
        "magnesium or add tubocurarine";
    if (!r.threshold_given) {
        no_amplitude_estimates(r, fired_reason);
        r.warnings.push_back("the fibre fired in every sweep: only the failures can be counted");
        return r;
    }
    if (r.fired > 0) {
        r.warnings.push_back("the fibre fired in " + std::to_string(r.fired) + " of " +
                             count_text(r.sweeps, "sweep", "sweeps") +
                             ": those sweeps are left out of the amplitude estimates, which therefore read low");
    }
    r.miniature_mV = given(minis.raw.mean(), std::sqrt(minis.raw.variance() / minis.raw.count()));
    r.miniature_cv = minis.raw.mean() > 0.0 ? minis.raw.sd() / minis.raw.mean() : 0.0;

    const Unit unit = find_unit(c.sweeps, a, minis, r.detection_threshold_mV, f);
    r.unit_given = true;
    r.unit_evoked = unit.evoked;
    r.unit_sweeps = unit.sweeps;
    r.unit_mV = unit.corrected_mV;
    r.unit_raw_mV = unit.raw_mV;
    if (unit.raw_mV < 2.0 * r.detection_threshold_mV) {
        r.warnings.push_back("one quantum (" + number_text(unit.raw_mV) + " mV) is less than twice the detection "
                             "threshold (" + number_text(r.detection_threshold_mV) +
                             " mV): some single quanta may be counted as failures");
    }

    r.m_direct = direct_estimate(a.corrected, unit.corrected_mV, unit.corrected_variance, unit.count);
    r.m_direct_raw = direct_estimate(a.raw, unit.raw_mV, unit.raw_variance, unit.count);
    r.m_direct_miniature = direct_estimate(a.corrected, minis.corrected.mean(), minis.corrected.variance(),
                                           minis.corrected.count());
    r.m_variance = variance_estimate(a.corrected);
    r.m_variance_raw = variance_estimate(a.raw);
    const BinomialFit fit = binomial_estimate(a.corrected, unit.corrected_mV);
    r.binomial = fit.binomial;
    r.dispersion_index = fit.dispersion;
    r.regime_binomial = fit.dispersion.given && fit.dispersion.value + 2.0 * fit.dispersion.se < 1.0;
    r.binomial_raw = binomial_estimate(a.raw, unit.raw_mV).binomial;

    build_histogram(r, c.sweeps, f);
    return r;
}

double model_curve_at(const QuantalCurve& curve, double calcium_mM) {
    Conditions c = curve.model_conditions;
    c.values[static_cast<std::size_t>(Action::set_calcium)] = calcium_mM;
    const model::NerveRelease release = release_under(c);
    return release.quanta * release.probability;
}

void hide_from_student(QuantalReport& r, const ReportHiding& hiding) {
    if (hiding.m_true) r.m_true = not_given(std::string(hidden_reason));
    if (hiding.m_expected) {
        r.m_expected = not_given(std::string(hidden_reason));
        r.expected_quanta = r.expected_probability = 0.0;
    }
    if (hiding.regime) {
        r.regime_hidden = true;
        r.regime_binomial = false;
    }
}

void hide_from_student(QuantalCurve& curve, const ReportHiding& hiding) {
    for (CurvePoint& p : curve.points) hide_from_student(p.report, hiding);
    if (hiding.m_true) {
        curve.slope_true = not_given(std::string(hidden_reason));
        curve.intercept_true = 0.0;
    }
    if (hiding.m_expected) curve.model_given = false;
}

void fit_curve(QuantalCurve& curve) {
    FailureCounts counts;
    std::vector<double> x, y, w, xt, yt, wt;
    curve.model_given = false;
    for (CurvePoint& p : curve.points) {
        const QuantalReport& r = p.report;
        const double lx = std::log(p.calcium_mM);
        if (!curve.model_given && r.sweeps > 0) {
            curve.model_given = true;
            curve.model_conditions = r.conditions;
        }
        p.used = r.sweeps > 0;
        p.reason = p.used ? "" : "no nerve sweep was measured";
        if (p.used) {
            counts.x.push_back(lx);
            counts.sweeps.push_back(static_cast<double>(r.sweeps));
            counts.failures.push_back(static_cast<double>(r.failures));
        }
        const Estimate& e = r.m_direct;
        p.used_direct = false;
        if (r.sweeps == 0) {
            p.reason_direct = "no nerve sweep was measured";
        } else if (r.fired > 0) {
            p.reason_direct = "the fibre fired in " + std::to_string(r.fired) + " of " +
                              count_text(r.sweeps, "sweep", "sweeps") + ", so m_direct reads low";
        } else if (!e.given) {
            p.reason_direct = "no m_direct: " + e.reason;
        } else if (e.value <= 0.0) {
            p.reason_direct = "no release: every stimulus failed";
        } else if (!e.se_given || !(e.se > 0.0)) {
            p.reason_direct = "m_direct has no standard error";
        } else {
            p.used_direct = true;
            p.reason_direct.clear();
            x.push_back(lx);
            y.push_back(std::log(e.value));
            w.push_back(e.value * e.value / (e.se * e.se));
        }
        if (p.used_direct && r.m_true.given && r.m_true.value > 0.0 && r.m_true.se > 0.0) {
            xt.push_back(lx);
            yt.push_back(std::log(r.m_true.value));
            wt.push_back(r.m_true.value * r.m_true.value / (r.m_true.se * r.m_true.se));
        }
    }
    curve.slope = failures_slope(counts, curve.intercept);
    curve.slope_direct = weighted_slope(x, y, w, curve.intercept_direct, "m_direct");
    curve.slope_true = weighted_slope(xt, yt, wt, curve.intercept_true, "m_true");
}

QuantalCurve run_quantal_curve(model::JunctionModel& model, Conditions& conditions,
                               const ParsedProtocol& protocol, std::span<const double> calcium_mM, double f) {
    QuantalCurve curve;
    const long nerve = nerve_sweep_count(protocol);
    for (double calcium : calcium_mM) {
        Command set;
        set.action = Action::set_calcium;
        set.value = calcium;
        apply_setting(model, set);
        apply_to_conditions(conditions, set);
        QuantalCollector collector;
        collector.sweeps.reserve(static_cast<std::size_t>(std::clamp(nerve, 0L, max_quantal_sweeps)));
        run_protocol(model, conditions, protocol, collector);
        CurvePoint point;
        point.calcium_mM = calcium;
        point.report = analyse_quanta(collector, f);
        curve.points.push_back(std::move(point));
    }
    fit_curve(curve);
    return curve;
}

namespace {

// The report as one JSON object; a class's pooled report names its members
// (a class list is never empty) where a run of one student names the seed.
void write_report_object(Output& out, const QuantalReport& report, std::string_view protocol, bool seeded,
                         std::uint64_t seed, std::span<const ClassMember> members) {
    JsonWriter w(out);
    w.open('{');
    write_head(w, protocol, seeded, seed);
    if (!members.empty()) {
        w.key("class");
        w.open('[');
        for (const ClassMember& m : members) {
            w.open('{');
            w.key("name");
            w.string(m.name);
            w.key("seed");
            w.unsigned_integer(m.seed);
            w.close('}');
        }
        w.close(']');
    }
    write_method(w);
    write_report_members(w, report);
    w.close('}');
}

}  // namespace

void write_quantal_json(Output& out, const QuantalReport& report, std::string_view protocol, bool seeded,
                        std::uint64_t seed) {
    write_report_object(out, report, protocol, seeded, seed, {});
}

void write_quantal_json(Output& out, const QuantalReport& report, std::string_view protocol,
                        std::span<const ClassMember> members) {
    write_report_object(out, report, protocol, false, 0, members);
}

void write_quantal_csv(Output& out, const QuantalReport& r) {
    // A reason holds no comma or quote; it is quoted all the same, so that
    // a later one may.
    const auto quoted_text = [&](std::string_view text) {
        out.character('"');
        for (char c : text) {
            if (c == '"') out.character('"');
            out.character(c);
        }
        out.character('"');
    };
    const auto row = [&](std::string_view name, const Estimate& e) {
        out.text(name);
        out.character(',');
        if (e.given && !e.lower_given) out.number(e.value);
        out.character(',');
        if (e.given && e.se_given && !e.upper_given && !e.lower_given) out.number(e.se);
        out.character(',');
        if (e.lower_given) out.number(e.lower_95);
        out.character(',');
        if (e.upper_given) out.number(e.upper_95);
        out.character(',');
        if (!e.reason.empty()) quoted_text(e.reason);
        out.character('\n');
    };
    const auto plain = [&](std::string_view name, bool given, double value) {
        Estimate e;
        e.given = given;
        e.value = value;
        e.se_given = false;
        row(name, e);
    };
    out.text("estimate,value,se,lower_95,upper_95,reason\n");
    plain("sweeps", true, static_cast<double>(r.sweeps));
    plain("failures", true, static_cast<double>(r.failures));
    plain("fired_left_out", true, static_cast<double>(r.fired));
    plain("summation_factor", true, r.summation_factor);
    plain("detection_threshold_mV", r.threshold_given, r.detection_threshold_mV);
    plain("unit_mV", r.unit_given, r.unit_mV);
    row("miniature_mV", r.miniature_mV);
    row("m_failures", r.m_failures);
    row("m_direct", r.m_direct);
    row("m_direct_miniature", r.m_direct_miniature);
    row("m_direct_raw", r.m_direct_raw);
    row("m_variance", r.m_variance);
    row("binomial_p", r.binomial.p);
    row("binomial_n", r.binomial.n);
    row("dispersion_index", r.dispersion_index);
    if (r.regime_hidden) {
        row("regime_binomial", not_given(std::string(hidden_reason)));
    } else {
        plain("regime_binomial", true, r.regime_binomial ? 1.0 : 0.0);
    }
    plain("chi2_poisson", r.chi2_poisson.given, r.chi2_poisson.value);
    plain("chi2_poisson_df", r.chi2_poisson.given, r.chi2_poisson.df);
    plain("chi2_poisson_p", r.chi2_poisson.given, r.chi2_poisson.p);
    plain("chi2_binomial", r.chi2_binomial.given, r.chi2_binomial.value);
    plain("chi2_binomial_df", r.chi2_binomial.given, r.chi2_binomial.df);
    plain("chi2_binomial_p", r.chi2_binomial.given, r.chi2_binomial.p);
    row("m_true", r.m_true);
    row("m_expected", r.m_expected);
    out.text("\nquanta,from_mV,to_mV,observed,poisson,binomial\n");
    for (const HistogramBin& b : r.bins) {
        out.integer(b.quanta);
        out.character(',');
        out.number(b.from_mV);
        out.character(',');
        out.number(b.to_mV);
        out.character(',');
        out.integer(b.observed);
        out.character(',');
        out.number(b.poisson);
        out.character(',');
        out.number(b.binomial);
        out.character('\n');
    }
}

void write_curve_json(Output& out, const QuantalCurve& curve, std::string_view protocol, bool seeded,
                      std::uint64_t seed) {
    JsonWriter w(out);
    w.open('{');
    write_head(w, protocol, seeded, seed);
    write_method(w);
    write_estimate(w, "slope", curve.slope);
    write_estimate(w, "slope_direct", curve.slope_direct);
    write_estimate(w, "slope_true", curve.slope_true);
    w.key("cooperativity");
    w.string("the model releases with a calcium cooperativity of 3, so its log-log slope is 3 (1 - p); "
             "frog junctions give about 4 (Dodge & Rahamimoff 1967, J. Physiol. 193:419)");
    w.key("points");
    w.open('[');
    for (const CurvePoint& p : curve.points) {
        w.open('{');
        w.key("used");
        w.boolean(p.used);
        w.text_member("reason", p.reason);
        w.key("used_direct");
        w.boolean(p.used_direct);
        w.text_member("reason_direct", p.reason_direct);
        write_report_members(w, p.report);
        w.close('}');
    }
    w.close(']');
    w.close('}');
}

}  // namespace endplate::run
