#include <cmath>
#include <limits>

#include "model/junction_model.h"

namespace endplate::model {

namespace {

using C = ModelConstants;

constexpr double stored_pi = 3.141592654;
// Above 2^53 a double no longer counts whole trials.
constexpr double largest_trial_count = 9007199254740992.0;

double small_mean_count(RandomStream& stream, double mean, double trials) {
    // A Poisson count: deviates are multiplied until the product first falls
    // below e^-mean; the deviate that takes it there is not counted.
    const double limit = std::exp(-mean);
    double product = 1.0;
    double count = -1.0;
    do {
        count += 1.0;
        product *= uniform_deviate(stream);
    } while (product >= limit && count < trials);
    return count;
}

double rejection_count(RandomStream& stream, double p, double mean, double trials) {
    // Candidates from a Lorentzian around the mean, accepted against the
    // binomial density.
    const double log_gamma_trials = log_gamma(trials + 1.0);
    const double q = 1.0 - p;
    const double log_p = std::log(p);
    const double log_q = std::log(q);
    const double spread = std::sqrt(mean * 2.0 * q);
    for (;;) {
        double y;
        double candidate;
        do {
            const double u = uniform_deviate(stream);
            y = std::tan(stored_pi * u);
            candidate = spread * y + mean;
        } while (candidate < 0.0 || trials - candidate <= -1.0);
        candidate = std::trunc(candidate);
        const double t = 1.2 * spread * (1.0 + y * y) *
                         std::exp(log_gamma_trials - log_gamma(candidate + 1.0) -
                                  log_gamma(trials - candidate + 1.0) + candidate * log_p +
                                  (trials - candidate) * log_q);
        if (uniform_deviate(stream) <= t) return candidate;
    }
}

}  // namespace

void seed_random_stream(RandomStream& stream, std::uint64_t seed) {
    // One round of the splitmix64 finaliser spreads neighbouring seeds over
    // the whole state space; the generator's state is its low 32 bits.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z = z ^ (z >> 31);
    stream.state = static_cast<std::uint32_t>(z);
}

int next_draw(RandomStream& stream) {
    stream.state = stream.state * 214013u + 2531011u;
    return static_cast<int>((stream.state >> 16) & 0x7FFFu);
}

double uniform_deviate(RandomStream& stream) {
    return static_cast<double>(next_draw(stream)) * 3.051850947599719e-05;
}

double random_factor(RandomStream& stream, double spread) {
    const double w = static_cast<double>(next_draw(stream)) * 6.103515625e-05 - 1.0;
    return 1.0 + spread * w;
}

double log_gamma(double x) {
    static constexpr double coefficients[6] = {76.18009173,    -86.50532033,   24.01409822,
                                               -1.231739516,   0.00120858003, -5.36382e-06};
    double z = x - 1.0;
    double tmp = z + 5.5;
    tmp = (z + 0.5) * std::log(tmp) - tmp;
    double ser = 1.0;
    for (const double kappa : coefficients) {
        z = z + 1.0;
        ser = ser + kappa / z;
    }
    return std::log(2.50662827465 * ser) + tmp;
}

double binomial_deviate(RandomStream& stream, double pp, double trials) {
    // Inputs without a meaningful count (only reachable through degenerate
    // bath or drug values) release nothing rather than loop for ever.
    if (std::isnan(pp) || !(trials <= largest_trial_count)) return 0.0;

    const double p = pp <= 0.5 ? pp : 1.0 - pp;
    const double mean = p * trials;
    double count = 0.0;
    if (trials <= 25.0) {
        for (double j = 1.0; j <= trials; j += 1.0) {
            if (uniform_deviate(stream) < p) count += 1.0;
        }
    } else if (mean < 1.0) {
        count = small_mean_count(stream, mean, trials);
    } else {
        count = rejection_count(stream, p, mean, trials);
    }
    return p != pp ? trials - count : count;
}

NerveRelease nerve_release(const BathConcentrations& bath, const DrugConcentrations& drugs) {
    const double dap = drugs.diaminopyridine;

    const double r =
        ((C::release_dap_gain * dap / (C::k_diaminopyridine + dap) + 1.0) / bath.magnesium) *
        bath.calcium;
    static_assert(C::release_power == 3);
    const double r3 = r * r * r;
    NerveRelease release;
    // Without magnesium the ratio is infinite; the probability takes its limit.
    release.probability = r3 == std::numeric_limits<double>::infinity() ? 1.0 : r3 / (r3 + 1.0);

    release.quanta = (dap / (C::pool_dap_scale * C::k_diaminopyridine + dap) + 1.0) *
                     C::releasable_pool;
    if (bath.sodium < C::conduction_min_sodium ||
        bath.potassium > C::conduction_max_potassium ||
        C::conduction_max_ttx_ratio * C::k_tetrodotoxin < drugs.tetrodotoxin) {
        release.quanta = 0.0;
    }
    return release;
}

void start_nerve_sweep(JunctionModel& model) {
    const NerveRelease release = nerve_release(model.bath, model.drugs);
    model.sweep.quantal_content = binomial_deviate(model.random, release.probability, release.quanta);
    model.sweep.running = true;
    model.sweep.first_step = true;
    model.sweep.diverged = false;
    model.sweep.kind = StimulusKind::nerve;
}

}  // namespace endplate::model
