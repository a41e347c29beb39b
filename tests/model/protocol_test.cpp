#include "experiment/protocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "experiment/quantal.h"
#include "experiment/sweeps.h"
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
        // A saved session: lines, comments (also right after a word), a seed,
        // a paused sweep and its resumption.
        {"# endplate session\nseed=18446744073709551615\nnerve#first\nnerve@0 k=10 # at once\nresume\n"
         "direct@798\n",
         {{Action::seed, 0, 1}, {Action::nerve_sweeps, 0, 1}, {Action::nerve_sweeps, 0, 1},
          {Action::set_potassium, 10, 1}, {Action::resume, 0, 1}, {Action::direct_sweeps, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedProtocol parsed = parse_protocol(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error.describe();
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
        {"# only a comment\n", "the protocol holds no command"},
        {"seed=-1", "\"seed=-1\": \"-1\" is not a whole number"},
        {"seed=1.5", "\"seed=1.5\": \"1.5\" is not a whole number"},
        {"seed=18446744073709551616", "\"seed=18446744073709551616\": the seed must lie between 0 and 18446744073709551615"},
        {"nerve@799", "\"nerve@799\": the step must lie between 0 and 798"},
        {"direct@-1", "\"direct@-1\": the step must not be negative"},
        {"nerve@", "\"nerve@\": \"\" is not a whole number"},
        {"nerve resume", "\"resume\": no sweep was left running by nerve@K or direct@K"},
        {"nerve@5 nerve resume", "\"resume\": no sweep was left running by nerve@K or direct@K"},
        {"nerve@5 resume resume@6", "\"resume@6\": no sweep was left running by nerve@K or direct@K"},
        {"nerve@50 resume@49", "\"resume@49\": the sweep already ran 50 steps"},
        {"nerve@5 resume@799", "\"resume@799\": the step must lie between 0 and 798"},
        {"nerve@5 resume@-1", "\"resume@-1\": the step must not be negative"},
        {"nerve@5 resume@x", "\"resume@x\": \"x\" is not a whole number"},
        {"ca=+-1", "\"ca=+-1\": \"+-1\" is not a number"},
        {"ca=0x10", "\"ca=0x10\": \"0x10\" is not a number"},
        // The marks of the quantal analysis's batches.
        {"quantal-begin=9 nerve*9 quantal-end", "\"quantal-begin=9\": a batch asks for 10 to 5000 sweeps"},
        {"quantal-begin=5001", "\"quantal-begin=5001\": a batch asks for 10 to 5000 sweeps"},
        {"quantal-begin=x", "\"quantal-begin=x\": \"x\" is not a whole number"},
        {"quantal-begin=10 nerve*10", "the last batch has no quantal-end"},
        {"quantal-begin=10 quantal-begin=10", "\"quantal-begin=10\": the batch before has no quantal-end"},
        {"nerve quantal-end", "\"quantal-end\": no batch was begun by quantal-begin=N"},
        {"nerve curve-point", "\"curve-point\": no batch ended just before it"},
        {"quantal-begin=10 quantal-end curve-point curve-point", "\"curve-point\": no batch ended just before it"},
        {"quantal-begin=10 ca=1 quantal-end", "\"ca=1\": a batch of the quantal analysis holds only whole nerve sweeps"},
        {"quantal-begin=10 direct quantal-end", "\"direct\": a batch of the quantal analysis holds only whole nerve sweeps"},
        {"quantal-begin=10 nerve@5 quantal-end", "\"nerve@5\": a batch of the quantal analysis holds only whole nerve sweeps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedProtocol parsed = parse_protocol(c.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error.what, c.error);
        EXPECT_TRUE(parsed.commands.empty());
    }
}

// A batch is the nerve sweeps between its marks, numbered as the session
// numbers its sweeps; the marks run nothing and read back as written.
TEST(Protocol, BatchesOfTheQuantalAnalysisAreMarkedSweeps) {
    const char* text = "nerve@12 k=4 quantal-begin=200 nerve*3 quantal-end curve-point direct*2 "
                       "quantal-begin=10 nerve*10 nerve quantal-end";
    const ParsedProtocol parsed = parse_protocol(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error.describe();
    std::string spelled;
    for (const Command& c : parsed.commands) {
        if (!spelled.empty()) spelled += ' ';
        spelled += command_text(c);
    }
    EXPECT_EQ(spelled, text);
    EXPECT_EQ(sweep_count(parsed), 17);
    const std::vector<QuantalBatch> batches = quantal_batches(parsed);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].asked, 200);
    EXPECT_EQ(batches[0].first_sweep, 2);
    EXPECT_EQ(batches[0].sweeps, 3);
    EXPECT_TRUE(batches[0].curve_point);
    EXPECT_EQ(batches[1].asked, 10);
    EXPECT_EQ(batches[1].first_sweep, 7);
    EXPECT_EQ(batches[1].sweeps, 11);
    EXPECT_FALSE(batches[1].curve_point);

    // The marks change nothing: the same sweeps as without them.
    struct Peaks : SweepReceiver {
        std::vector<double> last;
        bool sweep(const SweepRecord& r) override {
            last.push_back((*r.trace)[static_cast<std::size_t>(r.steps - 1)]);
            return true;
        }
    };
    Peaks marked, plain;
    for (auto [protocol, receiver] : {std::pair{text, &marked},
                                      std::pair{"nerve@12 k=4 nerve*3 direct*2 nerve*10 nerve", &plain}}) {
        model::JunctionModel m;
        model::init_model(m);
        Conditions conditions = start_up_conditions();
        ASSERT_TRUE(run_protocol(m, conditions, parse_protocol(protocol), *receiver));
    }
    EXPECT_EQ(marked.last, plain.last);
}

TEST(Protocol, CountsLinesForMessagesAndSweeps) {
    const ParsedProtocol parsed = parse_protocol("# session\nnerve*3\n\nk=2 direct@10\nresume nerve\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error.describe();
    EXPECT_EQ(sweep_count(parsed), 5);
    EXPECT_EQ(parsed.commands[1].line, 4);
    EXPECT_EQ(parsed.commands[4].line, 5);
    EXPECT_EQ(parsed.commands[2].pause_step, 10);
    EXPECT_EQ(parsed.commands[0].pause_step, -1);
    EXPECT_EQ(parse_protocol("seed=18446744073709551615").commands.front().seed, 18446744073709551615ull);
    const ParsedProtocol resumed = parse_protocol("direct@10 resume@10 resume@798 resume");
    ASSERT_TRUE(resumed.ok()) << resumed.error.describe();
    EXPECT_EQ(sweep_count(resumed), 1);
    EXPECT_EQ(resumed.commands[2].pause_step, 798);
    EXPECT_EQ(command_text(resumed.commands[2]), "resume@798");
    EXPECT_EQ(command_text(resumed.commands[3]), "resume");
    const ParsedProtocol bad = parse_protocol("nerve\n# fine\nk=1 kk=2\n");
    EXPECT_EQ(bad.error.line, 3);
    EXPECT_EQ(bad.error.what, "unknown command \"kk=2\"");
}

TEST(Protocol, ValuesOutsideTheDialogLimitsAreRefusedNamingTheLimits) {
    struct Case {
        const char* text;
        const char* error;  // empty: within the limits
    };
    const Case cases[] = {
        {"na=0.01 k=300 ca=0.01 mg=300 tub=0 ttx=0.001 amp=-5 amp=50 dur=0 dur=14 nerve", ""},
        {"k=0.001", "\"k=0.001\": potassium must lie between 0.01 and 300 mM, the limits of the simulator's dialog"},
        {"nerve\nna=300.5", "\"na=300.5\": sodium must lie between 0.01 and 300 mM, the limits of the simulator's dialog"},
        {"mg=0", "\"mg=0\": magnesium must lie between 0.01 and 300 mM, the limits of the simulator's dialog"},
        {"tub=-1e-06", "\"tub=-1e-06\": tubocurarine cannot be negative; it must lie between 0 and 0.001 mol/l, "
                       "the limits of the simulator's dialog"},
        {"linc=0.002", "\"linc=0.002\": lincomycin must lie between 0 and 0.001 mol/l, the limits of the simulator's dialog"},
        {"amp=-5.5", "\"amp=-5.5\": the pulse amplitude must lie between -5 and 50 nA, the limits of the "
                      "simulator's dialog"},
        {"dur=-1", "\"dur=-1\": the pulse duration cannot be negative; it must lie between 0 and 14 ms, the limits "
                   "of the simulator's dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedProtocol parsed = parse_protocol(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error.describe();
        const auto error = check_dialog_limits(parsed);
        EXPECT_EQ(error.what, c.error);
        if (*c.error != '\0') {
            EXPECT_EQ(error.line, std::string(c.text).starts_with("nerve\n") ? 2 : 1);
        }
    }
}

// The runner's limits are those of the dialogs in the simulator's resource
// description, control by control.
TEST(Protocol, DialogLimitsAreTheResourceFilesLimits) {
    std::ifstream in(ZEL_JSON);
    ASSERT_TRUE(in) << ZEL_JSON;
    const nlohmann::json description = nlohmann::json::parse(in, nullptr, true, true);
    for (const SettingInfo& s : settings()) {
        SCOPED_TRACE(std::string(s.word));
        const nlohmann::json* control = nullptr;
        for (const auto& panel : description.at("panels")) {
            if (panel.value("name", "") != s.panel) continue;
            for (const auto& c : panel.at("controls")) {
                if (c.value("name", "") == s.control) control = &c;
            }
        }
        ASSERT_NE(control, nullptr) << s.panel << "/" << s.control;
        const nlohmann::json& attributes = control->at("attributes");
        EXPECT_EQ(attributes.at("minimum").get<double>(), s.minimum);
        EXPECT_EQ(attributes.at("maximum").get<double>(), s.maximum);
    }
}

TEST(Protocol, ConditionsFollowSettingsAndResetsInTheCommandsUnits) {
    Conditions c = start_up_conditions();
    const auto value = [&](Action a) { return c.values[static_cast<std::size_t>(a)]; };
    EXPECT_EQ(value(Action::set_sodium), 120.0);
    EXPECT_EQ(value(Action::set_amplitude), 2.0);
    EXPECT_EQ(value(Action::set_duration), 1.0);
    for (const Command& command : parse_protocol("na=60 ca=0.5 tub=1e-6 amp=7 dur=0.5 reset-bath").commands) {
        apply_to_conditions(c, command);
    }
    EXPECT_EQ(value(Action::set_sodium), 120.0);
    EXPECT_EQ(value(Action::set_calcium), 2.0);
    EXPECT_EQ(value(Action::set_tubocurarine), 1e-6);
    EXPECT_EQ(value(Action::set_amplitude), 7.0);
    for (const Command& command : parse_protocol("reset-drugs").commands) apply_to_conditions(c, command);
    EXPECT_EQ(value(Action::set_tubocurarine), 0.0);
    EXPECT_EQ(value(Action::set_duration), 0.5);
    // Each command spells back as the protocol would write it.
    for (const char* text : {"k=10", "tub=2e-06", "amp=-13", "seed=7", "reset-bath", "nerve*3", "direct@312",
                             "resume"}) {
        const ParsedProtocol parsed = parse_protocol(std::string(text) == "resume" ? "nerve@1 resume" : text);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_EQ(command_text(parsed.commands.back()), text);
    }
}

TEST(Protocol, SettingsReachTheModelInItsUnits) {
    model::JunctionModel model;
    model::init_model(model);
    const ParsedProtocol parsed =
        parse_protocol("na=60 k=10 ca=1 mg=3 tub=1 ttx=2 ctx=3 neo=4 dap=5 linc=6 amp=7 dur=2");
    ASSERT_TRUE(parsed.ok()) << parsed.error.describe();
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

    // A seed starts the stream as seed_random_stream does.
    model::RandomStream seeded;
    model::seed_random_stream(seeded, 99);
    apply_setting(model, parse_protocol("seed=99").commands.front());
    EXPECT_EQ(model.random.state, seeded.state);
}

}  // namespace
}  // namespace endplate::run
