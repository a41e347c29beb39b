#include <gtest/gtest.h>

#include "model/junction_model.h"
#include "tests/model/model_test_support.h"

namespace endplate::model {
namespace {

using testing::run_to_end;
using testing::run_until_step;
using testing::started_model;
using C = ModelConstants;

TEST(StartUp, DerivedParametersFollowTheirFormulas) {
    const DerivedParameters d = started_model().derived;
    EXPECT_EQ(d.rt_over_f, 0.025264542124542124);
    // The printed decimals are rounded; the products come out within an ulp.
    EXPECT_DOUBLE_EQ(d.membrane_area, 6.283185308e-05);
    EXPECT_DOUBLE_EQ(d.capacitance, 6.283185308e-11);
    EXPECT_DOUBLE_EQ(d.g_na_max, 7.5398223696e-06);
    EXPECT_DOUBLE_EQ(d.g_k_max, 2.26194671088e-06);
    EXPECT_DOUBLE_EQ(d.g_background, 2.5132741232e-07);
}

TEST(StartUp, RestingFibreDefaultBathNoDrugs) {
    // Start from a model that has been used, to see that init_model sets it all.
    JunctionModel model = started_model();
    model.bath = {1, 2, 3, 4};
    model.drugs = {1, 2, 3, 4, 5, 6};
    model.stimulus = {7, 8};
    start_nerve_sweep(model);
    run_until_step(model, 300);
    init_model(model);

    EXPECT_EQ(model.sweep.potential, -0.0859296945228859);
    EXPECT_EQ(model.bath.sodium, 120.0);
    EXPECT_EQ(model.bath.potassium, 5.0);
    EXPECT_EQ(model.bath.calcium, 2.0);
    EXPECT_EQ(model.bath.magnesium, 1.0);
    for (double drug : {model.drugs.tubocurarine, model.drugs.tetrodotoxin,
                        model.drugs.mu_conotoxin, model.drugs.neostigmine,
                        model.drugs.diaminopyridine, model.drugs.lincomycin}) {
        EXPECT_EQ(drug, 0.0);
    }
    EXPECT_EQ(model.stimulus.amplitude, -2e-09);
    EXPECT_EQ(model.stimulus.duration, 0.001);
    EXPECT_FALSE(model.sweep.running);
    EXPECT_FALSE(model.sweep.first_step);
    EXPECT_EQ(model.sweep.kind, StimulusKind::direct);
    EXPECT_EQ(model.sweep.step, 0);
    EXPECT_EQ(model.sweep.quantal_content, 0.0);
    EXPECT_EQ(model.random.state, 1u);
    for (double v : model.trace) ASSERT_EQ(v, 0.0);
}

TEST(Resets, ChangeOnlyTheirOwnRecord) {
    JunctionModel model = started_model();
    start_nerve_sweep(model);
    run_until_step(model, 120);
    model.bath = {50, 10, 0.5, 3};
    model.drugs = {1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 6e-6};
    const SweepState sweep = model.sweep;

    reset_bath(model);
    EXPECT_EQ(model.bath.sodium, 120.0);
    EXPECT_EQ(model.bath.potassium, 5.0);
    EXPECT_EQ(model.bath.calcium, 2.0);
    EXPECT_EQ(model.bath.magnesium, 1.0);
    EXPECT_EQ(model.drugs.lincomycin, 6e-6);

    model.bath.sodium = 60;
    reset_drugs(model);
    EXPECT_EQ(model.drugs.tubocurarine, 0.0);
    EXPECT_EQ(model.drugs.tetrodotoxin, 0.0);
    EXPECT_EQ(model.drugs.mu_conotoxin, 0.0);
    EXPECT_EQ(model.drugs.neostigmine, 0.0);
    EXPECT_EQ(model.drugs.diaminopyridine, 0.0);
    EXPECT_EQ(model.drugs.lincomycin, 0.0);
    EXPECT_EQ(model.bath.sodium, 60.0);

    EXPECT_EQ(model.sweep.potential, sweep.potential);
    EXPECT_EQ(model.sweep.m, sweep.m);
    EXPECT_EQ(model.sweep.quantal_content, sweep.quantal_content);
    EXPECT_EQ(model.sweep.quantal_conductance, sweep.quantal_conductance);
    EXPECT_TRUE(model.sweep.running);
    EXPECT_EQ(model.sweep.step, sweep.step);
}

}  // namespace
}  // namespace endplate::model
