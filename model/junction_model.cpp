#include "model/junction_model.h"

#include <cmath>

namespace endplate::model {

namespace {

using C = ModelConstants;

void set_default_bath(BathConcentrations& bath) {
    bath.sodium = C::sodium_default;
    bath.potassium = C::potassium_default;
    bath.calcium = C::calcium_default;
    bath.magnesium = C::magnesium_default;
}

}  // namespace

void init_model(JunctionModel& model) {
    DerivedParameters& d = model.derived;
    d.rt_over_f = (C::kelvin_offset + C::temperature) * C::rt_over_f_per_kelvin;
    d.membrane_area = C::two_pi * C::cylinder_radius * C::cylinder_length;
    d.capacitance = d.membrane_area * C::specific_capacitance;
    d.g_na_max = d.membrane_area * C::g_na_specific;
    d.g_k_max = d.membrane_area * C::g_k_specific;
    d.g_background = d.membrane_area * C::g_background_specific;

    set_default_bath(model.bath);
    model.sweep = SweepState{};
    // Besides a sweep that runs away (which puts the fibre back at rest), the
    // only place that sets the potential; every later sweep starts where the
    // previous one ended.
    model.sweep.potential = d.rt_over_f * std::log(C::potassium_default / C::potassium_inside);
    model.drugs = DrugConcentrations{};
    model.stimulus.amplitude = C::stimulus_amplitude_default;
    model.stimulus.duration = C::stimulus_duration_default;
    model.trace.fill(0.0);
    model.random = RandomStream{};
}

void reset_drugs(JunctionModel& model) {
    model.drugs = DrugConcentrations{};
}

void reset_bath(JunctionModel& model) {
    set_default_bath(model.bath);
}

}  // namespace endplate::model
