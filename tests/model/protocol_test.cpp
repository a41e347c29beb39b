#include "tools/run/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/junction_model.h"

namespace endplate::run {
namespace {

TEST(Protocol, ReadsEveryCommandInOrder) {
    struct Expected {
        Action action;
        double value;
        long count;
    };
    struct Case {
        const char* text;
        std::vector<Expected> commands;
    };
    const Case cases[] = {
        {"nerve", {{Action::nerve_sweeps, 0, 1}}},
        {"  nerve;;direct ; ", {{Action::nerve_sweeps, 0, 1}, {Action::direct_sweeps, 0, 1}}},
        {"nerve*3\tdirect*0\nnerve*1",
         {{Action::nerve_sweeps, 0, 3}, {Action::direct_sweeps, 0, 0}, {Action::nerve_sweeps, 0, 1}}},
        {"na=19.9 k=+30 ca=0.5 mg=0",
         {{Action::set_sodium, 19.9, 1}, {Action::set_potassium, 30, 1},
          {Action::set_calcium, 0.5, 1}, {Action::set_magnesium, 0, 1}}},
        {"tub=2e-6;ttx=1.5E-07;ctx=1e-6;neo=2e-7;dap=1e-6;linc=-5e-5",
         {{Action::set_tubocurarine, 2e-6, 1}, {Action::set_tetrodotoxin, 1.5e-7, 1},
          {Action::set_mu_conotoxin, 1e-6, 1}, {Action::set_neostigmine, 2e-7, 1},
          {Action::set_diaminopyridine, 1e-6, 1}, {Action::set_lincomycin, -5e-5, 1}}},
        {"amp=7 dur=.5 reset-drugs reset-bath",
         {{Action::set_amplitude, 7, 1}, {Action::set_duration, 0.5, 1},
          {Action::reset_drugs, 0, 1}, {Action::reset_bath, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedProtocol parsed = parse_protocol(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        ASSERT_EQ(parsed.commands.size(), c.commands.size());
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ(parsed.commands[i].action, c.commands[i].action) << i;
            EXPECT_EQ(parsed.commands[i].value, c.commands[i].value) << i;
            if (c.commands[i].action == Action::nerve_sweeps ||
                c.commands[i].action == Action::direct_sweeps) {
                EXPECT_EQ(parsed.commands[i].count, c.commands[i].count) << i;
            }
        }
    }
}

TEST(Protocol, RefusesTheWholeProtocolNamingTheBadWord) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"nerve nerves", "unknown command \"nerves\""},
        {"nerve; foo=1", "unknown command \"foo=1\""},
        {"Na=120", "unknown command \"Na=120\""},
        {"reset", "unknown command \"reset\""},
        {"na=abc nerve", "\"na=abc\": \"abc\" is not a number"},
        {"k=", "\"k=\": \"\" is not a number"},
        {"ca=1.5.2", "\"ca=1.5.2\": \"1.5.2\" is not a number"},
        {"mg=nan", "\"mg=nan\": \"nan\" is not a number"},
        {"tub=inf", "\"tub=inf\": \"inf\" is not a number"},
        {"dur=1e999", "\"dur=1e999\": \"1e999\" is not a number"},
        {"nerve*-2", "\"nerve*-2\": the count must not be negative"},
        {"direct*2.5", "\"direct*2.5\": \"2.5\" is not a whole number"},
        {"nerve*", "\"nerve*\": \"\" is not a whole number"},
        {"direct*99999999999999999999", "\"direct*99999999999999999999\": at most 1000000 sweeps"},
        {"", "the protocol holds no command"},
        {" ; ;", "the protocol holds no command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedProtocol parsed = parse_protocol(c.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_TRUE(parsed.commands.empty());
    }
}

TEST(Protocol, SettingsReachTheModelInItsUnits) {
    model::JunctionModel model;
    model::init_model(model);
    const ParsedProtocol parsed =
        parse_protocol("na=60 k=10 ca=1 mg=3 tub=1 ttx=2 ctx=3 neo=4 dap=5 linc=6 amp=7 dur=2");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    for (const Command& c : parsed.commands) apply_setting(model, c);
    EXPECT_EQ(model.bath.sodium, 60.0);
    EXPECT_EQ(model.bath.potassium, 10.0);
    EXPECT_EQ(model.bath.calcium, 1.0);
    EXPECT_EQ(model.bath.magnesium, 3.0);
    EXPECT_EQ(model.drugs.tubocurarine, 1.0);
    EXPECT_EQ(model.drugs.tetrodotoxin, 2.0);
    EXPECT_EQ(model.drugs.mu_conotoxin, 3.0);
    EXPECT_EQ(model.drugs.neostigmine, 4.0);
    EXPECT_EQ(model.drugs.diaminopyridine, 5.0);
    EXPECT_EQ(model.drugs.lincomycin, 6.0);
    // A depolarising 7 nA is an inward membrane current.
    EXPECT_EQ(model.stimulus.amplitude, 7.0 * -1e-09);
    EXPECT_EQ(model.stimulus.duration, 2.0 * 0.001);

    for (const Command& c : parse_protocol("reset-drugs reset-bath").commands) {
        apply_setting(model, c);
    }
    EXPECT_EQ(model.bath.sodium, 120.0);
    EXPECT_EQ(model.bath.magnesium, 1.0);
    EXPECT_EQ(model.drugs.tubocurarine, 0.0);
    EXPECT_EQ(model.drugs.lincomycin, 0.0);
    EXPECT_EQ(model.stimulus.duration, 2.0 * 0.001);
}

}  // namespace
}  // namespace endplate::run
