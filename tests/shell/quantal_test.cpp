// The quantal analysis in the simulator: its panels show the numbers the
// runner reports for the same batch of the saved session, the batch replays
// sweep for sweep, a halt keeps what was done, and the calcium curve is the
// runner's curve at the same points and seed.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/drawing/png.h"
#include "program_runner.h"

namespace endplate::shell::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string runner(const std::string& arguments) {
    const CommandRun r = run_command("'" ENDPLATE_RUN "' " + arguments);
    EXPECT_EQ(r.status, 0) << arguments << ": " << r.err;
    return r.out;
}

std::string set_ion(char letter, const std::string& value) {
    return std::string("key Alt+B\nkey ") + letter + "\nkey Enter\ntext " + value + "\nkey Tab\nkey Enter\npasses 1\n";
}
// Opens the panel, asks for `sweeps` (the panel's value when empty) and runs.
std::string run_batch(const std::string& sweeps = "") {
    return "key F10\npasses 1\n" + (sweeps.empty() ? std::string() : "text " + sweeps + "\n") +
           "key Tab\nkey Enter\npasses 30\n";
}
// A button of the panel by its mnemonic, and the message it answers with,
// dumped and dismissed.
std::string press(char letter) { return std::string("key Alt+") + letter + "\nkey Enter\npasses 1\n"; }
std::string answered(char letter, const std::string& dump) {
    return press(letter) + "dump " + dump + "\nkey Enter\npasses 1\n";
}
std::string save_session(const std::string& dump) {
    return "key Ctrl+E\npasses 1\ndump " + dump + "\nkey Enter\npasses 1\n";
}

std::string message(const json& dump) {
    if (!dump.is_object() || dump["popups"].empty()) return "(no message)";
    return dump["panels"].back()["controls"][0].value("value", "");
}

const json* control_of(const json& dump, const std::string& title, int id) {
    const json* panel = find_panel(dump, title);
    return panel != nullptr ? find_control(*panel, id) : nullptr;
}
std::string text_of(const json& dump, const std::string& title, int id) {
    const json* c = control_of(dump, title, id);
    return c != nullptr ? (*c)["value"].get<std::string>() : "(no control)";
}

// The numbers after `label` on its line of the report, or its part of a line
// after ";  ": the value and, after "+- ", its error (NaN where there is
// none).
struct Shown {
    double value = NAN;
    double se = NAN;
};
Shown shown(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    for (std::string whole; std::getline(lines, whole);) {
        std::string line = whole;
        for (std::size_t part = 0; !line.starts_with(label) && (part = line.find(";  ")) != std::string::npos;) {
            line = line.substr(part + 3);
        }
        if (!line.starts_with(label)) continue;
        line = line.substr(0, line.find(";  "));
        Shown s;
        const char* text = line.c_str() + label.size();
        while (*text == ' ') ++text;
        s.value = std::strtod(text, nullptr);
        if (const auto pm = line.find("+- ", label.size()); pm != std::string::npos) {
            s.se = std::strtod(line.c_str() + pm + 3, nullptr);
        }
        return s;
    }
    ADD_FAILURE() << "no line " << label << " in\n" << report;
    return {};
}

const std::string analysis_title = "Quantal analysis";
constexpr int report_control = 4;
constexpr int progress_control = 2;

class QuantalPanel : public ::testing::Test {
protected:
    void TearDown() override {
        if (!run_.directory.empty() && !HasFailure()) fs::remove_all(run_.directory);
    }
    const ProgramRun& run(const std::string& script, const RunSetup& setup = {}) {
        run_ = run_program(script, setup);
        return run_;
    }
    json dump(const std::string& name) { return read_dump(run_, name); }
    fs::path at(const std::string& name) const { return run_.directory / name; }
    ProgramRun run_;
};

// Every number of the panel is the runner's for that batch of the saved
// session, to the last digit; the saved report and histogram are the
// runner's files byte for byte, under the first number none of the four
// files has; the sweep after the batch replays to the last bit.
TEST_F(QuantalPanel, ThePanelShowsTheRunnersReportOfTheSameBatch) {
    const std::string script =
        session(set_ion('c', "0.5") + "key F2\npasses 300\n" + run_batch("60") + "dump panel.json\n" +
                answered('S', "saved.json") + "key Esc\npasses 1\ndump closed.json\n" + "key F2\npasses 850\nkey F5\n" +
                "key Ctrl+S\npasses 1\nkey Enter\npasses 1\n" + save_session("session.json"));
    const ProgramRun& r = run(script);
    ASSERT_EQ(r.status, 0) << r.output;
    const json panel = dump("panel.json");
    EXPECT_EQ(text_of(panel, analysis_title, progress_control), "Done: 60 of 60 sweeps");
    const std::string report = text_of(panel, analysis_title, report_control);

    const std::string session_file = at("endplate-session-001.txt").string();
    const std::string session_text = slurp(session_file);
    EXPECT_NE(session_text.find("\nnerve@301\nquantal-begin=60\nnerve*60\nquantal-end\nnerve\n"), std::string::npos)
        << session_text;
    const std::string runner_report = runner("--quantal --quantal-batch 1 --replay '" + session_file + "'");
    const json expected = json::parse(runner_report);
    EXPECT_EQ(expected["sweeps"], 60);
    struct Line {
        const char* label;
        json value;
        json se;
    };
    const Line lines[] = {
        {"m_direct", expected["m_direct"]["value"], expected["m_direct"]["se"]},
        {"  over the miniature", expected["m_direct_miniature"]["value"], expected["m_direct_miniature"]["se"]},
        {"  uncorrected", expected["m_direct_raw"]["value"], expected["m_direct_raw"]["se"]},
        {"m_variance", expected["m_variance"]["value"], expected["m_variance"]["se"]},
        {"binomial n", expected["binomial"]["n"]["value"], expected["binomial"]["n"]["se"]},
        {"binomial p", expected["binomial"]["p"]["value"], expected["binomial"]["p"]["se"]},
        {"dispersion", expected["dispersion_index"]["value"], expected["dispersion_index"]["se"]},
        {"chi2 Poisson", expected["chi2"]["poisson"]["value"], json()},
        {"m_true", expected["m_true"]["value"], expected["m_true"]["se"]},
        {"m_expected", expected["m_expected"]["value"], json()},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.label);
        const Shown s = shown(report, l.label);
        ASSERT_TRUE(l.value.is_number());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(s.value), std::bit_cast<std::uint64_t>(l.value.get<double>()));
        if (l.se.is_number()) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.se), std::bit_cast<std::uint64_t>(l.se.get<double>()));
        }
    }
    EXPECT_NE(report.find("threshold " + expected["detection_threshold_mV"].dump() + " mV"), std::string::npos)
        << report;
    EXPECT_NE(report.find("unit " + expected["unit_mV"].dump() + " mV"), std::string::npos) << report;
    EXPECT_NE(report.find(expected["failures"].dump() + " failures"), std::string::npos) << report;

    // The message names the file by its path, shortened from its front.
    const std::string saved_message = message(dump("saved.json"));
    EXPECT_TRUE(saved_message.starts_with("Analysis (JSON, CSV, two SVGs) saved in ") &&
                saved_message.ends_with("/endplate-quantal-001.json"))
        << saved_message;
    // The saved report quotes the session as it stood when the batch ended.
    json saved = json::parse(slurp(at("endplate-quantal-001.json")));
    EXPECT_TRUE(expected["protocol"].get<std::string>().starts_with(saved["protocol"].get<std::string>() + " nerve"))
        << saved["protocol"];
    saved["protocol"] = expected["protocol"];
    EXPECT_EQ(saved, expected);
    runner("--quantal --quantal-batch 1 --svg '" + at("runner.svg").string() + "' --replay '" + session_file + "'");
    EXPECT_EQ(slurp(at("endplate-quantal-001-histogram.svg")), slurp(at("runner.svg")));
    const std::string csv = slurp(at("endplate-quantal-001.csv"));
    EXPECT_TRUE(csv.starts_with("estimate,value,se,lower_95,upper_95,reason\n")) << csv;
    EXPECT_NE(csv.find("\nm_direct," + expected["m_direct"]["value"].dump() + "," + expected["m_direct"]["se"].dump() +
                       ",,,\n"),
              std::string::npos)
        << csv;
    EXPECT_TRUE(slurp(at("endplate-quantal-001-curve.svg")).starts_with("<?xml"));

    // Closed, the main screen shows the last sweep of the batch (61); the
    // sweep after it, kept and saved, is the runner's sweep 62 to the last
    // bit.
    const json closed = dump("closed.json");
    EXPECT_EQ(find_panel(closed, analysis_title), nullptr);
    std::istringstream sweeps(runner("--replay '" + session_file + "'"));
    std::vector<json> replayed;
    for (std::string line; std::getline(sweeps, line);) replayed.push_back(json::parse(line));
    ASSERT_EQ(replayed.size(), 62u);
    EXPECT_NEAR(readout(closed), replayed[60]["trace"][798].get<double>(), 0.005);
    const std::string saved_sweeps = slurp(at("endplate-sweeps-001.csv"));
    ASSERT_NE(saved_sweeps.find("time_ms,sweep62"), std::string::npos) << saved_sweeps.substr(0, 400);
    std::istringstream rows(saved_sweeps.substr(saved_sweeps.find("time_ms,sweep62")));
    std::string row;
    std::getline(rows, row);
    for (std::size_t k = 0; k < 799 && std::getline(rows, row); ++k) {
        const double value = std::strtod(row.c_str() + row.find(',') + 1, nullptr);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value),
                  std::bit_cast<std::uint64_t>(replayed[61]["trace"][k].get<double>()))
            << "step " << k;
    }
}

// Four files under one number: the first that none of them has.
TEST_F(QuantalPanel, SavedFilesTakeTheFirstNumberNoneOfTheFourHas) {
    std::string t = (fs::temp_directory_path() / "endplate-quantal-XXXXXX").string();
    const fs::path folder = ::mkdtemp(t.data());
    std::ofstream(folder / "endplate-quantal-001-curve.svg") << "taken";
    std::ofstream(folder / "endplate-quantal-003.json") << "taken";
    RunSetup setup;
    setup.working_directory = folder.string();
    ASSERT_EQ(run(session(run_batch("10") + answered('S', "saved.json") + "key Esc\npasses 1\n"), setup).status, 0)
        << run_.output;
    const std::string second_message = message(json::parse(slurp(folder / "saved.json")));
    EXPECT_TRUE(second_message.starts_with("Analysis (JSON, CSV, two SVGs) saved in ") &&
                second_message.ends_with("/endplate-quantal-002.json"))
        << second_message;
    for (const char* end : {".json", ".csv", "-histogram.svg", "-curve.svg"}) {
        SCOPED_TRACE(end);
        EXPECT_TRUE(fs::exists(folder / ("endplate-quantal-002" + std::string(end))));
        EXPECT_EQ(fs::exists(folder / ("endplate-quantal-001" + std::string(end))), std::string(end) == "-curve.svg");
    }
    EXPECT_EQ(slurp(folder / "endplate-quantal-001-curve.svg"), "taken");
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".endplate-save-")) << entry.path();
    }
    if (!HasFailure()) fs::remove_all(folder);
}

// Print on the analysis panel and on the curve panel prints that panel
// alone, not the screen behind it.
TEST_F(QuantalPanel, PrintOnEitherPanelPrintsThePanelAlone) {
    std::string t = (fs::temp_directory_path() / "endplate-quantal-print-XXXXXX").string();
    const fs::path folder = ::mkdtemp(t.data());
    std::ofstream(folder / "hardcopy.pro") << "printer bitmap\ndevice numbered print-###.png\n";
    RunSetup setup;
    setup.working_directory = folder.string();
    const std::string script = run_batch("10") + "dump analysis.json\n" + press('P') + "passes 40\n" + press('A') +
                               press('C') + "dump curve.json\n" + press('P') + "passes 40\nkey Esc\npasses 1\n" +
                               "key Esc\npasses 1\n";
    ASSERT_EQ(run(session(script), setup).status, 0) << run_.output;
    for (const char* name : {"analysis", "curve"}) {
        SCOPED_TRACE(name);
        const json d = json::parse(slurp(folder / (std::string(name) + ".json")));
        const json& rect = d["panels"].back()["rect"];
        std::string error;
        const auto printed =
            platform::read_png((folder / (std::string(name) == "analysis" ? "print-001.png" : "print-002.png")).string(),
                               &error);
        ASSERT_TRUE(printed) << error;
        EXPECT_LT(printed->width, d["screen"]["width"].get<int>());
        EXPECT_LT(printed->height, d["screen"]["height"].get<int>());
        EXPECT_NEAR(printed->width, rect[2].get<int>() - rect[0].get<int>(), 2);
        EXPECT_NEAR(printed->height, rect[3].get<int>() - rect[1].get<int>(), 2);
    }
    if (!HasFailure()) fs::remove_all(folder);
}

// A key while the sweeps run halts the batch: the sweeps done are kept in
// the session and analysed, and the runner's report of the batch is the
// panel's.
TEST_F(QuantalPanel, AKeyHaltsTheBatchAndTheSweepsDoneAreAnalysed) {
    const ProgramRun& r = run(session(set_ion('c', "0.6") + "key F10\npasses 1\nkey Tab\nkey Enter\nkey x\npasses 1\n"
                                      "dump halted.json\nkey Esc\npasses 1\n" + save_session("session.json")));
    ASSERT_EQ(r.status, 0) << r.output;
    const json halted = dump("halted.json");
    EXPECT_EQ(text_of(halted, analysis_title, progress_control), "Halted: 10 of 200 sweeps");
    const std::string report = text_of(halted, analysis_title, report_control);
    EXPECT_TRUE(report.starts_with("10 nerve sweeps measured in ca=0.6 mg=1:")) << report;
    const std::string session_file = at("endplate-session-001.txt").string();
    EXPECT_NE(slurp(session_file).find("\nquantal-begin=200\nnerve*10\nquantal-end\n"), std::string::npos)
        << slurp(session_file);
    const json expected = json::parse(runner("--quantal --quantal-batch 1 --replay '" + session_file + "'"));
    EXPECT_EQ(expected["sweeps"], 10);
    EXPECT_EQ(shown(report, "m_direct").value, expected["m_direct"]["value"].get<double>());
    EXPECT_EQ(shown(report, "m_true").value, expected["m_true"]["value"].get<double>());
}

// The window closed while a batch runs: the batch halts as for a key, the
// panel closes, and the exit question is asked; No goes on at the main
// screen, with the sweeps done in the session.
TEST_F(QuantalPanel, AQuitWhileTheSweepsRunHaltsThemAndAsksTheExitQuestion) {
    const ProgramRun& r = run("text Ada\nkey Enter\npasses 2\nkey F10\npasses 1\nkey Tab\nkey Enter\nkey Ctrl+Q\n"
                              "dump question.json\nkey Tab\nkey Enter\npasses 1\ndump after.json\n" +
                              save_session("session.json") + "key Alt+X\npasses 1\nkey Enter\n");
    ASSERT_EQ(r.status, 0) << r.output;
    const json question = dump("question.json");
    ASSERT_EQ(question["popups"].size(), 1u) << "the question alone: the panel has closed";
    EXPECT_EQ(question["panels"].back()["controls"][0]["value"], "Exit Program! Are you sure? ");
    EXPECT_EQ(find_panel(dump("after.json"), analysis_title), nullptr);
    EXPECT_NE(slurp(at("endplate-session-001.txt")).find("\nquantal-begin=200\nnerve*10\nquantal-end\n"),
              std::string::npos)
        << slurp(at("endplate-session-001.txt"));
}

// An exercise that hides m_true, m_expected and the regime keeps them out of
// the panels and of the four saved files; the same exercise without its
// hide line, on the same stream, shows them all. The teacher's key still
// reports them from the student's session.
TEST_F(QuantalPanel, AnExerciseKeepsWhatItHidesOutOfThePanelsAndTheSavedFiles) {
    const std::string body = "key Esc\npasses 2\n" + run_batch("60") + "dump panel.json\n" + press('A') + press('C') +
                             "dump curve.json\nkey Esc\npasses 1\n" + answered('S', "saved.json") +
                             "key Esc\npasses 1\n" + save_session("session.json");
    struct Shown {
        std::string panel, curve, json, csv, histogram, curve_svg;
    };
    std::string t = (fs::temp_directory_path() / "endplate-exercise-XXXXXX").string();
    const fs::path folder = ::mkdtemp(t.data());
    const fs::path file = folder / "quanta.endplate";
    const auto shown_with = [&](const std::string& hide) {
        std::ofstream(file) << "# endplate exercise 1\ntitle Quanta\nstart ca=0.5 mg=2\nseed 12\n" << hide
                            << "instructions\nCount the failures.\nend\n";
        const ProgramRun& r = run(session(body), RunSetup{"", "'" + file.string() + "'", ""});
        EXPECT_EQ(r.status, 0) << r.output;
        const json panel = dump("panel.json");
        return Shown{text_of(panel, analysis_title, report_control), text_of(dump("curve.json"), "Calcium curve", 1),
                     slurp(at("endplate-quantal-001.json")), slurp(at("endplate-quantal-001.csv")),
                     slurp(at("endplate-quantal-001-histogram.svg")), slurp(at("endplate-quantal-001-curve.svg"))};
    };
    const Shown all = shown_with("");
    if (!HasFailure()) fs::remove_all(run_.directory);
    const json whole = json::parse(all.json);
    ASSERT_TRUE(whole["m_true"]["value"].is_number() && whole["m_expected"]["value"].is_number()) << all.json;
    ASSERT_TRUE(whole["regime"].is_string()) << all.json;
    const std::string m_true = whole["m_true"]["value"].dump();
    const std::string m_expected = whole["m_expected"]["value"].dump();
    const std::string regime = "regime " + whole["regime"].get<std::string>();
    const Shown hidden = shown_with("hide m_true m_expected regime\n");

    struct Case {
        const char* name;
        const Shown& files;
        bool hides;
    };
    for (const Case& k : {Case{"the exercise shows all", all, false}, Case{"the exercise hides", hidden, true}}) {
        SCOPED_TRACE(k.name);
        const Shown& f = k.files;
        for (const std::string* text : {&f.panel, &f.json, &f.csv}) {
            EXPECT_EQ(text->find(m_true) == std::string::npos, k.hides) << *text;
            EXPECT_EQ(text->find(m_expected) == std::string::npos, k.hides) << *text;
        }
        EXPECT_EQ(f.panel.find(regime) == std::string::npos, k.hides) << f.panel;
        EXPECT_EQ(f.panel.find("m_true      none (hidden by the exercise);  m_expected  none (hidden by the "
                               "exercise)") != std::string::npos,
                  k.hides)
            << f.panel;
        const json j = json::parse(f.json);
        EXPECT_EQ(j["regime"].is_null(), k.hides);
        EXPECT_EQ(j["m_expected"]["n"].is_null() && j["m_expected"]["p"].is_null(), k.hides);
        EXPECT_EQ(f.json.find(": release is") == std::string::npos, k.hides);
        EXPECT_EQ(f.csv.find("\nregime_binomial,,") != std::string::npos, k.hides) << f.csv;
        EXPECT_EQ(f.histogram.find("m_true hidden;  expected N\xc2\xb7p hidden;") != std::string::npos, k.hides)
            << f.histogram.substr(0, 1200);
        EXPECT_EQ(f.histogram.find("(estimates m") == std::string::npos, k.hides);
        EXPECT_EQ(f.curve.find("Green: the model's own curve") == std::string::npos, k.hides) << f.curve;
        EXPECT_EQ(f.curve_svg.find("#c0392b") == std::string::npos, k.hides) << "the model's curve";
        EXPECT_EQ(f.curve_svg.find("#7d3c98") == std::string::npos, k.hides) << "the squares of m_true";
        // The student's own estimates are the same either way.
        EXPECT_EQ(j["m_direct"], whole["m_direct"]);
        EXPECT_EQ(j["chi2"], whole["chi2"]);
    }
    // The teacher's key: the student's session replayed shows everything.
    const json key = json::parse(runner("--exercise '" + file.string() + "' --quantal --quantal-batch 1 --replay '" +
                                        at("endplate-session-001.txt").string() + "'"));
    EXPECT_EQ(key["m_true"]["value"].dump(), m_true);
    EXPECT_EQ(key["m_expected"]["value"].dump(), m_expected);
    if (!HasFailure()) fs::remove_all(folder);
}

// Three analyses at three calcium values after --seed and magnesium 3, with
// nothing else drawing from the stream, make the curve --quantal-curve makes
// at the same points and seed: the same slopes and the same drawing. A point
// at another magnesium starts a new curve and says why.
TEST_F(QuantalPanel, ThreeAnalysesMakeTheRunnersCalciumCurve) {
    std::string body = set_ion('m', "3");
    for (const char* calcium : {"0.6", "0.9", "1.2"}) {
        body += set_ion('c', calcium) + run_batch() + press('A') + "key Esc\npasses 1\n";
    }
    body += "key F10\npasses 1\n" + press('C') + "dump curve.json\nkey Esc\npasses 1\n" + answered('S', "saved.json") +
            "key Esc\npasses 1\n" + set_ion('m', "2") + run_batch("10") + press('A') + "dump new.json\nkey Enter\n"
            "passes 1\nkey Esc\npasses 1\n" + save_session("session.json");
    RunSetup setup;
    setup.arguments = "--seed 11";
    ASSERT_EQ(run(session(body), setup).status, 0) << run_.output;

    const std::string svg = at("runner-curve.svg").string();
    const json expected =
        json::parse(runner("--quantal-curve 0.6,0.9,1.2 --seed 11 --svg '" + svg + "' 'mg=3 nerve*200'"));
    const std::string curve_text = text_of(dump("curve.json"), "Calcium curve", 1);
    for (const auto& [label, name] : {std::pair{"slope (failures, binomial fit)", "slope"},
                                      std::pair{"slope (m_direct, weighted)", "slope_direct"}}) {
        SCOPED_TRACE(name);
        const Shown s = shown(curve_text, label);
        ASSERT_TRUE(expected[name]["value"].is_number()) << expected[name];
        EXPECT_EQ(s.value, expected[name]["value"].get<double>());
        EXPECT_EQ(s.se, expected[name]["se"].get<double>());
    }
    EXPECT_NE(curve_text.find("cooperativity is 3; frog junctions give about 4"), std::string::npos) << curve_text;
    EXPECT_EQ(slurp(at("endplate-quantal-001-curve.svg")), slurp(svg));
    EXPECT_EQ(message(dump("new.json")), "A new curve begins: magnesium is 2 mM here, 3 mM on the curve.");
    const std::string session_text = slurp(at("endplate-session-001.txt"));
    std::size_t points = 0;
    for (std::size_t at = 0; (at = session_text.find("\ncurve-point\n", at)) != std::string::npos; ++at) ++points;
    EXPECT_EQ(points, 4u) << session_text;
}

}  // namespace
}  // namespace endplate::shell::testing
