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
#include "experiment/results.h"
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
        std::string protocol;  // the record's text (keep lines where the sweep was kept)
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
         "# endplate session 2\n# 4 sweeps\nca=0.5\nnerve\nkeep\nnerve\ntub=1e-06\namp=5\ndur=0.5\nkeep\ndirect\nkeep\ndirect\n"},
        {"two dialogs during one sweep", std::nullopt,
         [](Loop& l) {
             l.nerve();
             l.passes(99);
             l.set(Action::set_calcium, 0.5);
             l.passes(99);
             l.set(Action::set_magnesium, 3.0);
             l.passes(850);
         },
         "# endplate session 2\n# 1 sweep\nnerve@100\nca=0.5\nresume@200\nmg=3\nresume\n"},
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
         "# endplate session 2\n# 3 sweeps\nnerve@100\nkeep\nnerve@41\nk=10\nresume@101\namp=7\ndur=2\nkeep\ndirect\n"},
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
         "# endplate session 2\n# 1 sweep\ntub=2e-06\nna=100\nnerve@301\nreset-drugs\nresume@302\nreset-bath\nresume@403\n"},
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
         "# endplate session 2\n# 2 sweeps\nnerve@21\nk=1\nresume\nk=5\nkeep\nnerve\n", 1},
        {"a seeded session at low release", 1234,
         [](Loop& l) {
             l.set(Action::set_calcium, 0.4);
             l.set(Action::set_magnesium, 3.0);
             for (int i = 0; i < 20; ++i) {
                 l.nerve();
                 l.passes(850);
             }
         },
         "# endplate session 2\n# 20 sweeps\nseed=1234\nca=0.4\nmg=3\n" + [] {
             std::string sweeps;
             for (int i = 0; i < 19; ++i) sweeps += "nerve\nkeep\n";
             return sweeps;
         }() + "nerve\n"},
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
         [] {
             // The loop keeps each sweep before the next starts.
             const auto kept = [](int n) {
                 std::string sweeps;
                 for (int i = 0; i < n; ++i) sweeps += "keep\nnerve\n";
                 return sweeps;
             };
             return "# endplate session 2\n# 24 sweeps\nseed=99\nnerve@100\nca=0.5\nresume@150\nquantal-begin=200\n" +
                    kept(12) + "quantal-end\ncurve-point\nquantal-begin=10\n" + kept(10) + "quantal-end\n" + kept(1);
         }()},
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

// One copy of each kept trace, shared with the kept graph: keeping a sweep
// that stands as it did adds nothing; one that ran on is a copy of its own.
TEST(SessionRecord, KeepsOneCopyOfATraceKeptAgain) {
    Loop loop;
    const auto flat = loop.record.keep(loop.model);
    EXPECT_EQ(*flat, loop.model.trace) << "before any sweep, the flat trace";
    loop.nerve();
    loop.passes(199);
    const auto running = loop.record.keep(loop.model);
    EXPECT_EQ(loop.record.keep(loop.model), running) << "again at the same step";
    loop.passes(850);
    const auto ended = loop.record.keep(loop.model);
    EXPECT_NE(ended, running) << "the sweep ran on";
    EXPECT_EQ(*ended, loop.model.trace);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(loop.record.keep(loop.model), ended);
    EXPECT_EQ(ended.use_count(), 2) << "held by the record and here";
    loop.nerve();
    loop.passes(850);
    EXPECT_NE(loop.record.keep(loop.model), ended) << "a new sweep";
    EXPECT_EQ(loop.record.sweeps_to_save(loop.model).size(), 2u);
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
    loop.record.clear_kept(loop.model);
    saved = loop.record.sweeps_to_save(loop.model);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].record.index, 3);

    // The student's name heads the file without ending its line.
    EXPECT_TRUE(loop.record.protocol_text(loop.model, "Ada\nnerve").starts_with("# endplate session 2\n# of Ada nerve: 3 sweeps\n"));
    EXPECT_TRUE(SessionRecord{}.empty());
}

// Rows recorded while sweeps ran and after, a range preset between sweeps
// and a row deleted: the saved text keeps each line where it was made, and
// replaying it measures the sweeps as they stood then, to the last digit.
TEST(SessionRecord, RecordedRowsReplayToTheSameResultsTable) {
    Loop loop;
    std::vector<run::ResultRow> rows;
    const auto record = [&](run::CursorPlace a, run::CursorPlace b, int active) {
        const std::vector<run::KeptSweep> sweeps = loop.record.sweeps_to_save(loop.model);
        std::array<run::SweepRecord, 2> pair;
        run::RecordedRow places{{a, b}, active};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto it = std::find_if(sweeps.begin(), sweeps.end(),
                                         [&](const run::KeptSweep& k) { return k.record.index == places.cursors[i].sweep; });
            pair[i] = it->record;
            pair[i].trace = &it->trace;
            places.cursors[i].steps = it->record.steps;
        }
        rows.push_back(run::make_result_row(pair, places));
        loop.record.record_row(places);
    };
    loop.set(Action::set_calcium, 0.5);
    loop.nerve();
    loop.passes(299);  // sweep 1 stands at step 300
    record({1, 120}, {1, 250}, 0);
    loop.passes(850);
    loop.nerve();
    loop.passes(850);
    record({1, 120}, {2, 500}, 1);
    record({2, 1}, {2, 2}, 0);  // deleted below
    loop.record.range(run::RangePreset::narrow);
    loop.nerve();
    loop.passes(850);
    loop.nerve();
    loop.passes(850);
    record({4, 100}, {3, 798}, 0);
    loop.record.delete_row(2);
    rows.erase(rows.begin() + 2);

    const std::string text = loop.record.protocol_text(loop.model, "Ada");
    EXPECT_EQ(text,
              "# endplate session 2\n# of Ada: 4 sweeps\nca=0.5\nnerve\nrecord 1:120/300 1:250/300\nkeep\nnerve\n"
              "record 1:120 2:500 active=2\nrange narrow\nkeep\nnerve\nkeep\nnerve\nrecord 4:100 3:798\n");
    const run::ParsedProtocol protocol = run::parse_protocol(text);
    ASSERT_TRUE(protocol.ok()) << protocol.error;
    ASSERT_EQ(protocol.session_lines.size(), 7u);  // four results and range lines, three keeps
    EXPECT_EQ(protocol.session_lines[3].kind, run::SessionLineKind::range);
    EXPECT_EQ(protocol.session_lines[3].line, 9);
    EXPECT_EQ(protocol.session_lines[4].kind, run::SessionLineKind::keep);
    EXPECT_EQ(protocol.session_lines[4].position, 3u);
    model::JunctionModel replay;
    model::init_model(replay);
    run::Conditions conditions = run::start_up_conditions();
    const run::ReplayedResults replayed = run::replay_results(replay, conditions, protocol);
    ASSERT_EQ(replayed.error, "");
    ASSERT_EQ(replayed.rows.size(), 3u);
    EXPECT_EQ(replayed.rows[0].record.steps, 300);
    const auto table = [](const std::vector<run::ResultRow>& r) {
        std::string csv;
        run::Output out(csv);
        run::write_results_csv(out, "Ada", std::nullopt, r);
        out.flush();
        return csv;
    };
    EXPECT_EQ(first_difference(table(rows), table(replayed.rows)), "");
    EXPECT_EQ(run::session_student(text), "Ada");
    EXPECT_EQ(loop.record.recorded_rows().size(), 3u);
}

}  // namespace
}  // namespace endplate::shell
