#pragma once

// The junction model: one isopotential patch of muscle fibre membrane at the
// endplate and the motor nerve terminal that releases transmitter onto it.
//
// Units inside the model: volts, amperes (outward positive), siemens, farads,
// seconds; ion concentrations in mM, drug concentrations in mol/l. Only the
// trace and the value returned by advance_sweep are in millivolts.
//
// Every result is meant to be bit-exact across builds: the arithmetic is
// written in a fixed order, and the library is compiled without floating-point
// contraction or reassociation.

#include <array>
#include <cfloat>
#include <cstdint>
#include <limits>

namespace endplate::model {

static_assert(FLT_EVAL_METHOD == 0,
              "the model needs double arithmetic without excess precision (use SSE2 on x86)");

// Fixed parameters of the preparation; none can be changed by the user.
struct ModelConstants {
    static constexpr double time_step = 2e-05;        // s, one Euler step
    static constexpr int sweep_steps = 799;           // steps per sweep (15.98 ms)
    static constexpr int stimulus_step = 80;          // the stimulus acts after this step
    static constexpr double temperature = 20.0;       // degrees Celsius
    static constexpr double kelvin_offset = 273.0;    // K
    static constexpr double rt_over_f_per_kelvin = 8.622710622710623e-05;  // V/K
    static constexpr double two_pi = 6.283185308;     // 2 pi as stored
    static constexpr double cylinder_radius = 0.002;  // cm
    static constexpr double cylinder_length = 0.005;  // cm
    static constexpr double specific_capacitance = 1e-06;   // F/cm2
    static constexpr double g_na_specific = 0.12;           // S/cm2
    static constexpr double g_k_specific = 0.036;           // S/cm2
    static constexpr double g_background_specific = 0.004;  // S/cm2, reverses at E_K
    static constexpr double sodium_inside = 12.0;       // mM
    static constexpr double potassium_inside = 150.0;   // mM
    static constexpr double sodium_default = 120.0;     // mM
    static constexpr double potassium_default = 5.0;    // mM
    static constexpr double calcium_default = 2.0;      // mM
    static constexpr double magnesium_default = 1.0;    // mM
    static constexpr double k_tubocurarine = 5e-07;     // M, at the endplate receptor
    static constexpr double k_tetrodotoxin = 1e-07;     // M, at the sodium channel
    static constexpr double k_mu_conotoxin = 1e-07;     // M, at the muscle sodium channel
    static constexpr double k_neostigmine = 2e-07;      // M, half occupancy
    static constexpr double k_diaminopyridine = 1e-06;  // M
    static constexpr double lincomycin_block_rate = 2e7;  // 1/(M s)
    static constexpr double endplate_reversal = 0.0;      // V
    static constexpr double base_quantal_conductance = 1.5e-08;  // S
    static constexpr double closing_rate = 1000.0;       // 1/s
    static constexpr double neostigmine_gain = 4.0;
    static constexpr double evoked_rise_tau = 1e-04;     // s
    static constexpr double miniature_rise_tau = 5e-05;  // s
    static constexpr double miniature_base = 600.0;      // steps
    static constexpr double miniature_spread = 160.0;    // steps
    static constexpr double releasable_pool = 50.0;      // quanta
    static constexpr double pool_dap_scale = 20.0;
    static constexpr double release_dap_gain = 2.0;
    static constexpr int release_power = 3;
    static constexpr double conduction_min_sodium = 20.0;     // mM
    static constexpr double conduction_max_potassium = 30.0;  // mM
    static constexpr double conduction_max_ttx_ratio = 1.5;
    static constexpr double stimulus_amplitude_default = -2e-09;  // A, inward 2 nA
    static constexpr double stimulus_duration_default = 0.001;    // s
    // The largest membrane potential magnitude a step may reach. Every Nernst
    // potential the bath dialogs admit lies within +-0.25 V and a fibre never
    // comes near that; beyond it the explicit Euler step has run away (the
    // gating rates at strongly hyperpolarised potentials make the step
    // unstable), and the sweep is ended as diverged.
    static constexpr double potential_bound = 0.5;  // V
};

// Computed once by init_model.
struct DerivedParameters {
    double rt_over_f = 0.0;      // V
    double membrane_area = 0.0;  // cm2
    double capacitance = 0.0;    // F
    double g_na_max = 0.0;       // S
    double g_k_max = 0.0;        // S
    double g_background = 0.0;   // S
};

// Bath ions in mM.
struct BathConcentrations {
    double sodium = 0.0;
    double potassium = 0.0;
    double calcium = 0.0;
    double magnesium = 0.0;
};

// Drugs in mol/l.
struct DrugConcentrations {
    double tubocurarine = 0.0;
    double tetrodotoxin = 0.0;
    double mu_conotoxin = 0.0;
    double neostigmine = 0.0;
    double diaminopyridine = 0.0;
    double lincomycin = 0.0;
};

// The current pulse of a direct sweep. A negative amplitude is an inward,
// depolarising current.
struct DirectStimulus {
    double amplitude = 0.0;  // A
    double duration = 0.0;   // s
};

enum class StimulusKind : std::uint8_t { direct = 0, nerve = 1 };

struct SweepState {
    bool running = false;
    bool first_step = false;  // the next advance_sweep initialises the sweep
    StimulusKind kind = StimulusKind::direct;
    std::int16_t step = 0;     // the step the next advance_sweep computes; 799 once ended
    double potential = 0.0;    // V, carried from one sweep to the next
    double m = 0.0;
    double h = 0.0;
    double n = 0.0;
    double quantal_content = 0.0;      // quanta of the last nerve stimulus
    double quantal_conductance = 0.0;  // S, one quantum in this sweep
    double decay_tau = 0.0;            // s
    std::int16_t miniature_step = 0;   // the miniature starts after this step
    // Last step of the direct pulse. A pulse too long for 16 bits, or of a
    // duration that is not a number, is held as 32767 and so lasts to the end
    // of the sweep; very negative ones are held as -32768 (no pulse).
    std::int16_t pulse_end_step = 0;
    double evoked_time = 0.0;     // s since the onset of the evoked conductance
    double miniature_time = 0.0;  // s since the onset of the miniature conductance
    // Set by advance_sweep when a step's potential leaves the range the model
    // can compute (not finite, or beyond ModelConstants::potential_bound): the
    // sweep ends at that step, whose trace entry is not written (`step` is its
    // index, so entries 0 .. step - 1 hold the sweep), and the membrane is put
    // back at rest in the present bath as at start-up: the potential at the
    // potassium equilibrium of the bath, m, h and n at 0 (the next sweep's
    // first step sets them to their steady state). A bath whose potassium
    // equilibrium is itself not finite or beyond the bound (potassium 0 or
    // negative, which no dialog admits) gives the start-up potential of the
    // default bath instead. Cleared when a sweep starts.
    bool diverged = false;
    // Set with `diverged` and kept until the next sweep's first step, which
    // puts the fibre at rest again in the bath that sweep runs in (the bath
    // may have changed since): at the potassium equilibrium of that bath, but
    // never below the start-up potential. Below about -118 mV the explicit
    // step is unstable, so a fibre left at a low-potassium bath's own
    // equilibrium (-243 mV in 0.01 mM) would run away again in any bath; from
    // the start-up potential the sweep is the one a fresh start computes in
    // that bath. A sweep that follows no runaway never reads it.
    bool rest_pending = false;
};

// The potential after each step of the latest sweep, in mV.
using SweepTrace = std::array<double, ModelConstants::sweep_steps>;

// The model's one random source, a linear congruential generator.
struct RandomStream {
    std::uint32_t state = 1;
};

// What a step derives from bath sodium and potassium and the channel drugs
// alone, each kept with the exact values it was derived from. A step reads the
// records every time and recomputes an entry only when a value differs in its
// bits from the key, so a kept value is always the one the step would compute.
// The start values are the entries for records of zeros. Not part of the
// model's state: copying, overwriting or never touching it changes no result.
struct StepCache {
    double sodium = 0.0;  // mM, key
    double log_sodium = -std::numeric_limits<double>::infinity();  // ln(sodium / sodium_inside)
    double potassium = 0.0;  // mM, key
    double log_potassium = -std::numeric_limits<double>::infinity();
    double tetrodotoxin = 0.0;  // M, key
    double mu_conotoxin = 0.0;  // M, key
    double na_block = 1.0;      // divisor of the sodium conductance
    double diaminopyridine = 0.0;  // M, key
    double k_block = 1.0;          // divisor of the potassium conductance
};

// The time course of the endplate conductances, j steps after their onset:
// what the step computes from an onset timer of time[j] (0, then dt added j
// times, as the step advances the timers), by the step's own formulas. The
// rise factors depend on nothing else and are computed once; the decay
// factor, which the evoked conductance and the miniature share, is kept with
// the decay time constant it was computed for. A step takes an entry only
// when the table is filled, the timer has the bits of time[j] and the key
// those of the sweep's decay_tau, so a kept value is always the one the step
// would compute. Not part of the model's state: copying, overwriting with
// another model's table or a new one, or never touching it changes no result.
struct ConductanceTable {
    bool rises_filled = false;
    bool decay_filled = false;
    double decay_tau = 0.0;  // s, key of `decay`
    std::array<double, ModelConstants::sweep_steps> time{};            // s
    std::array<double, ModelConstants::sweep_steps> evoked_rise{};     // 1 - e^(-t / evoked_rise_tau)
    std::array<double, ModelConstants::sweep_steps> miniature_rise{};  // 1 - e^(-t / miniature_rise_tau)
    std::array<double, ModelConstants::sweep_steps> decay{};           // e^(-t / decay_tau)
};

struct JunctionModel {
    BathConcentrations bath;
    DrugConcentrations drugs;
    DirectStimulus stimulus;
    SweepState sweep;
    SweepTrace trace{};
    DerivedParameters derived;
    RandomStream random;
    StepCache cache;
    ConductanceTable conductance_table;
};

// Start-up state: derived parameters, default bath, no drugs, the default
// pulse, the potential at the potassium equilibrium, the stream at state 1.
void init_model(JunctionModel& model);
// Only the named concentrations change; a running sweep goes on.
void reset_drugs(JunctionModel& model);
void reset_bath(JunctionModel& model);

// What a nerve stimulus in this bath and with these drugs draws its quantal
// content from: binomial(quanta, probability). The probability grows with the
// calcium term r = (gain x DAP / (K + DAP) + 1) x calcium / magnesium as
// r^3 / (r^3 + 1); the quanta are the releasable pool, enlarged by
// 3,4-diaminopyridine, or 0 when the impulse does not reach the terminal.
struct NerveRelease {
    double probability = 0.0;
    double quanta = 0.0;
};
NerveRelease nerve_release(const BathConcentrations& bath, const DrugConcentrations& drugs);

// Draws the quantal content of a nerve stimulus and starts a nerve sweep; a
// running sweep is abandoned.
void start_nerve_sweep(JunctionModel& model);
// Starts a sweep with the current pulse of model.stimulus.
void start_direct_sweep(JunctionModel& model);
// Computes one step of the running sweep and returns the new potential in mV,
// which is also stored in the trace. Called while sweep.running is set; a call
// without a running sweep changes nothing and returns the present potential.
// A step whose potential is not finite or beyond potential_bound ends the
// sweep as diverged (see SweepState::diverged): that call returns a quiet NaN,
// so that a caller that does not look at the flag shows no plausible number;
// the calls after it return the resting potential the fibre was put back at.
double advance_sweep(JunctionModel& model);

// The random stream and the deviates built on it.
// Starts the stream from a state derived from `seed`, so that a class can give
// each student a stream of their own; init_model's state 1 is the stream
// every run shares when no seed is given. Nearby seeds give unrelated streams.
void seed_random_stream(RandomStream& stream, std::uint64_t seed);
int next_draw(RandomStream& stream);                         // 0 .. 32767
double uniform_deviate(RandomStream& stream);                // [0, 1]
double random_factor(RandomStream& stream, double spread);   // 1 + spread * [-1, 1)
// A binomial count of trials successes with probability p; trials may be
// fractional. A probability that is not a number, or a number of trials that
// is not a number, infinite or beyond 2^53, gives 0 without drawing.
double binomial_deviate(RandomStream& stream, double p, double trials);
// ln Gamma(x) for x > 0, the six-term Lanczos series.
double log_gamma(double x);

}  // namespace endplate::model
