#include <cmath>
#include <cstdint>
#include <limits>

#include "compat/std_compat.h"

#include "model/extended_precision.h"
#include "model/junction_model.h"

namespace endplate::model {

namespace {

using C = ModelConstants;

bool same_bits(double a, double b) {
    return compat::bit_cast<std::uint64_t>(a) == compat::bit_cast<std::uint64_t>(b);
}

// The factors of the endplate conductances, by the formulas of the step.
double evoked_rise(double t) { return 1.0 - std::exp(-t / C::evoked_rise_tau); }
double miniature_rise(double t) { return 1.0 - std::exp(-t / C::miniature_rise_tau); }
double decay(double t, double decay_tau) { return std::exp(-t / decay_tau); }

// Fills what the table lacks for a sweep with this decay time constant.
void prepare_table(ConductanceTable& table, double decay_tau) {
    if (!table.rises_filled) {
        double t = 0.0;
        for (int j = 0; j < C::sweep_steps; ++j) {
            table.time[j] = t;
            table.evoked_rise[j] = evoked_rise(t);
            table.miniature_rise[j] = miniature_rise(t);
            t += C::time_step;
        }
        table.rises_filled = true;
        table.decay_filled = false;
    }
    if (!table.decay_filled || !same_bits(table.decay_tau, decay_tau)) {
        for (int j = 0; j < C::sweep_steps; ++j) table.decay[j] = decay(table.time[j], decay_tau);
        table.decay_tau = decay_tau;
        table.decay_filled = true;
    }
}

// The rise and decay factors of a conductance whose onset timer is t, j
// steps after its onset: from the table when it holds them.
struct Factors {
    double rise;
    double decay;
};

template <double (*rise)(double), std::array<double, C::sweep_steps> ConductanceTable::*rises>
Factors conductance_factors(const ConductanceTable& table, int j, double t, double decay_tau) {
    if (j >= 0 && j < C::sweep_steps && table.decay_filled && same_bits(t, table.time[j]) &&
        same_bits(decay_tau, table.decay_tau)) [[likely]] {
        return {(table.*rises)[j], table.decay[j]};
    }
    return {rise(t), decay(t, decay_tau)};
}

// The start-up potential, where init_model puts the fibre.
double start_up_rest(const DerivedParameters& d) {
    return d.rt_over_f * std::log(C::potassium_default / C::potassium_inside);
}

// After a runaway: at rest in the present bath, no lower than the start-up
// potential (see SweepState::rest_pending). The equilibrium is computed as
// the step computes E_K, so that a bath at or above the default potassium
// gives the potential the runaway left, to the bit.
void put_at_rest_after_runaway(JunctionModel& model) {
    SweepState& s = model.sweep;
    const double e_k = model.derived.rt_over_f * std::log(model.bath.potassium / C::potassium_inside);
    const double lowest = start_up_rest(model.derived);
    s.potential = e_k > lowest && e_k <= C::potential_bound ? e_k : lowest;
    s.rest_pending = false;
}

// Drug factors, the miniature onset and the pulse end, fixed for the sweep.
void initialise_sweep(JunctionModel& model) {
    SweepState& s = model.sweep;
    const DrugConcentrations& drugs = model.drugs;
    if (s.rest_pending) [[unlikely]] put_at_rest_after_runaway(model);
    s.step = 0;
    s.evoked_time = 0.0;
    s.miniature_time = 0.0;

    const double f = drugs.neostigmine / (C::k_neostigmine + drugs.neostigmine);
    const double k_effective = (C::neostigmine_gain * f + 1.0) * C::k_tubocurarine;
    const double block = drugs.tubocurarine / k_effective;
    s.quantal_conductance = (f + 1.0) / (block * block + 1.0) * C::base_quantal_conductance;
    const double kc = C::closing_rate / (C::neostigmine_gain * f + 1.0);
    const double kb = drugs.lincomycin * C::lincomycin_block_rate;
    s.decay_tau = 1.0 / (kc + kb);
    prepare_table(model.conductance_table, s.decay_tau);

    next_draw(model.random);  // drawn and discarded
    // Always between 439 and 759, so the conversion is exact.
    s.miniature_step = static_cast<std::int16_t>(
        std::trunc(C::miniature_base - random_factor(model.random, C::miniature_spread)));
    s.pulse_end_step =
        detail::pulse_end_step(model.stimulus.duration, C::time_step, C::stimulus_step);
}

// The rate constants at u = +-1e-4 average to these; the formulas have a
// removable singularity at u = 0 (V = -50 mV).
double alpha_m_at_singularity() {
    return 5.0 * (1.0 / (std::exp(0.01) - 1.0) - 1.0 / (std::exp(-0.01) - 1.0));
}

double alpha_n_at_singularity() {
    return 0.5 * (1.0 / (std::exp(0.01) - 1.0) - 1.0 / (std::exp(-0.01) - 1.0));
}

// Recomputes the entries of the step cache whose keys differ in their bits
// from the bath and drug records.
void refresh_cache(StepCache& cache, const BathConcentrations& bath,
                   const DrugConcentrations& drugs) {
    if (!same_bits(bath.sodium, cache.sodium)) [[unlikely]] {
        cache.sodium = bath.sodium;
        cache.log_sodium = std::log(bath.sodium / C::sodium_inside);
    }
    if (!same_bits(bath.potassium, cache.potassium)) [[unlikely]] {
        cache.potassium = bath.potassium;
        cache.log_potassium = std::log(bath.potassium / C::potassium_inside);
    }
    if (!same_bits(drugs.tetrodotoxin, cache.tetrodotoxin) ||
        !same_bits(drugs.mu_conotoxin, cache.mu_conotoxin)) [[unlikely]] {
        cache.tetrodotoxin = drugs.tetrodotoxin;
        cache.mu_conotoxin = drugs.mu_conotoxin;
        cache.na_block = drugs.tetrodotoxin / C::k_tetrodotoxin +
                         drugs.mu_conotoxin / C::k_mu_conotoxin + 1.0;
    }
    if (!same_bits(drugs.diaminopyridine, cache.diaminopyridine)) [[unlikely]] {
        cache.diaminopyridine = drugs.diaminopyridine;
        cache.k_block = drugs.diaminopyridine / C::k_diaminopyridine + 1.0;
    }
}

// Ends a sweep whose step left the range the model can compute and puts the
// membrane back at rest in the present bath, whose potassium equilibrium the
// step has just computed.
void end_diverged_sweep(JunctionModel& model, double e_k) {
    SweepState& s = model.sweep;
    s.running = false;
    s.diverged = true;
    s.rest_pending = true;
    s.potential = std::fabs(e_k) <= C::potential_bound ? e_k : start_up_rest(model.derived);
    s.m = 0.0;
    s.h = 0.0;
    s.n = 0.0;
}

// A quotient by exactly 1 is the dividend itself, so without a channel drug
// the division, which lies on the path from one potential to the next, is
// left out.
double divide_unless_one(double dividend, double divisor) {
    return divisor == 1.0 ? dividend : dividend / divisor;
}

}  // namespace

void start_direct_sweep(JunctionModel& model) {
    model.sweep.kind = StimulusKind::direct;
    model.sweep.running = true;
    model.sweep.first_step = true;
    model.sweep.diverged = false;
}

double advance_sweep(JunctionModel& model) {
    SweepState& s = model.sweep;
    if (!s.running) return s.potential * 1000.0;
    const bool first = s.first_step;
    if (first) initialise_sweep(model);
    const int k = s.step;
    if (k < 0 || k >= C::sweep_steps) {
        // Only reachable when the step index was written from outside.
        s.running = false;
        return s.potential * 1000.0;
    }

    const DerivedParameters& d = model.derived;
    constexpr double dt = C::time_step;
    // Every current of the step is computed from this potential.
    const double v = s.potential;

    // The statements are ordered for speed: the exponentials of the gating
    // rates come first, that of alpha_m and alpha_n (on which the longest
    // chain to the next potential waits) before the others, then the
    // endplate conductances, which do not depend on the potential, and last
    // the arithmetic of the gates and currents. The order of the operations
    // within each formula is fixed and gives the results their exact bits.
    refresh_cache(model.cache, model.bath, model.drugs);
    const StepCache& cache = model.cache;
    const double e_na = d.rt_over_f * cache.log_sodium;
    const double e_k = d.rt_over_f * cache.log_potassium;

    const double u = -0.05 - v;
    const bool regular = std::fabs(u) > 1e-4;
    const double exp_u = regular ? std::exp(100.0 * u) : 0.0;
    const double exp_beta_h = std::exp((-0.03 - v) * 100.0);
    const double exp_beta_m = std::exp((v + 0.06) * (-55.55555555555556));
    const double exp_alpha_h = std::exp((v + 0.06) * (-50.0));
    const double exp_beta_n = std::exp((-0.06 - v) * 12.5);

    // The evoked endplate conductance (nerve sweeps) or the injected pulse
    // (direct sweeps), and the miniature of every sweep.
    bool evoked = false;
    double g_evoked = 0.0;
    double i_stim = 0.0;
    if (s.kind == StimulusKind::nerve) {
        if (k > C::stimulus_step) {
            const Factors f = conductance_factors<evoked_rise, &ConductanceTable::evoked_rise>(
                model.conductance_table, k - C::stimulus_step - 1, s.evoked_time, s.decay_tau);
            g_evoked = f.rise * f.decay * s.quantal_content * s.quantal_conductance;
            evoked = true;
            s.evoked_time += dt;
        }
    } else if (C::stimulus_step < k && k <= s.pulse_end_step) {
        i_stim = model.stimulus.amplitude;
    }
    bool miniature = false;
    double g_miniature = 0.0;
    if (k > s.miniature_step) {
        const Factors f = conductance_factors<miniature_rise, &ConductanceTable::miniature_rise>(
            model.conductance_table, k - s.miniature_step - 1, s.miniature_time, s.decay_tau);
        g_miniature = f.rise * f.decay * s.quantal_conductance;
        miniature = true;
        s.miniature_time += dt;
    }

    // u / (e^(100 u) - 1) is common to alpha_m and alpha_n.
    double alpha_m;
    double alpha_n;
    if (regular) {
        const double ratio = u / (exp_u - 1.0);
        alpha_m = ratio * 1e5;
        alpha_n = ratio * 10000.0;
    } else {
        alpha_m = alpha_m_at_singularity();
        alpha_n = alpha_n_at_singularity();
    }

    // Sodium: m^3 h. The first step of a sweep starts the gates at their
    // steady state.
    const double beta_m = exp_beta_m * 4000.0;
    double m = s.m;
    if (first) m = alpha_m / (beta_m + alpha_m);
    m = m + ((1.0 - m) * alpha_m - m * beta_m) * dt;

    const double alpha_h = exp_alpha_h * 70.0;
    const double beta_h = 1000.0 / (exp_beta_h + 1.0);
    double h = s.h;
    if (first) h = alpha_h / (beta_h + alpha_h);
    h = h + ((1.0 - h) * alpha_h - h * beta_h) * dt;

    const double g_na = divide_unless_one(m * m, cache.na_block) * d.g_na_max * h * m;
    const double i_na = (v - e_na) * g_na;

    // Potassium: n^4 (multiplied from the left), and the background
    // conductance, which reverses at E_K.
    const double beta_n = exp_beta_n * 125.0;
    double n = s.n;
    if (first) n = alpha_n / (beta_n + alpha_n);
    n = n + ((1.0 - n) * alpha_n - n * beta_n) * dt;

    const double g_k = divide_unless_one(n * n * n * n, cache.k_block) * d.g_k_max;
    const double i_k = (v - e_k) * g_k;
    const double i_bg = (v - e_k) * d.g_background;

    const double i_epc = evoked ? (v - C::endplate_reversal) * g_evoked : 0.0;
    const double i_mini = miniature ? (v - C::endplate_reversal) * g_miniature : 0.0;
    const double current = i_epc + i_stim + i_bg + i_na + i_mini + i_k;

    s.m = m;
    s.h = h;
    s.n = n;
    s.first_step = false;
    const double next = v + (-current / d.capacitance) * dt;
    // Also true for a potential that is not a number.
    if (!(std::fabs(next) <= C::potential_bound)) [[unlikely]] {
        end_diverged_sweep(model, e_k);
        return std::numeric_limits<double>::quiet_NaN();
    }
    s.potential = next;
    const double millivolts = s.potential * 1000.0;
    model.trace[static_cast<std::size_t>(k)] = millivolts;
    s.step = static_cast<std::int16_t>(k + 1);
    if (s.step == C::sweep_steps) s.running = false;
    return millivolts;
}

}  // namespace endplate::model
