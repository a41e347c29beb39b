#include "experiment/quantal.h"

#include <algorithm>
#include <cmath>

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

struct Moments {
    double mean = 0.0;
    double variance = 0.0;  // sample variance, n - 1
    double m3 = 0.0;        // central moments, n
    double m4 = 0.0;
};

Moments moments(const std::vector<double>& x) {
    Moments m;
    const double n = static_cast<double>(x.size());
    if (x.empty()) return m;
    double sum = 0.0;
    for (double v : x) sum += v;
    m.mean = sum / n;
    double s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (double v : x) {
        const double d = v - m.mean;
        s2 += d * d;
        s3 += d * d * d;
        s4 += d * d * d * d;
    }
    m.variance = x.size() > 1 ? s2 / (n - 1.0) : 0.0;
    m.m3 = s3 / n;
    m.m4 = s4 / n;
    return m;
}

// The amplitude a quantum would have added at the resting driving force.
double corrected(double amplitude_mV, double baseline_mV) {
    return summation_corrected_mV(amplitude_mV, baseline_mV, 1.0);
}

std::string count_text(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void write_estimate(JsonWriter& w, std::string_view name, const Estimate& e) {
    w.key(name);
    w.open('{', true);
    w.optional_member("value", e.given, e.value);
    w.optional_member("se", e.given && e.se_given, e.se);
    w.text_member("reason", e.reason);
    w.close('}');
}

void write_report_members(JsonWriter& w, const QuantalReport& r) {
    w.integer_member("sweeps", r.sweeps);
    w.integer_member("failures", r.failures);
    w.integer_member("fired", r.fired);
    w.integer_member("direct_sweeps", r.direct_sweeps);
    w.integer_member("left_out", r.left_out);
    w.number_member("calcium_mM", r.conditions.values[static_cast<std::size_t>(Action::set_calcium)]);
    w.number_member("magnesium_mM", r.conditions.values[static_cast<std::size_t>(Action::set_magnesium)]);
    write_estimate(w, "m_true", r.m_true);
    write_estimate(w, "m_failures", r.m_failures);
    write_estimate(w, "m_direct", r.m_direct);
    write_estimate(w, "m_variance", r.m_variance);
    write_estimate(w, "miniature_amplitude_mV", r.miniature_mV);
    w.key("evoked_amplitude_mV");
    w.open('{', true);
    w.number_member("mean", r.evoked_mean_mV);
    w.number_member("sd", r.evoked_sd_mV);
    w.close('}');
    w.key("histogram");
    w.open('{');
    w.optional_member("unit_mV", r.histogram_given, r.unit_mV);
    w.text_member("reason", r.histogram_reason);
    w.text_member("poisson_reason", r.poisson_reason);
    w.key("bins");
    w.open('[');
    for (const HistogramBin& b : r.bins) {
        w.open('{', true);
        w.integer_member("quanta", b.quanta);
        w.number_member("from_mV", b.from_mV);
        w.number_member("to_mV", b.to_mV);
        w.integer_member("observed", b.observed);
        w.optional_member("poisson", r.poisson_given, b.poisson);
        w.close('}');
    }
    w.close(']');
    w.close('}');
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
    w.number_member("detection_threshold_mV", detection_threshold_mV);
    w.key("nonlinear_summation");
    w.string("m_direct and m_variance take each amplitude v as v / (1 - v / (0 mV - baseline))");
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

// Least squares of y on x; the slope's standard error needs three points.
Estimate fitted_slope(const std::vector<double>& x, const std::vector<double>& y, double& intercept,
                      const char* what) {
    const std::size_t n = x.size();
    if (n < 2) {
        return not_given("needs " + std::string(what) + " at two calcium values at least, " +
                         count_text(static_cast<long>(n), "was", "were") + " given");
    }
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (sxx == 0.0) return not_given("the calcium values are all the same");
    const double slope = sxy / sxx;
    intercept = my - slope * mx;
    Estimate e = given(slope, 0.0);
    if (n < 3) {
        e.se_given = false;
        e.reason = "its standard error needs three calcium values";
        return e;
    }
    double ssr = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = y[i] - (intercept + slope * x[i]);
        ssr += r * r;
    }
    e.se = std::sqrt(ssr / static_cast<double>(n - 2) / sxx);
    return e;
}

}  // namespace

bool QuantalCollector::sweep(const SweepRecord& record) {
    if (record.kind == model::StimulusKind::direct) {
        ++direct_sweeps;
        return true;
    }
    const SweepMeasures m = measure_sweep(record);
    if (!record.complete() || !m.evoked) {
        ++left_out;
        return true;
    }
    if (sweeps.empty()) first_conditions = record.conditions;
    QuantalSweep s;
    s.quantal_content = record.quantal_content;
    s.baseline_mV = m.baseline_mV;
    s.evoked_amplitude_mV = m.evoked_amplitude_mV;
    s.fired = m.fired;
    s.miniature = m.miniature;
    s.miniature_baseline_mV = m.miniature_baseline_mV;
    s.miniature_amplitude_mV = m.miniature_amplitude_mV;
    sweeps.push_back(s);
    return true;
}

QuantalReport analyse_quanta(const QuantalCollector& c) {
    QuantalReport r;
    r.direct_sweeps = c.direct_sweeps;
    r.left_out = c.left_out;
    r.conditions = c.sweeps.empty() ? start_up_conditions() : c.first_conditions;
    r.sweeps = static_cast<long>(c.sweeps.size());
    if (c.sweeps.empty()) {
        std::string reason = "no nerve sweep was measured";
        if (c.left_out > 0) reason += " (" + count_text(c.left_out, "nerve sweep", "nerve sweeps") + " did not run to the end)";
        r.m_true = r.m_failures = r.m_direct = r.m_variance = r.miniature_mV = not_given(reason);
        r.histogram_reason = reason;
        return r;
    }
    const double n = static_cast<double>(r.sweeps);

    std::vector<double> contents, measured, amplitudes, minis, minis_corrected;
    for (const QuantalSweep& s : c.sweeps) {
        contents.push_back(s.quantal_content);
        const bool failure = s.evoked_amplitude_mV < detection_threshold_mV;
        if (failure) ++r.failures;
        if (s.fired) ++r.fired;
        measured.push_back(failure ? 0.0 : s.evoked_amplitude_mV);
        amplitudes.push_back(failure ? 0.0 : corrected(s.evoked_amplitude_mV, s.baseline_mV));
        if (s.miniature) {
            minis.push_back(s.miniature_amplitude_mV);
            minis_corrected.push_back(corrected(s.miniature_amplitude_mV, s.miniature_baseline_mV));
        }
    }

    const Moments q = moments(contents);
    r.m_true = given(q.mean, std::sqrt(q.variance / n));

    if (r.failures == 0) {
        r.m_failures = not_given("no failures: every stimulus released transmitter");
    } else {
        const double f = static_cast<double>(r.failures);
        r.m_failures = given(std::log(n / f), std::sqrt((n - f) / (n * f)));
    }

    const Moments raw = moments(measured);
    r.evoked_mean_mV = raw.mean;
    r.evoked_sd_mV = std::sqrt(raw.variance);

    const Moments mini = moments(minis);
    const Moments mini_c = moments(minis_corrected);
    const double m_count = static_cast<double>(minis.size());
    const bool have_miniature = !minis.empty() && mini.mean >= detection_threshold_mV;
    if (have_miniature) {
        r.miniature_mV = given(mini.mean, std::sqrt(mini.variance / m_count));
    } else {
        r.miniature_mV = not_given(minis.empty() ? "no miniature was measured"
                                                 : "the miniatures lie below the detection threshold");
    }

    const std::string fired_reason =
        "the fibre fired in " + std::to_string(r.fired) + " of " + count_text(r.sweeps, "sweep", "sweeps") +
        ", so those sweeps measure no endplate potential: lower the calcium, raise the magnesium or add "
        "tubocurarine";
    const Moments x = moments(amplitudes);
    if (r.fired > 0) {
        r.m_direct = not_given(fired_reason);
    } else if (!have_miniature) {
        r.m_direct = not_given("needs a miniature above the detection threshold");
    } else {
        const double value = x.mean / mini_c.mean;
        const double se2 = x.variance / n / (mini_c.mean * mini_c.mean) +
                           x.mean * x.mean * mini_c.variance / (m_count * std::pow(mini_c.mean, 4));
        r.m_direct = given(value, std::sqrt(se2));
    }

    if (r.fired > 0) {
        r.m_variance = not_given(fired_reason);
    } else if (r.sweeps < 2) {
        r.m_variance = not_given("needs two sweeps at least");
    } else if (x.variance <= 0.0) {
        r.m_variance = not_given(x.mean == 0.0 ? "every stimulus failed, so the amplitudes do not vary"
                                               : "the evoked amplitudes do not vary");
    } else {
        const double s2 = x.variance;
        const double value = x.mean * x.mean / s2;
        const double var_ln_mean = s2 / (n * x.mean * x.mean);
        const double var_ln_s2 = (x.m4 - s2 * s2) / (n * s2 * s2);
        const double cov = x.m3 / (n * x.mean * s2);
        const double var_ln = std::max(0.0, 4.0 * var_ln_mean + var_ln_s2 - 4.0 * cov);
        r.m_variance = given(value, value * std::sqrt(var_ln));
    }

    if (r.fired > 0) {
        r.histogram_reason = fired_reason;
        return r;
    }
    if (!have_miniature) {
        r.histogram_reason = "its unit, the mean miniature amplitude, needs a miniature above the detection threshold";
        return r;
    }
    r.histogram_given = true;
    r.unit_mV = mini.mean;
    int top = 0;
    std::vector<long> observed(1, 0);
    for (double a : measured) {
        int k = 0;
        if (a > 0.0) k = std::max(1, static_cast<int>(std::floor(a / r.unit_mV + 0.5)));
        constexpr int max_bins = 200;
        k = std::min(k, max_bins);
        if (k >= static_cast<int>(observed.size())) observed.resize(static_cast<std::size_t>(k) + 1, 0);
        ++observed[static_cast<std::size_t>(k)];
        top = std::max(top, k);
    }
    r.poisson_given = r.m_failures.given;
    if (!r.poisson_given) r.poisson_reason = "the prediction comes from m_failures: " + r.m_failures.reason;
    if (r.poisson_given) {
        // Bins on to where fewer than half a sweep is expected, past the mean.
        const double m = r.m_failures.value;
        double p = n * std::exp(-m);
        for (int k = 0; k < 200; ++k) {
            if (k > top && k > m && p < 0.5) break;
            top = std::max(top, k);
            p *= m / (k + 1);
        }
    }
    double p = r.poisson_given ? n * std::exp(-r.m_failures.value) : 0.0;
    for (int k = 0; k <= top; ++k) {
        HistogramBin b;
        b.quanta = k;
        b.from_mV = k == 0 ? 0.0 : k == 1 ? detection_threshold_mV : (k - 0.5) * r.unit_mV;
        b.to_mV = k == 0 ? detection_threshold_mV : (k + 0.5) * r.unit_mV;
        b.observed = k < static_cast<int>(observed.size()) ? observed[static_cast<std::size_t>(k)] : 0;
        b.poisson = p;
        if (r.poisson_given) p *= r.m_failures.value / (k + 1);
        r.bins.push_back(b);
    }
    return r;
}

void fit_curve(QuantalCurve& curve) {
    std::vector<double> x, y, xt, yt;
    for (const CurvePoint& p : curve.points) {
        if (p.report.m_direct.given && p.report.m_direct.value > 0.0) {
            x.push_back(std::log(p.calcium_mM));
            y.push_back(std::log(p.report.m_direct.value));
        }
        if (p.report.m_true.given && p.report.m_true.value > 0.0) {
            xt.push_back(std::log(p.calcium_mM));
            yt.push_back(std::log(p.report.m_true.value));
        }
    }
    curve.slope = fitted_slope(x, y, curve.intercept, "m_direct");
    curve.slope_true = fitted_slope(xt, yt, curve.intercept_true, "m_true");
}

QuantalCurve run_quantal_curve(model::JunctionModel& model, Conditions& conditions,
                               const ParsedProtocol& protocol, std::span<const double> calcium_mM) {
    QuantalCurve curve;
    for (double calcium : calcium_mM) {
        Command set;
        set.action = Action::set_calcium;
        set.value = calcium;
        apply_setting(model, set);
        apply_to_conditions(conditions, set);
        QuantalCollector collector;
        run_protocol(model, conditions, protocol, collector);
        curve.points.push_back({calcium, analyse_quanta(collector)});
    }
    fit_curve(curve);
    return curve;
}

void write_quantal_json(Output& out, const QuantalReport& report, std::string_view protocol, bool seeded,
                        std::uint64_t seed) {
    JsonWriter w(out);
    w.open('{');
    write_head(w, protocol, seeded, seed);
    write_method(w);
    write_report_members(w, report);
    w.close('}');
}

void write_curve_json(Output& out, const QuantalCurve& curve, std::string_view protocol, bool seeded,
                      std::uint64_t seed) {
    JsonWriter w(out);
    w.open('{');
    write_head(w, protocol, seeded, seed);
    write_method(w);
    write_estimate(w, "slope", curve.slope);
    write_estimate(w, "slope_true", curve.slope_true);
    w.key("points");
    w.open('[');
    for (const CurvePoint& p : curve.points) {
        w.open('{');
        write_report_members(w, p.report);
        w.close('}');
    }
    w.close(']');
    w.close('}');
}

}  // namespace endplate::run
