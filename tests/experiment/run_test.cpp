// endplate-run: its number text, its formats, the quantal workbench, and the
// program run as a process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <endplate/version.h>
#include <nlohmann/json.hpp>

#include "model/junction_model.h"
#include "experiment/formats.h"
#include "experiment/output.h"
#include "experiment/protocol.h"
#include "experiment/quantal.h"
#include "experiment/shortest_decimal.h"
#include "experiment/sweeps.h"

namespace endplate::run {
namespace {

namespace fs = std::filesystem;
using model::JunctionModel;
using model::ModelConstants;
using model::SweepTrace;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string shortest_text(double v, char* (*writer)(char*, double) = write_number) {
    char text[max_number_length];
    return std::string(text, writer(text, v));
}

// What the runner printed before: seventeen significant digits.
double through_printf(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::strtod(text, nullptr);
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Gathers an output in memory, as the simulator writes its saved files.
class Captured {
public:
    Captured() : out_(text_) {}
    Output& out() { return out_; }
    std::string text() {
        EXPECT_TRUE(out_.flush());
        return text_;
    }

private:
    std::string text_;
    Output out_;
};

// Runs a protocol from start-up without the dialog limits, so that the tests
// can reach what the runner refuses.
template <class Receiver>
void run_text(const std::string& text, Receiver& receiver, JunctionModel* model_out = nullptr) {
    const ParsedProtocol protocol = parse_protocol(text);
    ASSERT_TRUE(protocol.ok()) << protocol.error.describe();
    JunctionModel model;
    model::init_model(model);
    Conditions conditions = start_up_conditions();
    run_protocol(model, conditions, protocol, receiver);
    if (model_out != nullptr) *model_out = model;
}

std::vector<KeptSweep> kept(const std::string& text) {
    SweepKeeper keeper;
    run_text(text, keeper);
    for (KeptSweep& k : keeper.sweeps) k.record.trace = &k.trace;
    return std::move(keeper.sweeps);
}

// ---------------------------------------------------------------- numbers

TEST(NumberText, IsTheShortestTextThatReadsBackAndTheSameOnEveryLibrary) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {-85.9296945228859, "-85.9296945228859"},
        {0.0, "0"},
        {-0.0, "-0"},
        {120.0, "120"},
        {2e-06, "2e-06"},
        {0.02, "0.02"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "1e+20"},
        {1e16 + 2, "10000000000000002"},
        {1e22, "1e+22"},
        {123456789012345680000.0, "123456789012345683968"},  // plain and exact: as long as 1.2345678901234568e+20
        {1152921504606846976.0, "1152921504606846976"},  // 2^60, all its digits
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.00125, "0.00125"},
        {1e-05, "1e-05"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortest_text(c.value, write_number_portable), c.text);
        EXPECT_EQ(shortest_text(c.value), c.text);
    }
    // The portable text is the library's, byte for byte, for doubles of every
    // kind: all bit patterns, the potentials of a trace, and the neighbours of
    // powers of two where the interval that reads back is lopsided.
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> potential(-150.0, 80.0);
    for (int i = 0; i < 20000; ++i) {
        double values[4] = {std::bit_cast<double>(random()), potential(random),
                            std::ldexp(1.0, static_cast<int>(random() % 2000) - 1000), 0.0};
        values[3] = std::nextafter(values[2], 0.0);
        for (double v : values) {
            if (std::isnan(v)) continue;
            const std::string text = shortest_text(v);
            ASSERT_EQ(shortest_text(v, write_number_portable), text) << through_printf(v);
            ASSERT_EQ(bits(std::strtod(text.c_str(), nullptr)), bits(v)) << text;
            if (write_number_uses_to_chars()) {
                char expected[64];
                const std::string library(expected, std::to_chars(expected, expected + sizeof expected, v).ptr);
                ASSERT_EQ(text, library);
            }
        }
    }
}

TEST(NumberText, ReadsOnlyFiniteDecimals) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"120", true, 120.0}, {"+5", true, 5.0},     {"-13", true, -13.0},   {".5", true, 0.5},
        {"5.", true, 5.0},    {"2e-6", true, 2e-6},  {"1.5E+2", true, 150.0}, {"", false, 0},
        {"+", false, 0},      {".", false, 0},       {"1e", false, 0},       {"1e+", false, 0},
        {"inf", false, 0},    {"nan", false, 0},     {"0x10", false, 0},     {" 1", false, 0},
        {"1 ", false, 0},     {"1e999", false, 0},   {"--1", false, 0},      {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1.0;
        EXPECT_EQ(read_number(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(Output, GathersAcrossItsBufferAndStopsAtTheFirstFailedWrite) {
    Captured captured;
    Output& out = captured.out();
    const std::string block(100000, 'x');
    out.text(block);
    out.integer(-9223372036854775807LL - 1);
    out.character(' ');
    out.integer(0);
    for (int i = 0; i < 10000; ++i) out.number(-85.9296945228859);
    const std::string text = captured.text();
    EXPECT_EQ(text.substr(0, 100000), block);
    EXPECT_EQ(text.substr(100000, 22), "-9223372036854775808 0");
    EXPECT_EQ(text.size(), 100022u + 10000u * 17u);

    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    Output failing(full);
    failing.text(block);
    EXPECT_TRUE(failing.failed());
    EXPECT_EQ(failing.error(), ENOSPC);
    EXPECT_FALSE(failing.flush());
    std::fclose(full);
}

// ---------------------------------------------------------------- formats

// The JSON lines, CSV cells and summary numbers read back as exactly the
// doubles the earlier %.17g output gave.
TEST(Formats, NumbersReadBackAsTheFormerSeventeenDigitOutput) {
    for (const char* protocol : {"nerve; tub=2e-6; nerve; direct", "ca=0.5 mg=2 nerve*4", "amp=7 direct; neo=1e-6 dap=1e-6 nerve"}) {
        SCOPED_TRACE(protocol);
        const std::vector<KeptSweep> sweeps = kept(protocol);
        Captured json;
        for (const KeptSweep& s : sweeps) write_json_sweep(json.out(), s.record);
        std::istringstream lines(json.text());
        std::size_t index = 0;
        for (std::string line; std::getline(lines, line); ++index) {
            ASSERT_LT(index, sweeps.size());
            const nlohmann::json j = nlohmann::json::parse(line);
            const SweepTrace& trace = sweeps[index].trace;
            ASSERT_EQ(j.at("trace").size(), trace.size());
            for (std::size_t k = 0; k < trace.size(); ++k) {
                ASSERT_EQ(bits(j["trace"][k].get<double>()), bits(through_printf(trace[k]))) << k;
            }
            if (sweeps[index].record.kind == model::StimulusKind::nerve) {
                EXPECT_EQ(j.at("quantal_content").get<double>(), sweeps[index].record.quantal_content);
            }
        }
        EXPECT_EQ(index, sweeps.size());

        Captured csv;
        write_csv(csv.out(), sweeps);
        std::istringstream rows(csv.text());
        std::string row;
        while (std::getline(rows, row) && row.starts_with("#")) {
        }
        for (int k = 0; std::getline(rows, row); ++k) {
            std::istringstream cells(row);
            std::string cell;
            std::getline(cells, cell, ',');
            for (const KeptSweep& s : sweeps) {
                std::getline(cells, cell, ',');
                ASSERT_EQ(bits(std::strtod(cell.c_str(), nullptr)), bits(through_printf(s.trace[k]))) << k;
            }
        }
    }
}

// The heading of the CSV table: the student's name when there is one, and
// the seeds the stream drew with, from the command line and the protocol.
TEST(Formats, TheCsvHeadingNamesTheStudentAndTheSeeds) {
    struct Case {
        const char* name;
        const char* protocol;
        std::optional<std::uint64_t> start;
        const char* student;
        const char* heading;  // the lines after the first, up to the first sweep's
    };
    const Case cases[] = {
        {"no seed, no one", "nerve", std::nullopt, "", "# seed: none (the stream every start shares)\n"},
        {"the command line's seed", "nerve", 7, "", "# seed: 7\n"},
        {"a seed of the protocol's before the first sweep wins", "seed=9 nerve", 7, "", "# seed: 9\n"},
        {"the largest seed", "seed=18446744073709551615 nerve", std::nullopt, "", "# seed: 18446744073709551615\n"},
        {"a seed later on", "seed=9 nerve*2 seed=4 seed=3 nerve@10 resume direct", std::nullopt, "",
         "# seed: 9; seed=3 before sweep 3\n"},
        {"a seed after the first sweep only", "nerve; seed=5; nerve", std::nullopt, "",
         "# seed: none (the stream every start shares); seed=5 before sweep 2\n"},
        {"a seed after the last sweep acts on none", "nerve seed=4", std::nullopt, "",
         "# seed: none (the stream every start shares)\n"},
        {"a student in UTF-8, a line end in the name a blank", "nerve", 11, "Zo\u00eb\n\u00c5ngstr\u00f6m",
         "# student: Zo\u00eb \u00c5ngstr\u00f6m\n# seed: 11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedProtocol protocol = parse_protocol(c.protocol);
        ASSERT_TRUE(protocol.ok()) << protocol.error;
        CsvHeading heading;
        heading.student = c.student;
        heading.seeds = seed_events(protocol, c.start);
        Captured csv;
        write_csv(csv.out(), kept("nerve"), heading);
        const std::string text = csv.text();
        const std::size_t first_end = text.find('\n') + 1;
        EXPECT_EQ(text.substr(first_end, text.find("# sweep1:") - first_end), c.heading);
    }
}

// The name in a saved session's heading, which the runner's CSV of a
// replayed session carries.
TEST(Protocol, TheSessionHeadingNamesTheStudent) {
    struct Case {
        const char* text;
        const char* student;
    };
    const Case cases[] = {
        {"# endplate session of Zo\u00eb \u00c5ngstr\u00f6m: 4 sweeps\nnerve\n", "Zo\u00eb \u00c5ngstr\u00f6m"},
        {"# endplate session of Ann: the second: 1 sweep\nnerve\n", "Ann: the second"},
        {"# endplate session: 1 sweep\nnerve\n", ""},
        {"# a note first\n# endplate session of Ada: 1 sweep\nnerve\n", "Ada"},
        {"nerve\n# endplate session of Eve: 1 sweep\n", ""},
        {"# endplate session of Zo\x89: 1 sweep\n", ""},  // code page 437, not UTF-8
        {"# endplate session of \xed\xa0\x80: 1 sweep\n", ""},  // a surrogate
        {"# endplate session of Ada", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(session_student(c.text), c.student);
    }
}

TEST(Formats, EverySweepCarriesItsConditions) {
    const std::vector<KeptSweep> sweeps = kept("ca=0.5 mg=2 tub=1e-7 nerve; amp=7 dur=0.5 direct; reset-bath nerve");
    Captured json;
    for (const KeptSweep& s : sweeps) write_json_sweep(json.out(), s.record);
    std::istringstream lines(json.text());
    std::string line;
    std::getline(lines, line);
    nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["bath"], nlohmann::json::parse(R"({"sodium_mM": 120, "potassium_mM": 5, "calcium_mM": 0.5, "magnesium_mM": 2})"));
    EXPECT_EQ(j["drugs"]["tubocurarine_M"], 1e-7);
    EXPECT_EQ(j["pulse"], nlohmann::json::parse(R"({"amplitude_nA": 2, "duration_ms": 1})"));
    EXPECT_EQ(j["kind"], "nerve");
    EXPECT_EQ(j["diverged"], false);
    EXPECT_EQ(j["complete"], true);
    EXPECT_FALSE(j.contains("changes"));
    std::getline(lines, line);
    j = nlohmann::json::parse(line);
    EXPECT_EQ(j["pulse"], nlohmann::json::parse(R"({"amplitude_nA": 7, "duration_ms": 0.5})"));
    EXPECT_TRUE(j["quantal_content"].is_null());
    EXPECT_EQ(j["pulse_end_step"], 104);
    std::getline(lines, line);
    EXPECT_EQ(nlohmann::json::parse(line)["bath"]["calcium_mM"], 2);

    Captured csv;
    write_csv(csv.out(), sweeps);
    const std::string text = csv.text();
    EXPECT_TRUE(text.starts_with(
        "# Endplate sweeps: membrane potential in mV; row k is trace entry k, at k x 0.02 ms\n"
        "# seed: none (the stream every start shares)\n"
        "# sweep1: na=120 k=5 ca=0.5 mg=2 tub=1e-07 ttx=0 ctx=0 neo=0 dap=0 linc=0 amp=2 dur=1 nerve\n"
        "# sweep2: na=120 k=5 ca=0.5 mg=2 tub=1e-07 ttx=0 ctx=0 neo=0 dap=0 linc=0 amp=7 dur=0.5 direct\n"
        "# sweep3: na=120 k=5 ca=2 mg=1 tub=1e-07 ttx=0 ctx=0 neo=0 dap=0 linc=0 amp=7 dur=0.5 nerve\n"
        "time_ms,sweep1,sweep2,sweep3\n0.00,"))
        << text.substr(0, 600);
    EXPECT_NE(text.find("\n0.02,"), std::string::npos);
    EXPECT_NE(text.find("\n15.96,"), std::string::npos);
    EXPECT_EQ(text.find("\n15.98,"), std::string::npos);

    Captured summary;
    write_summary_header(summary.out(), '\t');
    write_summary_row(summary.out(), sweeps[1].record, measure_sweep(sweeps[1].record), '\t');
    std::istringstream table(summary.text());
    std::string header, row;
    std::getline(table, header);
    std::getline(table, row);
    const auto cells = [](const std::string& s) {
        std::vector<std::string> out;
        std::istringstream in(s);
        for (std::string c; std::getline(in, c, '\t');) out.push_back(c);
        if (!s.empty() && s.back() == '\t') out.emplace_back();
        return out;
    };
    const std::vector<std::string> names = cells(header);
    const std::vector<std::string> values = cells(row);
    ASSERT_EQ(names.size(), values.size());
    ASSERT_EQ(names.size(), 37u);
    // The time course and the quanta come after the columns of before, in
    // the order the simulator's panel shows them.
    EXPECT_EQ(names[24], "miniature_peak_step");
    EXPECT_EQ(names[25], "evoked_peak_ms");
    EXPECT_EQ(names[36], "quantum_unit_source");
    const auto value = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return values[i];
        }
        ADD_FAILURE() << name;
        return std::string();
    };
    EXPECT_EQ(value("kind"), "direct");
    EXPECT_EQ(value("amplitude_nA"), "7");
    EXPECT_EQ(value("duration_ms"), "0.5");
    EXPECT_EQ(value("calcium_mM"), "0.5");
    EXPECT_EQ(value("quantal_content"), "");
    EXPECT_EQ(value("steps"), "799");
    EXPECT_EQ(value("evoked_peak_step"), "104");  // the end of the half-millisecond pulse
    EXPECT_EQ(value("fired"), "no");
    EXPECT_EQ(value("evoked_peak_ms"), "2.08");
    EXPECT_EQ(value("onset_step"), "81");  // the pulse acts at once
    EXPECT_EQ(value("latency_ms"), "0.02");
    EXPECT_EQ(value("threshold_mV"), "");  // not fired
    EXPECT_EQ(value("quanta"), "");        // a direct sweep releases none
}

// A sweep that diverged or stopped early shows what was computed and says
// so; no output spells NaN. The record is built here, so this holds whatever
// the model does.
TEST(Formats, ASweepCutShortShowsOnlyItsComputedEntries) {
    KeptSweep cut;
    cut.record.index = 1;
    cut.record.kind = model::StimulusKind::direct;
    cut.record.conditions = start_up_conditions();
    cut.record.steps = 312;
    cut.record.diverged = true;
    cut.record.miniature_step = 600;
    cut.record.pulse_end_step = 129;
    cut.trace.fill(std::nan(""));
    for (int k = 0; k < 312; ++k) cut.trace[static_cast<std::size_t>(k)] = -80.0 + k;
    cut.record.trace = &cut.trace;
    KeptSweep whole = cut;
    whole.record.index = 2;
    whole.record.steps = 799;
    whole.record.diverged = false;
    whole.trace.fill(-85.0);
    whole.record.trace = &whole.trace;
    const KeptSweep both[] = {cut, whole};  // their records point at the traces above

    Captured json;
    write_json_sweep(json.out(), both[0].record);
    const std::string line = json.text();
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["diverged"], true);
    EXPECT_EQ(j["complete"], false);
    EXPECT_EQ(j["trace"].size(), 312u);
    EXPECT_EQ(line.find("nan"), std::string::npos);

    Captured csv;
    write_csv(csv.out(), both);
    const std::string text = csv.text();
    EXPECT_NE(text.find("direct; diverged at step 312\n"), std::string::npos);
    EXPECT_NE(text.find("\n6.22,231,-85\n6.24,,-85\n"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);

    Captured summary;
    write_summary_row(summary.out(), both[0].record, measure_sweep(both[0].record), ',');
    EXPECT_EQ(summary.text(), "1,direct,yes,312,120,5,2,1,0,0,0,0,0,0,2,1,,,,,,,600,,,,,,,,,,,,,,\n");
}

// Divergence itself comes from the model: a step whose potential leaves the
// computable range ends the sweep, whose entries so far stay, and puts the
// membrane back at rest.
TEST(Formats, DivergentSweepsAreReportedAndTheNextSweepIsSound) {
    struct Case {
        const char* protocol;
        bool diverges;
    };
    const Case cases[] = {
        {"k=1.0 nerve; reset-bath; nerve", true},
        // Far below the start-up potential, where the fibre must not wait.
        {"k=0.01 nerve; reset-bath; nerve", true},
        {"k=1.2 nerve; reset-bath; nerve", false},
        {"k=1.5 amp=-5 direct; reset-bath; nerve", true},
        {"amp=-5 dur=14 direct; reset-bath; nerve", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        const std::vector<KeptSweep> sweeps = kept(c.protocol);
        ASSERT_EQ(sweeps.size(), 2u);
        const KeptSweep& first = sweeps[0];
        bool finite = true;
        for (int k = 0; k < first.record.steps; ++k) finite = finite && std::isfinite(first.trace[static_cast<std::size_t>(k)]);
        EXPECT_EQ(first.record.diverged, c.diverges);
        EXPECT_TRUE(finite);
        EXPECT_EQ(first.record.steps < ModelConstants::sweep_steps, c.diverges);
        Captured json;
        write_json_sweep(json.out(), first.record);
        const nlohmann::json j = nlohmann::json::parse(json.text());
        EXPECT_EQ(j["diverged"], c.diverges);
        EXPECT_EQ(j["trace"].size(), static_cast<std::size_t>(first.record.steps));
        // After the bath is restored the fibre rests and fires as at start-up.
        const SweepMeasures next = measure_sweep(sweeps[1].record);
        ASSERT_TRUE(next.evoked);
        EXPECT_NEAR(next.baseline_mV, -85.93, 0.5);
        EXPECT_TRUE(next.fired);
        EXPECT_NEAR(next.evoked_peak_mV, 46.0, 1.5);
    }
}

// nerve@K with commands after it gives the trace of the same changes made
// between steps of a sweep by hand; without changes it is the whole sweep.
TEST(Sweeps, PausedSweepsReplayChangesAtTheirStep) {
    for (int pause : {0, 1, 312, 798}) {
        SCOPED_TRACE(pause);
        const std::string at = std::to_string(pause);
        const std::vector<KeptSweep> plain = kept("nerve");
        const std::vector<KeptSweep> resumed = kept("nerve@" + at + " resume");
        ASSERT_EQ(resumed.size(), 1u);
        EXPECT_EQ(resumed[0].trace, plain[0].trace);
        EXPECT_TRUE(resumed[0].record.complete());

        JunctionModel by_hand;
        model::init_model(by_hand);
        model::start_nerve_sweep(by_hand);
        while (by_hand.sweep.running && (by_hand.sweep.first_step ? 0 : by_hand.sweep.step) < pause) {
            model::advance_sweep(by_hand);
        }
        by_hand.bath.potassium = 10.0;
        by_hand.drugs.tetrodotoxin = 1e-6;
        while (by_hand.sweep.running) model::advance_sweep(by_hand);
        const std::vector<KeptSweep> changed = kept("nerve@" + at + " k=10 ttx=1e-6 resume");
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].trace, by_hand.trace);
        ASSERT_EQ(changed[0].record.changes.size(), 2u);
        EXPECT_EQ(changed[0].record.changes[0].step, pause);
        EXPECT_EQ(command_text(changed[0].record.changes[1].command), "ttx=1e-06");
        // The conditions are those the sweep started under.
        EXPECT_EQ(changed[0].record.conditions.values[1], 5.0);
    }
    // Two dialogs during one sweep: resume@K runs the sweep on to step K and
    // leaves it running for the second change.
    {
        JunctionModel by_hand;
        model::init_model(by_hand);
        model::start_nerve_sweep(by_hand);
        const auto run_to = [&](int steps) {
            while (by_hand.sweep.running && (by_hand.sweep.first_step ? 0 : by_hand.sweep.step) < steps) {
                model::advance_sweep(by_hand);
            }
        };
        run_to(60);
        by_hand.bath.calcium = 0.5;
        run_to(300);
        by_hand.bath.potassium = 10.0;
        run_to(ModelConstants::sweep_steps);
        const std::vector<KeptSweep> twice = kept("nerve@60 ca=0.5 resume@300 resume@300 k=10 resume");
        ASSERT_EQ(twice.size(), 1u);
        EXPECT_EQ(twice[0].trace, by_hand.trace);
        ASSERT_EQ(twice[0].record.changes.size(), 2u);
        EXPECT_EQ(twice[0].record.changes[0].step, 60);
        EXPECT_EQ(twice[0].record.changes[1].step, 300);
        // Left at a resume@K when the protocol ends, the sweep is reported as
        // far as it ran.
        const std::vector<KeptSweep> left = kept("nerve@60 ca=0.5 resume@300");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].record.steps, 300);
    }
    // A new stimulus abandons the running sweep; one left running at the end
    // is reported as far as it ran.
    const std::vector<KeptSweep> abandoned = kept("nerve@100 direct; nerve@0");
    ASSERT_EQ(abandoned.size(), 3u);
    EXPECT_EQ(abandoned[0].record.steps, 100);
    EXPECT_FALSE(abandoned[0].record.complete());
    EXPECT_TRUE(abandoned[1].record.complete());
    EXPECT_EQ(abandoned[2].record.steps, 0);
    EXPECT_EQ(abandoned[2].record.miniature_step, -1);
    Captured json;
    write_json_sweep(json.out(), abandoned[2].record);
    const nlohmann::json j = nlohmann::json::parse(json.text());
    EXPECT_TRUE(j["miniature_step"].is_null());
    EXPECT_TRUE(j["trace"].empty());
}

TEST(Sweeps, MeasuresTheResponseAndTheMiniatureInTheirWindows) {
    const std::vector<KeptSweep> sweeps = kept("nerve; tub=2e-6 nerve; ttx=1e-6 nerve");
    const SweepMeasures fired = measure_sweep(sweeps[0].record);
    ASSERT_TRUE(fired.evoked);
    EXPECT_TRUE(fired.fired);
    EXPECT_EQ(fired.evoked_peak_step, 115);
    EXPECT_NEAR(fired.evoked_peak_mV, 46.3, 0.1);
    EXPECT_NEAR(fired.evoked_amplitude_mV, 46.3 + 85.93, 0.1);
    ASSERT_TRUE(fired.miniature);
    EXPECT_NEAR(fired.miniature_amplitude_mV, 2.84, 0.05);
    EXPECT_NEAR(fired.miniature_peak_step - sweeps[0].record.miniature_step, 25, 3);

    const SweepMeasures blocked = measure_sweep(sweeps[1].record);
    EXPECT_FALSE(blocked.fired);
    EXPECT_NEAR(blocked.evoked_peak_mV, -79.4, 0.1);

    // No release: the response is flat, and the miniature is not mistaken for
    // it, wherever it falls.
    const SweepMeasures none = measure_sweep(sweeps[2].record);
    EXPECT_LT(std::fabs(none.evoked_amplitude_mV), 0.01);
    EXPECT_TRUE(none.miniature);
}

// A trace drawn by hand: flat at -80 mV to step 80, a rise of 1 mV a step to
// -70 mV at step 90, then a fall of 0.5 mV a step. Onset, rise, half-decay
// and the miniature's cut-off of the decay follow from the drawing alone.
TEST(Sweeps, TimeCourseMeasuresInterpolateBetweenSteps) {
    KeptSweep drawn;
    drawn.record.kind = model::StimulusKind::nerve;
    drawn.record.steps = ModelConstants::sweep_steps;
    drawn.record.miniature_step = 700;
    for (int k = 0; k < ModelConstants::sweep_steps; ++k) {
        double v = -80.0;
        if (k > 80 && k <= 90) v = -80.0 + (k - 80);
        if (k > 90) v = std::max(-70.0 - 0.5 * (k - 90), -80.0);
        drawn.trace[static_cast<std::size_t>(k)] = v;
    }
    drawn.record.trace = &drawn.trace;
    const SweepMeasures m = measure_sweep(drawn.record);
    ASSERT_TRUE(m.evoked);
    EXPECT_EQ(m.evoked_peak_step, 90);
    EXPECT_EQ(m.onset_step, 81);
    EXPECT_DOUBLE_EQ(m.latency_ms, 0.02);
    EXPECT_NEAR(m.rise_time_ms, 8 * 0.02, 1e-12);  // -79 mV at step 81 to -71 mV at step 89
    ASSERT_TRUE(m.has_half_decay);
    EXPECT_NEAR(m.half_decay_ms, 10 * 0.02, 1e-12);  // -75 mV at step 100
    EXPECT_FALSE(m.fired);

    // The decay is not followed into the miniature.
    drawn.record.miniature_step = 95;
    EXPECT_FALSE(measure_sweep(drawn.record).has_half_decay);
    // Nothing rose above the onset level: no time course at all.
    drawn.trace.fill(-80.0);
    drawn.trace[100] = -79.96;
    const SweepMeasures flat = measure_sweep(drawn.record);
    EXPECT_EQ(flat.onset_step, -1);
    EXPECT_FALSE(flat.has_half_decay);
}

TEST(Sweeps, ThresholdLatencyAndQuantaOfModelSweeps) {
    const std::vector<KeptSweep> sweeps =
        kept("nerve; amp=7 direct; tub=2e-6 nerve; reset-drugs ca=0.5 mg=2 nerve*6");
    // A nerve sweep's endplate current starts one step after the stimulus.
    const SweepMeasures nerve = measure_sweep(sweeps[0].record);
    ASSERT_TRUE(nerve.fired);
    EXPECT_EQ(nerve.onset_step, ModelConstants::stimulus_step + 2);
    EXPECT_DOUBLE_EQ(nerve.latency_ms, 0.04);
    EXPECT_DOUBLE_EQ(nerve.overshoot_mV, nerve.evoked_peak_mV);
    EXPECT_GT(nerve.threshold_mV, nerve.baseline_mV + 5.0);  // not the stimulus's own jump
    EXPECT_LT(nerve.threshold_mV, 0.0);
    EXPECT_FALSE(estimate_quanta(sweeps[0].record, nerve, default_summation_factor).estimated);
    // Driven by a pulse from rest, the fibre's kink lies where the sodium
    // current takes over, some 35 mV above rest.
    const SweepMeasures direct = measure_sweep(sweeps[1].record);
    ASSERT_TRUE(direct.fired);
    EXPECT_NEAR(direct.threshold_mV, -52.0, 3.0);
    EXPECT_LT(direct.threshold_step, direct.evoked_peak_step);
    EXPECT_FALSE(estimate_quanta(sweeps[1].record, direct, default_summation_factor).estimated);

    // Below threshold the corrected amplitude over the miniature's unit counts
    // the quanta released, to within a few per cent, failures as none.
    for (std::size_t i = 2; i < sweeps.size(); ++i) {
        SCOPED_TRACE(i);
        const SweepRecord& r = sweeps[i].record;
        const SweepMeasures m = measure_sweep(r);
        ASSERT_FALSE(m.fired);
        const QuantaEstimate q = estimate_quanta(r, m, default_summation_factor);
        ASSERT_TRUE(q.estimated);
        EXPECT_EQ(q.source, QuantumUnitSource::miniature);
        EXPECT_DOUBLE_EQ(q.unit_mV, m.miniature_amplitude_mV * evoked_to_miniature_ratio);
        EXPECT_NEAR(q.quanta, r.quantal_content, 0.05 * r.quantal_content + 0.05);
        // A quantal analysis's unit, when given, is taken instead.
        const QuantaEstimate analysed = estimate_quanta(r, m, 0.0, 2.5);
        EXPECT_EQ(analysed.source, QuantumUnitSource::quantal_analysis);
        EXPECT_DOUBLE_EQ(analysed.quanta, std::max(m.evoked_amplitude_mV, 0.0) / 2.5);
    }
    EXPECT_EQ(unit_source_text(QuantumUnitSource::miniature), "miniature x 0.94");
}

// ---------------------------------------------------------------- quantal analysis

QuantalCollector collected(const std::string& protocol, std::uint64_t seed = 0) {
    QuantalCollector collector;
    const ParsedProtocol parsed = parse_protocol(protocol);
    EXPECT_TRUE(parsed.ok()) << parsed.error.describe();
    JunctionModel model;
    model::init_model(model);
    if (seed != 0) model::seed_random_stream(model.random, seed);
    Conditions conditions = start_up_conditions();
    run_protocol(model, conditions, parsed, collector);
    return collector;
}

QuantalReport analysed(const std::string& protocol, double factor = default_summation_factor) {
    return analyse_quanta(collected(protocol), factor);
}

std::string report_json(const QuantalReport& r) {
    Captured c;
    write_quantal_json(c.out(), r, "protocol \"quoted\"\n", false, 0);
    return c.text();
}

// Sweeps the model drew with k quanta, k = 0, 1, ...
std::vector<long> drawn_counts(const QuantalCollector& c) {
    std::vector<long> counts;
    for (const QuantalSweep& s : c.sweeps) {
        const auto k = static_cast<std::size_t>(s.quantal_content);
        if (k >= counts.size()) counts.resize(k + 1, 0);
        ++counts[k];
    }
    return counts;
}

TEST(Quantal, ReportsEveryEstimateAsAValueWithItsErrorOrABound) {
    struct Case {
        const char* protocol;
        long failures;
        long fired;
        const char* m_failures;  // "se", "upper" or "lower"
        const char* m_direct;    // "se", "upper" or "none"
    };
    const Case cases[] = {
        // Calcium below release: every stimulus fails.
        {"ca=0.01 mg=3 nerve*30", 30, 0, "upper", "upper"},
        // The whole pool at every stimulus, and the fibre fires.
        {"ca=10 mg=0.01 nerve*20", 0, 20, "lower", "none"},
        // Tubocurarine keeps the fibre below threshold: no failures.
        {"tub=2e-6 nerve*40", 0, 0, "lower", "se"},
        {"ca=0.8 mg=2 nerve*100", -1, 0, "se", "se"},
        // No nerve sweep at all.
        {"direct*2", 0, 0, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        const QuantalReport r = analysed(c.protocol);
        if (c.failures >= 0) {
            EXPECT_EQ(r.failures, c.failures);
        }
        EXPECT_EQ(r.fired, c.fired);
        const nlohmann::json j = nlohmann::json::parse(report_json(r));
        const auto kind = [&](const char* name) -> std::string {
            const nlohmann::json& e = j[name];
            if (e.contains("lower_95")) return "lower";
            if (e.contains("upper_95")) return "upper";
            if (e["value"].is_number() && e["se"].is_number()) return "se";
            EXPECT_TRUE(e.contains("reason")) << e;
            return "none";
        };
        EXPECT_EQ(kind("m_failures"), c.m_failures);
        EXPECT_EQ(kind("m_direct"), c.m_direct);
        // The CSV gives each estimate's value, error and bounds as the JSON
        // does, an empty field where the JSON has none.
        std::string csv;
        {
            Output out(csv);
            write_quantal_csv(out, r);
            out.flush();
        }
        for (const char* name : {"m_failures", "m_direct", "m_variance"}) {
            const nlohmann::json& e = j[name];
            const auto field = [](const nlohmann::json& v) { return v.is_number() ? v.dump() : std::string(); };
            const std::string row = std::string("\n") + name + "," + field(e.value("value", nlohmann::json())) + "," +
                                    field(e.value("se", nlohmann::json())) + "," +
                                    field(e.value("lower_95", nlohmann::json())) + "," +
                                    field(e.value("upper_95", nlohmann::json())) + ",";
            EXPECT_NE(csv.find(row), std::string::npos) << row << " in\n" << csv;
        }
        if (r.sweeps > 0) {
            const double n = static_cast<double>(r.sweeps);
            if (r.failures == r.sweeps) {
                EXPECT_EQ(j["m_failures"]["value"], 0.0);
                EXPECT_DOUBLE_EQ(j["m_failures"]["upper_95"].get<double>(), -std::log(0.05) / n);
                EXPECT_DOUBLE_EQ(j["m_direct"]["upper_95"].get<double>(), -std::log(0.05) / n);
            }
            if (r.failures == 0) {
                EXPECT_DOUBLE_EQ(j["m_failures"]["lower_95"].get<double>(), -std::log(1.0 - std::pow(0.05, 1.0 / n)));
            }
        }
        // The names the panels read, and never NaN or infinity.
        for (const char* name : {"unit_mV", "unit_source", "summation_factor", "detection_threshold_mV", "m_direct",
                                 "m_direct_miniature", "m_direct_raw", "m_variance", "binomial", "dispersion_index",
                                 "regime", "m_expected", "chi2", "fired_left_out", "m_true", "m_failures"}) {
            EXPECT_TRUE(j.contains(name)) << name;
        }
        for (const char* test : {"poisson", "binomial"}) {
            EXPECT_TRUE(j["chi2"][test].contains("value") && j["chi2"][test].contains("df") &&
                        j["chi2"][test].contains("p"));
        }
        EXPECT_TRUE(j["binomial"].contains("p") && j["binomial"].contains("n"));
        const std::string text = j.dump();
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
    }
}

// Every estimate comes from the traces: the same sweeps without the quanta
// the model drew give the same report but for m_true.
TEST(Quantal, EstimatesComeFromTheTracesAlone) {
    for (const char* protocol : {"ca=0.8 mg=2 nerve*300", "tub=2e-6 nerve*100", "nerve*3 tub=2e-6 nerve*50"}) {
        SCOPED_TRACE(protocol);
        const QuantalCollector drawn = collected(protocol);
        QuantalCollector scrubbed = drawn;
        for (QuantalSweep& s : scrubbed.sweeps) s.quantal_content = 0.0;
        nlohmann::json a = nlohmann::json::parse(report_json(analyse_quanta(drawn)));
        nlohmann::json b = nlohmann::json::parse(report_json(analyse_quanta(scrubbed)));
        EXPECT_NE(a["m_true"], b["m_true"]);
        a.erase("m_true");
        b.erase("m_true");
        EXPECT_EQ(a, b);
    }
}

TEST(Quantal, TheEstimatesLieWithinFourStandardErrorsOfTheTrueMean) {
    const QuantalReport r = analysed("ca=0.4 mg=3 nerve*400");
    EXPECT_EQ(r.sweeps, 400);
    EXPECT_EQ(r.fired, 0);
    EXPECT_GT(r.failures, 300);
    EXPECT_LT(r.failures, 400);
    for (const Estimate* e : {&r.m_failures, &r.m_direct, &r.m_direct_raw, &r.m_direct_miniature, &r.m_variance}) {
        ASSERT_TRUE(e->given) << e->reason;
        EXPECT_GT(e->se, 0.0);
        EXPECT_LE(std::fabs(e->value - r.m_true.value), 4.0 * e->se) << e->value << " " << r.m_true.value;
    }
    EXPECT_NEAR(r.miniature_mV.value, 3.0, 0.1);
    // The histogram: failures in bin 0, the bins adding up to every sweep.
    ASSERT_TRUE(r.histogram_given && r.poisson_given);
    EXPECT_EQ(r.bins[0].observed, r.failures);
    long total = 0;
    for (const HistogramBin& b : r.bins) total += b.observed;
    EXPECT_EQ(total, r.sweeps);
    EXPECT_EQ(r.bins[1].from_mV, r.detection_threshold_mV);
}

// At m of about 3 without drugs: the unit is one evoked quantum, and with the
// summation correction each bin holds exactly the sweeps of that many quanta
// (the model has no recording noise).
TEST(Quantal, TheHistogramBinsHoldTheSweepsOfThatManyQuanta) {
    const QuantalCollector c = collected("ca=0.8 mg=2 nerve*1500");
    const QuantalReport r = analyse_quanta(c);
    ASSERT_EQ(r.fired, 0);
    EXPECT_TRUE(r.unit_evoked);
    EXPECT_NEAR(r.unit_raw_mV, 2.82, 0.02);
    EXPECT_NEAR(r.miniature_mV.value, 3.01, 0.02);
    EXPECT_NEAR(r.detection_threshold_mV, 0.3 * r.miniature_mV.value, 1e-12);
    const std::vector<long> drawn = drawn_counts(c);
    ASSERT_GT(drawn.size(), 9u);
    ASSERT_TRUE(r.histogram_given);
    for (std::size_t k = 0; k <= 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.bins.at(k).observed, drawn[k]);
    }
    EXPECT_EQ(r.failures, drawn[0]);
    EXPECT_EQ(r.unit_sweeps, drawn[1]);
    long total = 0;
    double poisson = 0.0;
    for (const HistogramBin& b : r.bins) total += b.observed, poisson += b.poisson;
    EXPECT_EQ(total, r.sweeps);
    EXPECT_NEAR(poisson, static_cast<double>(r.sweeps), 1.0);
    // The Poisson release here fits: neither test rejects it.
    ASSERT_TRUE(r.chi2_poisson.given && r.chi2_binomial.given);
    EXPECT_GT(r.chi2_poisson.p, 0.01);
    EXPECT_GE(r.chi2_binomial.df, 1);
    EXPECT_FALSE(r.regime_binomial);
}

// The summation factor: none reads low, Martin's full form high, 0.8 right;
// the uncorrected estimate and the one over the miniature read low by the
// known amounts.
TEST(Quantal, TheSummationFactorAndTheUnitDecideHowM_directReads) {
    const QuantalCollector c = collected("ca=0.8 mg=2 nerve*600");
    struct Case {
        double factor;
        double low;  // m_direct / m_true
        double high;
    };
    const Case cases[] = {{0.0, 0.90, 0.96}, {0.8, 0.995, 1.005}, {1.0, 1.005, 1.04}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.factor);
        const QuantalReport r = analyse_quanta(c, k.factor);
        EXPECT_EQ(r.summation_factor, k.factor);
        const double ratio = r.m_direct.value / r.m_true.value;
        EXPECT_GT(ratio, k.low);
        EXPECT_LT(ratio, k.high);
        EXPECT_NEAR(r.m_direct_miniature.value / r.m_direct.value, 0.94, 0.01);
        if (k.factor == 0.0) {
            EXPECT_EQ(r.m_direct.value, r.m_direct_raw.value);
        }
    }
}

// Under tubocurarine one quantum is about 0.5 mV: the threshold follows the
// miniature down, so failures are exactly the sweeps without release.
TEST(Quantal, TheThresholdFollowsTheMiniatureUnderTubocurarine) {
    const QuantalCollector c = collected("ca=0.5 mg=2 tub=1.15e-6 nerve*800");
    const QuantalReport r = analyse_quanta(c);
    EXPECT_LT(r.detection_threshold_mV, 0.2);
    EXPECT_LT(r.unit_raw_mV, 0.6);
    EXPECT_EQ(r.failures, drawn_counts(c)[0]);
    ASSERT_TRUE(r.m_failures.given && r.m_failures.se_given);
    EXPECT_LE(std::fabs(r.m_failures.value - r.m_true.value), 3.0 * r.m_failures.se);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_NEAR(r.m_expected.value, 50.0 * 0.015384615384615385, 1e-9);
}

// Sweeps made by hand: one quantum of 0.55 mV beside a miniature of 1 mV is
// taken as the unit, and lies below twice the threshold of 0.3 mV.
TEST(Quantal, WarnsWhenOneQuantumIsLessThanTwiceTheThreshold) {
    QuantalCollector c;
    const auto add = [&](double evoked, int n) {
        for (int i = 0; i < n; ++i) {
            QuantalSweep s;
            s.evoked_amplitude_mV = evoked;
            s.miniature_amplitude_mV = 1.0;
            s.baseline_mV = s.miniature_baseline_mV = -80.0f;
            c.sweeps.push_back(s);
        }
    };
    add(0.01, 10);
    add(0.55, 10);
    add(1.1, 5);
    const QuantalReport r = analyse_quanta(c, 0.0);
    EXPECT_DOUBLE_EQ(r.detection_threshold_mV, 0.3);
    EXPECT_EQ(r.failures, 10);
    EXPECT_TRUE(r.unit_evoked);
    EXPECT_DOUBLE_EQ(r.unit_mV, 0.55);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("less than twice the detection threshold"), std::string::npos) << r.warnings[0];
    EXPECT_DOUBLE_EQ(r.m_direct.value, (10 * 0.55 + 5 * 1.1) / 25 / 0.55);
    // With fewer than five one-quantum sweeps the miniature gives the unit.
    c.sweeps.erase(c.sweeps.begin() + 10, c.sweeps.begin() + 16);
    const QuantalReport few = analyse_quanta(c, 0.0);
    EXPECT_FALSE(few.unit_evoked);
    EXPECT_DOUBLE_EQ(few.unit_mV, 0.94);
    EXPECT_TRUE(few.warnings.empty());
}

// Binomial release under tubocurarine in the normal bath: 1/CV^2 is labelled
// for what it estimates, n and p come close to the model's, the unit comes
// from the miniature, fired sweeps are left out and said to be.
TEST(Quantal, BinomialReleaseAndFiredSweeps) {
    const QuantalReport r = analysed("nerve*3 tub=2e-6 nerve*300");
    EXPECT_EQ(r.fired, 3);
    EXPECT_EQ(r.amplitude_sweeps, 300);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_NE(r.warnings[0].find("fired in 3 of 303 sweeps"), std::string::npos) << r.warnings[0];
    EXPECT_FALSE(r.unit_evoked);
    EXPECT_TRUE(r.regime_binomial);
    EXPECT_NEAR(r.m_expected.value, 400.0 / 9.0, 1e-9);
    EXPECT_NEAR(r.expected_probability, 8.0 / 9.0, 1e-12);
    EXPECT_NEAR(r.binomial.p.value, 8.0 / 9.0, 4.0 * r.binomial.p.se);
    EXPECT_NEAR(r.binomial.n.value, 50.0, 4.0 * r.binomial.n.se);
    // 1/CV^2 reads about 9 m here: it estimates m / (1 - p).
    EXPECT_GT(r.m_variance.value, 5.0 * r.m_direct.value);
    const nlohmann::json j = nlohmann::json::parse(report_json(r));
    EXPECT_EQ(j["regime"], "binomial");
    EXPECT_EQ(j["unit_source"], "miniature");
    EXPECT_EQ(j["fired_left_out"], 3);
    EXPECT_EQ(j["m_variance"]["estimates"], "m / (1 - p): release is binomial");
    ASSERT_TRUE(r.chi2_poisson.given);
    EXPECT_LT(r.chi2_poisson.p, 1e-6);
    const QuantalReport poisson = analysed("ca=0.5 mg=2 nerve*300");
    EXPECT_EQ(nlohmann::json::parse(report_json(poisson))["m_variance"]["estimates"], "m: release is Poisson");
}

// What an exercise hides is in no file written from the report or the curve,
// neither as a value nor as a label that names it, and nothing else moves:
// m_true (and the curve's slope of it), m_expected with its N and p (and the
// model's curve, m_expected at each calcium), the regime.
TEST(Quantal, HidingTakesOutOfEveryFileWhatItHidesAndNothingElse) {
    const QuantalReport binomial = analysed("nerve tub=2e-6 nerve*200");
    ASSERT_TRUE(binomial.regime_binomial && binomial.m_true.given && binomial.m_expected.given);
    JunctionModel model;
    model::init_model(model);
    Conditions conditions = start_up_conditions();
    const double calcium[] = {0.4, 0.7, 1.0};
    const QuantalCurve curve = run_quantal_curve(model, conditions, parse_protocol("mg=3 nerve*100"), calcium);
    ASSERT_TRUE(curve.slope_true.given && curve.model_given);
    const auto written = [](const auto& write) {
        Captured c;
        write(c.out());
        return c.text();
    };
    const nlohmann::json whole = nlohmann::json::parse(report_json(binomial));
    // The value field of a row of the CSV.
    const auto csv_value = [](const std::string& csv, const std::string& name) {
        const std::size_t at = csv.find("\n" + name + ",");
        if (at == std::string::npos) return std::string("(no row)");
        const std::size_t from = at + name.size() + 2;
        return csv.substr(from, csv.find(',', from) - from);
    };
    struct Case {
        const char* name;
        ReportHiding hiding;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"m_true", {.m_true = true}},
        {"m_expected", {.m_expected = true}},
        {"regime", {.regime = true}},
        {"all three", {true, true, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ReportHiding& h = k.hiding;
        QuantalReport r = binomial;
        hide_from_student(r, h);
        QuantalCurve c = curve;
        hide_from_student(c, h);
        const std::string json_text = report_json(r);
        const nlohmann::json j = nlohmann::json::parse(json_text);
        const std::string csv = written([&](Output& o) { write_quantal_csv(o, r); });
        const std::string histogram = written([&](Output& o) { write_histogram_svg(o, r); });
        const std::string curve_svg = written([&](Output& o) { write_curve_svg(o, c); });
        const nlohmann::json cj =
            nlohmann::json::parse(written([&](Output& o) { write_curve_json(o, c, "mg=3 nerve*100", false, 0); }));

        EXPECT_EQ(j["m_true"]["value"].is_number(), !h.m_true);
        EXPECT_EQ(json_text.find(whole["m_true"]["value"].dump()) == std::string::npos, h.m_true);
        EXPECT_EQ(csv.find(whole["m_true"]["value"].dump()) == std::string::npos, h.m_true);
        EXPECT_EQ(csv_value(csv, "m_true").empty(), h.m_true) << csv;
        EXPECT_EQ(histogram.find("m_true hidden") != std::string::npos, h.m_true);
        EXPECT_EQ(cj["slope_true"]["value"].is_number(), !h.m_true);
        for (const auto& p : cj["points"]) EXPECT_EQ(p["m_true"]["value"].is_number(), !h.m_true);
        EXPECT_EQ(curve_svg.find("(m_true)") == std::string::npos, h.m_true);
        EXPECT_EQ(curve_svg.find("#7d3c98") == std::string::npos, h.m_true) << "the squares of m_true";

        for (const char* member : {"value", "n", "p"}) {
            EXPECT_EQ(j["m_expected"][member].is_number(), !h.m_expected) << member;
        }
        EXPECT_EQ(json_text.find(whole["m_expected"]["value"].dump()) == std::string::npos, h.m_expected);
        EXPECT_EQ(csv_value(csv, "m_expected").empty(), h.m_expected) << csv;
        EXPECT_EQ(histogram.find("p hidden;") != std::string::npos, h.m_expected);
        for (const auto& p : cj["points"]) EXPECT_EQ(p["m_expected"]["value"].is_number(), !h.m_expected);
        EXPECT_EQ(curve_svg.find("#c0392b") == std::string::npos, h.m_expected) << "the model's curve";

        EXPECT_EQ(j["regime"].is_null(), h.regime);
        for (const std::string& text : {json_text, histogram}) {
            EXPECT_EQ(text.find("\"regime\": \"") == std::string::npos && text.find(": release is") == std::string::npos &&
                          text.find("(estimates m") == std::string::npos,
                      h.regime)
                << text.substr(0, 300);
        }
        EXPECT_EQ(csv_value(csv, "regime_binomial"), h.regime ? "" : "1");
        EXPECT_TRUE(j["m_variance"]["estimates"].is_string());

        EXPECT_EQ(j["m_true"].value("reason", "") == "hidden by the exercise", h.m_true);
        EXPECT_EQ(j["m_expected"].value("reason", "") == "hidden by the exercise", h.m_expected);
        // The student's own estimates are untouched.
        for (const char* name :
             {"m_failures", "m_direct", "m_variance", "binomial", "dispersion_index", "chi2", "histogram"}) {
            SCOPED_TRACE(name);
            const nlohmann::json& shown = j[name];
            nlohmann::json expected = whole[name];
            if (h.regime && expected.contains("estimates")) expected["estimates"] = shown["estimates"];
            EXPECT_EQ(shown, expected);
        }
        EXPECT_EQ(cj["slope"], nlohmann::json::parse(written([&](Output& o) {
                                   write_curve_json(o, curve, "mg=3 nerve*100", false, 0);
                               }))["slope"]);
    }
}

TEST(Quantal, UpperIncompleteGammaGivesTheChiSquaredTail) {
    struct Case {
        double a;
        double x;
        double q;
    };
    // Whole a: Q(a, x) = e^-x sum_{j < a} x^j / j!; a = 1/2: erfc(sqrt x).
    const auto whole = [](int a, double x) {
        double term = 1.0, sum = 0.0;
        for (int j = 0; j < a; ++j) sum += term, term *= x / (j + 1);
        return std::exp(-x) * sum;
    };
    const Case cases[] = {
        {1.0, 0.0, 1.0},          {1.0, 0.5, std::exp(-0.5)}, {1.0, 30.0, std::exp(-30.0)},
        {3.0, 2.0, whole(3, 2.0)}, {3.0, 9.0, whole(3, 9.0)},  {20.0, 12.0, whole(20, 12.0)},
        {20.0, 30.0, whole(20, 30.0)}, {60.0, 60.0, whole(60, 60.0)},
        {0.5, 0.2, std::erfc(std::sqrt(0.2))}, {0.5, 4.0, std::erfc(2.0)},
        {5.0, 9.15352, 0.05},  // chi-squared of 10 degrees of freedom at 18.307
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.x));
        EXPECT_NEAR(upper_incomplete_gamma(c.a, c.x), c.q, 1e-9 + 2e-5 * c.q);
    }
}

TEST(Quantal, TheCurveFitsBothSlopesAndSaysWhichPointsItUsed) {
    JunctionModel model;
    model::init_model(model);
    Conditions conditions = start_up_conditions();
    // 0.05 mM: every stimulus fails; 12 mM: the fibre fires.
    const double calcium[] = {0.05, 0.4, 0.6, 1.0, 12.0};
    const QuantalCurve curve = run_quantal_curve(model, conditions, parse_protocol("mg=3 nerve*200"), calcium);
    ASSERT_EQ(curve.points.size(), 5u);
    EXPECT_EQ(curve.points[2].report.conditions.values[static_cast<std::size_t>(Action::set_calcium)], 0.6);
    for (const CurvePoint& p : curve.points) EXPECT_TRUE(p.used) << p.calcium_mM;
    EXPECT_FALSE(curve.points[0].used_direct);
    EXPECT_NE(curve.points[0].reason_direct.find("no release"), std::string::npos) << curve.points[0].reason_direct;
    EXPECT_FALSE(curve.points[4].used_direct);
    EXPECT_NE(curve.points[4].reason_direct.find("fired"), std::string::npos) << curve.points[4].reason_direct;
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(curve.points[static_cast<std::size_t>(i)].used_direct);
    ASSERT_TRUE(curve.slope.given && curve.slope_direct.given);
    // At low release the probability grows as the cube of calcium.
    EXPECT_NEAR(curve.slope.value, 3.0, 4.0 * curve.slope.se);
    EXPECT_NEAR(curve.slope_direct.value, 3.0, 4.0 * curve.slope_direct.se);
    EXPECT_NEAR(curve.slope_true.value, 3.0, 0.5);
    // The model's own curve: N r^3 / (1 + r^3), r = Ca / Mg.
    const double r = 0.5 / 3.0;
    EXPECT_NEAR(model_curve_at(curve, 0.5), 50.0 * r * r * r / (1.0 + r * r * r), 1e-12);

    const nlohmann::json j = [&] {
        Captured c;
        write_curve_json(c.out(), curve, "mg=3 nerve*200", false, 0);
        return nlohmann::json::parse(c.text());
    }();
    EXPECT_EQ(j["points"][0]["used"], true);
    EXPECT_EQ(j["points"][4]["used_direct"], false);
    EXPECT_TRUE(j["points"][4]["reason_direct"].is_string());
    EXPECT_TRUE(j["slope_direct"]["se"].is_number());

    // One point fixes no slope; failures that never change with calcium
    // neither.
    QuantalCurve one;
    one.points.push_back(curve.points[1]);
    fit_curve(one);
    EXPECT_FALSE(one.slope.given);
    EXPECT_FALSE(one.slope_direct.given);
    QuantalCurve flat;
    flat.points.push_back(curve.points[0]);
    flat.points.push_back(curve.points[0]);
    flat.points[1].calcium_mM = 0.06;
    fit_curve(flat);
    EXPECT_FALSE(flat.slope.given);
    EXPECT_FALSE(flat.slope.reason.empty());
}

// The workbench keeps a few dozen bytes of each sweep.
TEST(Quantal, KeepsAFewDozenBytesASweep) {
    EXPECT_LE(sizeof(QuantalSweep), 40u);
    EXPECT_EQ(nerve_sweep_count(parse_protocol("nerve*3 direct*5 nerve@100 resume nerve")), 5);
}

// The drawings are SVG that librsvg renders, for reports with estimates and
// for ones without.
TEST(Quantal, DrawingsRenderWithRsvg) {
    const fs::path dir = fs::temp_directory_path() / ("endplate_run_svg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    QuantalCurve curve;
    for (double ca : {0.05, 0.4, 0.8, 12.0}) {
        CurvePoint p;
        p.calcium_mM = ca;
        p.report = analysed("ca=" + std::to_string(ca) + " mg=3 nerve*100");
        curve.points.push_back(p);
    }
    fit_curve(curve);
    QuantalCurve empty_curve;
    fit_curve(empty_curve);
    struct Drawing {
        const char* name;
        std::function<void(Output&)> draw;
    };
    const QuantalReport full = analysed("ca=0.8 mg=2 nerve*200");
    const QuantalReport binomial = analysed("nerve tub=2e-6 nerve*100");
    const QuantalReport fired = analysed("nerve*3");
    const QuantalReport failed = analysed("ca=0.01 nerve*10");
    const QuantalReport empty = analysed("direct");
    const Drawing drawings[] = {
        {"histogram", [&](Output& o) { write_histogram_svg(o, full); }},
        {"binomial", [&](Output& o) { write_histogram_svg(o, binomial); }},
        {"fired", [&](Output& o) { write_histogram_svg(o, fired); }},
        {"failed", [&](Output& o) { write_histogram_svg(o, failed); }},
        {"empty", [&](Output& o) { write_histogram_svg(o, empty); }},
        {"curve", [&](Output& o) { write_curve_svg(o, curve); }},
        {"empty_curve", [&](Output& o) { write_curve_svg(o, empty_curve); }},
    };
    for (const Drawing& d : drawings) {
        SCOPED_TRACE(d.name);
        const fs::path svg = dir / (std::string(d.name) + ".svg");
        const fs::path png = dir / (std::string(d.name) + ".png");
        std::FILE* f = std::fopen(svg.c_str(), "w");
        ASSERT_NE(f, nullptr);
        {
            Output out(f);
            d.draw(out);
            ASSERT_TRUE(out.flush());
        }
        std::fclose(f);
        const std::string text = slurp(svg);
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
        const std::string command = "rsvg-convert '" + svg.string() + "' -o '" + png.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(slurp(png).starts_with("\x89PNG")) << "rsvg-convert comes from librsvg2-bin";
    }
    // Points left out of the fit are drawn hollow.
    const std::string drawn = slurp(dir / "curve.svg");
    EXPECT_NE(drawn.find("fill=\"white\" stroke=\"#2b5d9b\""), std::string::npos);
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- the program

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("endplate_run_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs endplate-run in the test's folder with `arguments` (shell words);
    // stdout into out_ (or to `redirect`), stderr into err_.
    int run(const std::string& arguments, const std::string& redirect = "") {
        const std::string line = "cd '" + dir_.string() + "' && '" ENDPLATE_RUN "' " + arguments + " >" +
                                 (redirect.empty() ? at("stdout") : redirect) + " 2>" + at("stderr");
        const int status = std::system(line.c_str());
        out_ = redirect.empty() ? slurp(at("stdout")) : "";
        err_ = slurp(at("stderr"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

    fs::path dir_;
    std::string out_;
    std::string err_;
};

TEST_F(Program, HelpVersionAndBadOptions) {
    EXPECT_EQ(run("--help"), 0);
    EXPECT_TRUE(out_.starts_with("usage: endplate-run")) << out_;
    EXPECT_NE(out_.find("--summation-factor F"), std::string::npos);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(run("--version"), 0);
    EXPECT_EQ(out_, std::string("endplate-run ") + endplate::version + "\n");

    write("session.txt", "nerve\n# a comment\nk=0.001\n");
    write("newer.txt", "# endplate session 3\nnerve\n");
    write("early.txt", "# endplate session 2\nnerve\nrecord 1:10 2:10\nnerve\n");
    write("beyond.txt", "nerve@100\nrecord 1:10 1:200/300\n");
    ::mkfifo(at("fifo").c_str(), 0600);
    struct Case {
        const char* arguments;
        const char* message;
        bool usage;  // the usage follows the message on stderr
    };
    const Case cases[] = {
        {"--frobnicate nerve", "unknown option \"--frobnicate\"", true},
        {"--seed", "option \"--seed\" needs a value", true},
        {"", "usage: endplate-run", true},
        {"nerve direct", "give the protocol as one argument", true},
        {"--csv --summary nerve", "choose one output", true},
        {"--summary=xml nerve", "--summary takes csv or tsv, not \"xml\"", true},
        {"--svg x.svg nerve", "--svg draws the quantal analysis", true},
        {"--demo nerve", "--demo takes no protocol", true},
        {"--seed -1 nerve", "--seed takes a whole number from 0 to 18446744073709551615, not \"-1\"", false},
        {"--seed 1e3 nerve", "--seed takes a whole number", false},
        {"'nerve; na=5x'", "\"na=5x\": \"5x\" is not a number", false},
        {"'k=0.001 nerve'", "\"k=0.001\": potassium must lie between 0.01 and 300 mM", false},
        {"'ttx=-1e-7 nerve'", "tetrodotoxin cannot be negative", false},
        {"--csv 'nerve*10001'", "--csv holds at most 10000 sweeps (this protocol runs 10001)", false},
        {"--quantal-curve 0.3,x 'nerve'", "--quantal-curve: \"x\" is not a number", false},
        {"--quantal-curve 0.3,400 'nerve'", "calcium 400 mM lies outside 0.01 to 300 mM", false},
        {"--quantal-curve 0.3,0.4 'ca=1 nerve'", "\"ca=1\": with --quantal-curve the calcium is set by the curve", false},
        {"--quantal --summation-factor 1.5 nerve", "--summation-factor takes a number from 0 to 1, not \"1.5\"", false},
        {"--quantal --summation-factor x nerve", "--summation-factor takes a number from 0 to 1, not \"x\"", false},
        {"--summary --summation-factor 0.5 nerve", "--summation-factor corrects the quantal analysis", true},
        {"--quantal 'nerve*1000000 direct nerve@10'",
         "--quantal keeps the amplitudes of at most 1000000 nerve sweeps (this protocol runs 1000001)", false},
        {"--quantal-curve 0.3 'nerve*600000 nerve*600000'", "--quantal-curve keeps the amplitudes of at most", false},
        {"--replay session.txt", "session.txt:3: \"k=0.001\": potassium must lie between", false},
        {"--replay missing.txt", "missing.txt: cannot be read: No such file or directory", false},
        {"--replay .", ".: cannot be read: a folder, not a regular file", false},
        {"--replay fifo", "fifo: cannot be read: a FIFO, not a regular file", false},
        {"--replay session.txt nerve", "give a protocol or --replay FILE, not both", true},
        {"--replay newer.txt", "newer.txt: saved as session format 3 by a newer Endplate; this one reads up to 2",
         false},
        {"--results --replay early.txt", "early.txt:3: record: sweep 2 has not run by this line", false},
        {"--results --replay beyond.txt", "beyond.txt:2: record: sweep 1 has no point 200", false},
        {"'nerve; record 1:10'", "\"record\" takes two cursor places", false},
        {"'nerve; record 1:10 1:799'", "\"record\" takes two cursor places", false},
        {"'nerve; record 0:10 1:7'", "\"record\" takes two cursor places", false},
        {"'nerve; record 1:10 1:7 active=3'", "\"record\" takes two cursor places", false},
        {"'nerve; range tall'", "\"range\" takes one of wide, medium, narrow", false},
        {"--quantal-batch 1 nerve", "--quantal-batch picks a batch of the quantal analysis", true},
        {"--quantal --quantal-batch 0 nerve", "--quantal-batch takes a batch number from 1, not \"0\"", false},
        {"--quantal --quantal-batch 1 nerve", "--quantal-batch: the protocol holds no batch", false},
        {"--quantal --quantal-batch 2 'quantal-begin=10 nerve*10 quantal-end'",
         "--quantal-batch 2: the protocol holds 1 batch", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_EQ(out_, "");
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_EQ(err_.find("usage: endplate-run") != std::string::npos, c.usage) << err_;
    }
}

// A word from a hostile file is quoted as a short excerpt with its control
// characters escaped: the error stays one short printable line.
TEST_F(Program, HostileWordsAreQuotedShortAndEscaped) {
    struct Case {
        const char* name;
        std::string text;  // of the replay file
        std::string message;
    };
    const Case cases[] = {
        {"a word of almost 4 MiB", "nerve\nk=" + std::string((4u << 20) - 16, '7') + "x\n",
         "session.txt:2: \"k=" + std::string(38, '7') + "...\": \"7777777777777777777777777777777777777777...\" "
         "is not a number"},
        {"terminal escape sequences", "nerve \x1b[2J\x1b[31mred\x07\n",
         "session.txt:1: unknown command \"\\x1b[2J\\x1b[31mred\\x07\""},
        {"a zero byte", std::string("na=1\0nerve", 10), "session.txt:1: \"na=1\\x00nerve\": \"1\\x00nerve\" is not a number"},
        {"a C1 control in UTF-8", "\xc2\x9b" "2J", "session.txt:1: unknown command \"\\u009b2J\""},
        {"a direction override", "k=\xe2\x80\xae" "1", "session.txt:1: \"k=\\u202e1\": \"\\u202e1\" is not a number"},
        {"bytes that are no UTF-8", "\xff\xc3(", "session.txt:1: unknown command \"\\xff\\xc3(\""},
        {"quotes and backslashes", "k=\"\\", "session.txt:1: \"k=\\\"\\\\\": \"\\\"\\\\\" is not a number"},
        {"letters outside ASCII stay", "k=\xc3\xa9", "session.txt:1: \"k=\xc3\xa9\": \"\xc3\xa9\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ / "session.txt", std::ios::binary) << c.text;
        EXPECT_EQ(run("--replay session.txt"), 2);
        EXPECT_EQ(err_, "endplate-run: " + c.message + "\n");
        EXPECT_EQ(std::count_if(err_.begin(), err_.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }), 1);
        EXPECT_LT(err_.size(), 200u);
    }
}

TEST_F(Program, StopsAtTheFirstFailedWrite) {
    EXPECT_EQ(run("'nerve*50'", "/dev/full"), 1);
    EXPECT_EQ(err_, "endplate-run: writing the output failed: No space left on device\n");
    // With SIGPIPE ignored, a reader that went away ends the run at once
    // instead of leaving minutes of sweeps to go into the pipe.
    const std::string pipeline = "(trap '' PIPE; timeout 60 '" ENDPLATE_RUN "' 'nerve*1000000' 2>" + at("stderr") +
                                 "; echo $? >" + at("status") + ") | head -c 100 >/dev/null";
    ASSERT_EQ(std::system(pipeline.c_str()), 0);
    EXPECT_EQ(slurp(at("status")), "1\n");
    EXPECT_EQ(slurp(at("stderr")), "endplate-run: writing the output failed: Broken pipe\n");
}

TEST_F(Program, ReplaysASavedSessionAsTheSameProtocol) {
    write("session.txt",
          "# endplate session\n"
          "ca=0.5 mg=2   # low release\n"
          "nerve*3\n"
          "nerve@200\n"
          "k=10\n"
          "resume\n"
          "reset-bath\n"
          "direct\n");
    ASSERT_EQ(run("--replay '" + at("session.txt") + "'"), 0) << err_;
    const std::string replayed = out_;
    ASSERT_EQ(run("'ca=0.5 mg=2; nerve*3; nerve@200 k=10 resume; reset-bath; direct'"), 0) << err_;
    EXPECT_EQ(replayed, out_);
    EXPECT_NE(out_.find("\"changes\": [{\"step\": 200, \"command\": \"k=10\"}]"), std::string::npos);
}

// The results table of a saved session: each row's measured columns are the
// --summary row of its sweep, cell for cell, and Python's csv module reads
// it with its units and the '#' lines of the name and seed.
TEST_F(Program, ResultsReplayTheRowsASessionRecorded) {
    write("session.txt",
          "# endplate session 2\n"
          "# of Ada Lovelace: 3 sweeps\n"
          "seed=42\n"
          "ca=0.5 mg=2\n"
          "nerve*2\n"
          "record 2:120 1:300\n"
          "range narrow\n"
          "nerve\n"
          "record 2:120 3:300 active=2; range wide\n");
    ASSERT_EQ(run("--summary --replay '" + at("session.txt") + "'"), 0) << err_;
    const std::string summary = out_;
    ASSERT_EQ(run("--results --replay '" + at("session.txt") + "'", at("results.csv")), 0) << err_;
    write("summary.csv", summary);
    const std::string script =
        "import csv, sys\n"
        "lines = open(sys.argv[1], newline='').read().splitlines()\n"
        "assert lines[:2] == ['# Endplate results of Ada Lovelace', '# seed 42'], lines[:2]\n"
        "rows = list(csv.DictReader(l for l in lines if not l.startswith('#')))\n"
        "sweeps = {r['sweep']: r for r in csv.DictReader(open(sys.argv[2], newline=''))}\n"
        "assert [r['sweep'] for r in rows] == ['2', '3'], rows\n"
        "for r in rows:\n"
        "    for name, value in sweeps[r['sweep']].items():\n"
        "        assert r[name] == value, (name, r[name], value)\n"
        "assert rows[0]['cursor1_time_ms'] == '2.4' and rows[0]['cursor2_point'] == '300'\n"
        "assert float(rows[1]['delta_t_ms']) == 3.6 and rows[1]['measured_cursor'] == '2'\n"
        "assert 'quanta' in rows[0] and 'latency_ms' in rows[0]\n"
        "print('ok')\n";
    write("check.py", script);
    const std::string command = "python3 '" + at("check.py") + "' '" + at("results.csv") + "' '" + at("summary.csv") +
                                "' >'" + at("python.out") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(at("python.out"));
    EXPECT_EQ(slurp(at("python.out")), "ok\n");
    // A session saved before the format had a number replays as it did,
    // its heading naming the student.
    write("old.txt", "# endplate session of Ada: 1 sweep\nnerve\n");
    ASSERT_EQ(run("--results --replay '" + at("old.txt") + "'"), 0) << err_;
    EXPECT_EQ(out_.substr(0, out_.find('\n', out_.find('\n') + 1)), "# Endplate results of Ada\n# seed none: the stream every run shares");
}

TEST(SessionLines, VersionsAndTheirText) {
    struct Case {
        const char* text;
        int version;
    };
    const Case cases[] = {
        {"nerve\n", 0}, {"# endplate session of Ada: 1 sweep\nnerve", 1}, {"# endplate session: 2 sweeps\n", 1},
        {"# endplate session 2\n# of Ada: 1 sweep\n", 2}, {"# endplate session 2", 2}, {"# endplate session 17\n", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(session_version(c.text), c.version);
    }
    for (const char* line :
         {"record 1:0 2:798", "record 3:120/512 5:300 active=2", "range medium", "keep", "clear-kept"}) {
        SCOPED_TRACE(line);
        const ParsedProtocol p = parse_protocol(std::string("nerve\n") + line + " # note\nnerve");
        ASSERT_TRUE(p.ok()) << p.error;
        ASSERT_EQ(p.session_lines.size(), 1u);
        EXPECT_EQ(p.session_lines[0].position, 1u);
        EXPECT_EQ(p.commands.size(), 2u);
        EXPECT_EQ(session_line_text(p.session_lines[0]), line);
    }
    // The lines come in the order they stand, whatever their kind, so that a
    // replayed session is saved again as it was.
    const ParsedProtocol p = parse_protocol("nerve\nrecord 1:0 1:1\nkeep\nrange narrow\nclear-kept\nnerve\nkeep\n");
    ASSERT_TRUE(p.ok()) << p.error;
    std::string lines;
    for (const SessionLine& l : p.session_lines) lines += std::to_string(l.position) + ' ' + session_line_text(l) + '\n';
    EXPECT_EQ(lines, "1 record 1:0 1:1\n1 keep\n1 range narrow\n1 clear-kept\n2 keep\n");
    for (const char* bad : {"keep nerve", "clear-kept; nerve"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(parse_protocol(bad).error.what.find("stands alone on its line"), std::string::npos);
    }
}

TEST_F(Program, SeedsGiveEachRunItsOwnStream) {
    const std::string protocol = "'ca=0.5 mg=2 nerve*30'";
    ASSERT_EQ(run("--summary " + protocol), 0);
    const std::string shared = out_;
    ASSERT_EQ(run("--summary --seed 7 " + protocol), 0);
    const std::string seven = out_;
    ASSERT_EQ(run("--summary --seed 8 " + protocol), 0);
    EXPECT_NE(seven, shared);
    EXPECT_NE(seven, out_);
    ASSERT_EQ(run("--summary 'seed=7 ca=0.5 mg=2 nerve*30'"), 0);
    EXPECT_EQ(seven, out_);
    ASSERT_EQ(run("--summary --seed 7 " + protocol), 0);
    EXPECT_EQ(seven, out_);
}

TEST_F(Program, TheCsvLoadsWithPythonsCsvModule) {
    ASSERT_EQ(run("--csv 'nerve; tub=2e-6 nerve; amp=7 direct'", at("sweeps.csv")), 0) << err_;
    const std::string script =
        "import csv, sys\n"
        "lines = open(sys.argv[1], newline='').read().splitlines()\n"
        "comments = [l for l in lines if l.startswith('#')]\n"
        "rows = list(csv.DictReader(l for l in lines if not l.startswith('#')))\n"
        "assert len(comments) == 5, comments\n"
        "assert comments[1] == '# seed: none (the stream every start shares)', comments[1]\n"
        "assert comments[3].startswith('# sweep2: na=120 k=5 ca=2 mg=1 tub=2e-06'), comments[3]\n"
        "assert comments[4].endswith('amp=7 dur=1 direct'), comments[4]\n"
        "assert list(rows[0].keys()) == ['time_ms', 'sweep1', 'sweep2', 'sweep3'], rows[0].keys()\n"
        "assert len(rows) == 799 and rows[0]['time_ms'] == '0.00' and rows[-1]['time_ms'] == '15.96'\n"
        "assert max(float(r['sweep1']) for r in rows) > 40\n"
        "print('ok')\n";
    write("check.py", script);
    const std::string command = "python3 '" + at("check.py") + "' '" + at("sweeps.csv") + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[4096] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, p);
    ::pclose(p);
    EXPECT_EQ(std::string(buffer, n), "ok\n");
}

TEST_F(Program, TheWorkbenchWritesItsReportAndDrawing) {
    ASSERT_EQ(run("--quantal --svg '" + at("h.svg") + "' 'ca=0.4 mg=3 nerve*100'"), 0) << err_;
    const nlohmann::json report = nlohmann::json::parse(out_);
    EXPECT_EQ(report["sweeps"], 100);
    EXPECT_TRUE(report["seed"].is_null());
    EXPECT_EQ(report["summation_factor"], 0.8);
    ASSERT_EQ(run("--quantal --summation-factor 0 'ca=0.4 mg=3 nerve*100'"), 0) << err_;
    const nlohmann::json uncorrected = nlohmann::json::parse(out_);
    EXPECT_EQ(uncorrected["summation_factor"], 0);
    EXPECT_EQ(uncorrected["m_direct"], uncorrected["m_direct_raw"]);
    EXPECT_TRUE(slurp(at("h.svg")).starts_with("<?xml"));
    // A drawing that cannot be written leaves nothing behind and says so.
    EXPECT_EQ(run("--quantal --svg '" + at("no/such/dir.svg") + "' 'nerve'"), 1);
    EXPECT_NE(err_.find("no/such/dir.svg: cannot be written"), std::string::npos) << err_;
    ASSERT_EQ(run("--quantal-curve 0.3,0.6 --seed 18446744073709551615 --svg '" + at("c.svg") + "' 'mg=3 nerve*50'"),
              0)
        << err_;
    const nlohmann::json curve = nlohmann::json::parse(out_);
    EXPECT_EQ(curve["points"].size(), 2u);
    EXPECT_EQ(curve["seed"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_TRUE(curve["slope"]["value"].is_number());
    EXPECT_TRUE(curve["slope_direct"]["value"].is_number());
    EXPECT_EQ(curve["points"][0]["used"], true);
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// The drawing goes through the platform's writer: links planted where a
// temporary could be named are never written through, a link given as the
// path is followed, and a FIFO is written in place or refused at once when
// nobody reads it.
TEST_F(Program, TheDrawingIsWrittenSafelyWhateverLiesAtItsPath) {
    const std::string quantal = "--quantal --svg ";
    const std::string sweeps = " 'ca=0.4 mg=3 nerve*20'";
    write("victim", "keep me");
    // Links at the names a predictable temporary would take, for the process
    // ids the run is likely to get.
    std::ifstream last_pid_file("/proc/sys/kernel/ns_last_pid");
    long last_pid = 0;
    last_pid_file >> last_pid;
    for (long pid = last_pid + 1; pid <= last_pid + 400; ++pid)
        fs::create_symlink(at("victim"), at("h.svg.tmp-" + std::to_string(pid)));
    ASSERT_EQ(run(quantal + "h.svg" + sweeps), 0) << err_;
    EXPECT_EQ(slurp(at("victim")), "keep me");
    EXPECT_FALSE(fs::is_symlink(at("h.svg")));
    EXPECT_TRUE(slurp(at("h.svg")).starts_with("<?xml"));

    fs::create_symlink(at("made-by-the-link.svg"), at("dangling.svg"));
    ASSERT_EQ(run(quantal + "dangling.svg" + sweeps), 0) << err_;
    EXPECT_TRUE(fs::is_symlink(at("dangling.svg")));
    EXPECT_TRUE(slurp(at("made-by-the-link.svg")).starts_with("<?xml"));

    ::mkfifo(at("fifo").c_str(), 0600);
    EXPECT_EQ(run(quantal + "fifo" + sweeps), 1);
    EXPECT_NE(err_.find("fifo: cannot be written: a FIFO that no program reads"), std::string::npos) << err_;
    EXPECT_NE(out_.find("\"sweeps\""), std::string::npos) << "the report is printed all the same";
    std::string read_back;
    std::thread reader([&] { read_back = slurp(at("fifo")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(run(quantal + "fifo" + sweeps), 0) << err_;
    reader.join();
    EXPECT_TRUE(read_back.starts_with("<?xml"));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("h.svg.tmp-")) left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dangling.svg", "fifo", "h.svg", "made-by-the-link.svg", "stderr",
                                               "stdout", "victim"}));
}

// A batch's report is the analysis of its own sweeps: its m_true is the mean
// of the quanta those sweeps drew, as the sweep-by-sweep output gives them.
TEST_F(Program, EachBatchOfASessionIsReportedOnItsOwn) {
    write("s.txt", "seed=5\nca=0.4\nmg=3\nnerve*7\nquantal-begin=30\nnerve*30\nquantal-end\n"
                   "quantal-begin=200\nnerve*20\nquantal-end\ncurve-point\nnerve\n");
    ASSERT_EQ(run("--replay s.txt"), 0) << err_;
    std::vector<double> quanta;
    std::istringstream lines(out_);
    for (std::string line; std::getline(lines, line);) quanta.push_back(nlohmann::json::parse(line)["quantal_content"]);
    ASSERT_EQ(quanta.size(), 58u);
    ASSERT_EQ(run("--quantal --replay s.txt"), 0) << err_;
    const nlohmann::json all = nlohmann::json::parse(out_);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(run("--quantal --quantal-batch 2 --replay s.txt"), 0) << err_;
    const nlohmann::json second = nlohmann::json::parse(out_);
    EXPECT_EQ(second, all[1]);
    struct Case {
        const char* name;
        const nlohmann::json& report;
        std::size_t first, count;
    };
    for (const Case& c : {Case{"first", all[0], 7, 30}, Case{"second, halted", second, 37, 20}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.report["sweeps"], c.count);
        double sum = 0.0;
        for (std::size_t i = c.first; i < c.first + c.count; ++i) sum += quanta[i];
        EXPECT_NEAR(c.report["m_true"]["value"].get<double>(), sum / static_cast<double>(c.count), 1e-12);
    }
}

}  // namespace
}  // namespace endplate::run
