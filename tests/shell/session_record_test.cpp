// The session record against the runner: whatever a student does between
// the steps of the loop, the protocol the record writes replays to the same
// sweeps, and the sweeps it keeps carry the runner's conditions.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/junction_model.h"
#include "shell/session.h"
#include "experiment/formats.h"
#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/sweeps.h"

namespace endplate::shell {
namespace {

using run::Action;

// The command loop with the model alone: each command runs before a pass's
// step, as run_command does, and every sweep is kept before the next
// stimulus, so that the record holds every sweep of the session.
class Loop {
public:
    explicit Loop(std::optional<std::uint64_t> seed = std::nullopt) {
        model::init_model(model);
        if (seed) {
            model::seed_random_stream(model.random, *seed);
            record.seed(*seed);
        }
    }
    void passes(int n) {
        for (int i = 0; i < n; ++i) pass();
    }
    void set(Action action, double value = 0.0) {
        run::Command c;
        c.action = action;
        c.value = value;
        const SweepProgress progress = sweep_progress(model);
        run::apply_setting(model, c);
        record.command(c, progress);
        pass();
    }
    void nerve() {
        const SweepProgress progress = sweep_progress(model);
        keep_last();
        model::start_nerve_sweep(model);
        record.sweep_started(model, progress);
        pass();
    }
    // The pulse dialog: both values as entered, then the sweep.
    void direct(double amplitude_nA, double duration_ms) {
        const SweepProgress progress = sweep_progress(model);
        for (const auto& [action, value] : {std::pair{Action::set_amplitude, amplitude_nA},
                                            std::pair{Action::set_duration, duration_ms}}) {
            run::Command c;
            c.action = action;
            c.value = value;
            const model::DirectStimulus before = model.stimulus;
            run::apply_setting(model, c);
            if (before.amplitude != model.stimulus.amplitude || before.duration != model.stimulus.duration) {
                record.command(c, progress);
            }
        }
        keep_last();  // with the changes the dialog made to it
        model::start_direct_sweep(model);
        record.sweep_started(model, progress);
        pass();
    }

    // A batch of the quantal analysis as its panel runs one: marked, each
    // sweep run whole before the record hears of it, `run` of `asked`.
    void batch(long asked, int run, bool curve_point) {
        record.mark(mark(Action::quantal_begin, asked), sweep_progress(model));
        for (int i = 0; i < run; ++i) {
            const SweepProgress before = sweep_progress(model);
            keep_last();
            model::start_nerve_sweep(model);
            while (model.sweep.running) model::advance_sweep(model);
            record.sweep_started(model, before);
        }
        record.mark(mark(Action::quantal_end), sweep_progress(model));
        if (curve_point) record.mark(mark(Action::curve_point), sweep_progress(model));
    }

    model::JunctionModel model;
    SessionRecord record;

private:
    static run::Command mark(Action action, long count = 1) {
        run::Command c;
        c.action = action;
        c.count = count;
        return c;
    }
    void pass() {
        if (model.sweep.running) model::advance_sweep(model);
    }
    void keep_last() {
        if (record.sweep_count() > 0) record.keep(model);
    }
};

std::string csv(const std::vector<run::KeptSweep>& sweeps) {
    std::string text;
    run::Output out(text);
    run::write_csv(out, sweeps);
    out.flush();
    return text;
}

std::string json(std::vector<run::KeptSweep> sweeps) {
    std::string text;
    run::Output out(text);
    for (run::KeptSweep& s : sweeps) {
        s.record.trace = &s.trace;
        run::write_json_sweep(out, s.record);
    }
    out.flush();
    return text;
}

// "" for equal texts, else their first different line from each.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t start = 0;
    int line = 1;
    while (true) {
        const std::size_t end_a = a.find('\n', start), end_b = b.find('\n', start);
        const std::string la = a.substr(start, end_a - start), lb = b.substr(start, end_b - start);
        if (la != lb) {
            std::size_t at = 0;
            while (at < la.size() && at < lb.size() && la[at] == lb[at]) ++at;
            const std::size_t from = at > 40 ? at - 40 : 0;
            return "line " + std::to_string(line) + ": ..." + la.substr(from, 120) + "\n  against ..." +
                   lb.substr(from, 120);
        }
        if (end_a == std::string::npos) return "";
        start = end_a + 1;
        ++line;
    }
}

TEST(SessionRecord, ReplaysToTheSameSweepsWhateverTheStudentDid) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> seed;
        void (*session)(Loop&);
        const char* protocol;  // the record's text
        int diverged = 0;      // sweeps that ran away
    };
    const Case cases[] = {
        {"settings between whole sweeps", std::nullopt,
         [](Loop& l) {
             l.set(Action::set_calcium, 0.5);
             l.nerve();
             l.passes(850);
             l.nerve();
             l.passes(850);
             l.set(Action::set_tubocurarine, 1e-6);
             l.direct(5.0, 0.5);
             l.passes(850);
             l.direct(5.0, 0.5);  // the same pulse again: nothing to record but the sweep
             l.passes(850);
         },
         "# endplate session: 4 sweeps\nca=0.5\nnerve*2\ntub=1e-06\namp=5\ndur=0.5\ndirect*2\n"},
        {"two dialogs during one sweep", std::nullopt,
         [](Loop& l) {
             l.nerve();
             l.passes(99);
             l.set(Action::set_calcium, 0.5);
             l.passes(99);
             l.set(Action::set_magnesium, 3.0);
             l.passes(850);
         },
         "# endplate session: 1 sweep\nnerve@100\nca=0.5\nresume@200\nmg=3\nresume\n"},
        {"a stimulus abandons a sweep where it stands", std::nullopt,
         [](Loop& l) {
             l.nerve();
             l.passes(99);
             l.nerve();
             l.passes(40);
             l.set(Action::set_potassium, 10.0);
             l.passes(59);
             l.direct(7.0, 2.0);  // the pulse dialog during the sweep
             l.passes(850);
         },
         "# endplate session: 3 sweeps\nnerve@100\nnerve@41\nk=10\nresume@101\namp=7\ndur=2\ndirect\n"},
        {"resets during a sweep, and one saved while it runs", std::nullopt,
         [](Loop& l) {
             l.set(Action::set_tubocurarine, 2e-6);
             l.set(Action::set_sodium, 100.0);
             l.nerve();
             l.passes(300);
             l.set(Action::reset_drugs);
             l.set(Action::reset_bath);
             l.passes(100);
         },
         "# endplate session: 1 sweep\ntub=2e-06\nna=100\nnerve@301\nreset-drugs\nresume@302\nreset-bath\nresume@403\n"},
        {"a sweep that runs away after a dialog", std::nullopt,
         [](Loop& l) {
             l.nerve();
             l.passes(20);
             l.set(Action::set_potassium, 1.0);
             l.passes(850);
             l.set(Action::set_potassium, 5.0);
             l.nerve();
             l.passes(850);
         },
         "# endplate session: 2 sweeps\nnerve@21\nk=1\nresume\nk=5\nnerve\n", 1},
        {"a seeded session at low release", 1234,
         [](Loop& l) {
             l.set(Action::set_calcium, 0.4);
             l.set(Action::set_magnesium, 3.0);
             for (int i = 0; i < 20; ++i) {
                 l.nerve();
                 l.passes(850);
             }
         },
         "# endplate session: 20 sweeps\nseed=1234\nca=0.4\nmg=3\nnerve*20\n"},
        {"batches begun while a sweep stood paused, and after one", 99,
         [](Loop& l) {
             l.nerve();
             l.passes(99);
             l.set(Action::set_calcium, 0.5);
             l.passes(49);
             l.batch(200, 12, true);  // halted after 12
             l.batch(10, 10, false);
             l.nerve();
             l.passes(850);
         },
         "# endplate session: 24 sweeps\nseed=99\nnerve@100\nca=0.5\nresume@150\nquantal-begin=200\nnerve*12\n"
         "quantal-end\ncurve-point\nquantal-begin=10\nnerve*10\nquantal-end\nnerve\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop(c.seed);
        c.session(loop);
        const std::string text = loop.record.protocol_text(loop.model, "");
        EXPECT_EQ(text, c.protocol);
        const run::ParsedProtocol protocol = run::parse_protocol(text);
        ASSERT_TRUE(protocol.ok()) << protocol.error.describe();
        EXPECT_TRUE(run::check_dialog_limits(protocol).what.empty());

        model::JunctionModel replay;
        model::init_model(replay);
        run::Conditions conditions = run::start_up_conditions();
        run::SweepKeeper keeper;
        ASSERT_TRUE(run::run_protocol(replay, conditions, protocol, keeper));
        const std::vector<run::KeptSweep> saved = loop.record.sweeps_to_save(loop.model);
        ASSERT_EQ(saved.size(), keeper.sweeps.size());
        EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [](const run::KeptSweep& k) { return k.record.diverged; }),
                  c.diverged);
        EXPECT_EQ(first_difference(csv(saved), csv(keeper.sweeps)), "");
        EXPECT_EQ(first_difference(json(saved), json(keeper.sweeps)), "");
    }
}

TEST(SessionRecord, EachSweepIsSavedOnceFromItsFurthestCopy) {
    Loop loop;
    loop.record.keep(loop.model);  // before any sweep: the flat plot is no sweep
    loop.nerve();
    loop.passes(199);
    loop.record.keep(loop.model);  // 200 steps of sweep 1
    loop.passes(850);
    loop.record.keep(loop.model);
    loop.record.keep(loop.model);  // twice
    loop.nerve();
    loop.passes(850);
    std::vector<run::KeptSweep> saved = loop.record.sweeps_to_save(loop.model);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].record.index, 1);
    EXPECT_EQ(saved[0].record.steps, 799);
    EXPECT_EQ(saved[1].record.index, 2);
    EXPECT_EQ(saved[1].trace, loop.model.trace);

    // Kept while it ran, then cleared: the part kept is gone, the last sweep stays.
    loop.nerve();
    loop.passes(99);
    loop.record.keep(loop.model);
    saved = loop.record.sweeps_to_save(loop.model);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].record.steps, 100);
    loop.record.clear_kept();
    saved = loop.record.sweeps_to_save(loop.model);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].record.index, 3);

    // The student's name heads the file without ending its line.
    EXPECT_TRUE(loop.record.protocol_text(loop.model, "Ada\nnerve").starts_with("# endplate session of Ada nerve: 3 sweeps\n"));
    EXPECT_TRUE(SessionRecord{}.empty());
}

}  // namespace
}  // namespace endplate::shell
