// The Measure panel as a student uses it: cursors moved by keys and by the
// mouse, the automatic measures against endplate-run, the results table
// saved, recorded in the session and replayed, the sweeps' colours and
// legend, the three displays and the panel's own Print button.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drawing/png.h"
#include "program_runner.h"
#include "shell/measure.h"
#include "shell/shell.h"

namespace endplate::shell::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string measure_title = "Measure: cursors, automatic measures and results";

// The traces of the runner's JSON lines, by sweep.
std::vector<std::vector<double>> traces(const std::string& json_lines) {
    std::vector<std::vector<double>> out;
    std::istringstream in(json_lines);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line)["trace"].get<std::vector<double>>());
    return out;
}


std::string two_decimals(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

const json& measure_control(const json& dump, int id) {
    static const json none;
    const json* panel = find_panel(dump, measure_title);
    if (panel == nullptr) return none;
    const json* c = find_control(*panel, id);
    return c ? *c : none;
}

class Measure : public ProgramTest {
protected:

    // Each cursor's readout against the trace at the point the graph's
    // cursor stands on.
    void expect_readouts_match(const json& d, const std::vector<std::vector<double>>& sweeps) {
        const json& graph = measure_control(d, MeasureGraph);
        ASSERT_TRUE(graph.contains("cursors")) << graph.dump();
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c);
            const std::string text = measure_control(d, c == 0 ? Readout1 : Readout2)["value"];
            const int point = graph["cursors"][c]["point"];
            const int sweep = std::stoi(text.substr(text.find("sweep ") + 6));
            const double v = sweeps.at(static_cast<std::size_t>(sweep - 1)).at(static_cast<std::size_t>(point));
            EXPECT_NE(text.find(two_decimals(point / 50.0) + " ms, " + two_decimals(v) + " mV"), std::string::npos)
                << text << " at point " << point;
        }
    }
};

std::string set_ion(char letter, const std::string& value) {
    return std::string("key Alt+B\nkey ") + letter + "\nkey Enter\ntext " + value + "\nkey Tab\nkey Enter\npasses 1\n";
}

TEST_F(Measure, ReadoutsAreTheSweepsValuesWhereTheCursorsStandByKeysAndMouse) {
    auto& r = run(session("key F2\npasses 850\nkey F5\nkey F2\npasses 850\n"
                          "key F4\npasses 1\ndump opened.json\n"
                          "key Right\nkey Right\nkey Right\nkey PgDn\nkey Shift+Left\nkey Shift+PgDn\ndump keys.json\n"
                          "click 200 150\ndump mouse.json\n"
                          "key Esc\npasses 1\nkey F4\npasses 1\ndump reopened.json\nkey Esc\npasses 1\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto sweeps = traces(runner("--json nerve*2"));
    const json opened = dump("opened.json");
    // Cursor 1 stands at the stimulus, cursor 2 at the peak of the newest sweep.
    EXPECT_EQ(measure_control(opened, MeasureGraph)["cursors"][0]["point"], 80);
    EXPECT_EQ(measure_control(opened, MeasureGraph)["cursors"][1]["point"], 115);
    expect_readouts_match(opened, sweeps);

    const json keys = dump("keys.json");
    const json& graph = measure_control(keys, MeasureGraph);
    EXPECT_EQ(graph["cursors"][0]["point"], 83);
    // Ten points back, then onto the other sweep at the point nearest in x.
    const int second = graph["cursors"][1]["point"];
    EXPECT_NEAR(second, 105, 1);
    EXPECT_EQ(graph["active_cursor"], 1);
    EXPECT_NE(graph["cursors"][0]["plot"], graph["cursors"][1]["plot"]) << "the two cursors stand on two sweeps";
    expect_readouts_match(keys, sweeps);
    EXPECT_TRUE(measure_control(keys, Readout2)["value"].get<std::string>().starts_with("> Cursor 2: sweep 1"));
    const std::string delta = measure_control(keys, ReadoutDelta)["value"];
    EXPECT_NE(delta.find("dt " + two_decimals((second - 83) / 50.0) + " ms, dV " +
                         two_decimals(sweeps[0][static_cast<std::size_t>(second)] - sweeps[1][83])),
              std::string::npos)
        << delta;

    const json mouse = dump("mouse.json");
    EXPECT_NE(measure_control(mouse, MeasureGraph)["cursors"], graph["cursors"]) << "the click moved a cursor";
    expect_readouts_match(mouse, sweeps);
    // Closed and opened again, the cursors stand where they were left.
    EXPECT_EQ(measure_control(dump("reopened.json"), MeasureGraph)["cursors"],
              measure_control(mouse, MeasureGraph)["cursors"]);
}

// Rows recorded on three sweeps, one deleted: the saved CSV loads with
// Python's csv module, its measures are endplate-run --summary's of the saved
// session cell for cell, and the session replays to the same table.
TEST_F(Measure, RecordedResultsAreTheRunnersMeasuresAndReplayFromTheSession) {
    auto& r = run(session("key F2\npasses 850\nkey F5\n" + set_ion('c', "0.5") + set_ion('m', "2") +
                          "key F2\npasses 850\nkey F5\nkey F2\npasses 850\n"
                          "key F4\npasses 1\nkey Alt+R\nkey Enter\n"
                          "key Tab\nkey Shift+Tab\nkey Shift+PgDn\nkey Alt+R\nkey Enter\n"
                          "key Shift+PgDn\nkey Alt+R\nkey Enter\n"
                          "key Alt+R\nkey Enter\nkey Alt+D\nkey Enter\n"
                          "key Alt+S\nkey Enter\npasses 1\ndump saved.json\nkey Enter\npasses 1\ndump panel.json\n"
                          "key Esc\npasses 1\nkey F9\nkey Ctrl+E\npasses 1\nkey Enter\npasses 1\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const json saved = dump("saved.json");
    // The message names the file by its whole path (the working folder here).
    EXPECT_EQ(saved["panels"].back()["controls"][0]["value"],
              "Results saved in " + at("endplate-results-001.csv").string());
    const std::string csv = slurp(at("endplate-results-001.csv"));
    const Table results = read_table(csv);
    ASSERT_EQ(results.rows.size(), 3u) << csv;
    EXPECT_EQ(results.comments, (std::vector<std::string>{"# Endplate results of Ada",
                                                           "# seed none: the stream every run shares"}));
    EXPECT_EQ(measure_control(dump("panel.json"), ResultsList)["items"].size(), 3u);

    const std::string session_file = at("endplate-session-001.txt").string();
    const Table summary = read_table(runner("--summary --replay '" + session_file + "'"));
    ASSERT_EQ(summary.rows.size(), 3u);
    std::vector<std::string> measured;
    for (const auto& row : results.rows) {
        const auto& sweep = summary.rows.at(static_cast<std::size_t>(std::stoi(row.at("sweep")) - 1));
        for (const auto& [name, value] : sweep) EXPECT_EQ(row.at(name), value) << name << " of sweep " << row.at("sweep");
        measured.push_back(row.at("sweep"));
    }
    EXPECT_EQ(measured, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(results.rows[1].at("quantum_unit_source"), "miniature x 0.94");
    EXPECT_EQ(runner("--results --replay '" + session_file + "'"), csv);
    const std::string saved_session = slurp(session_file);
    EXPECT_TRUE(saved_session.starts_with("# endplate session 2\n# of Ada: 3 sweeps\n")) << saved_session;
    EXPECT_TRUE(saved_session.ends_with("nerve\nkeep\nnerve\nrecord 3:80 3:108\nrecord 2:80 3:108\nrecord 1:80 3:108\n"
                                        "range narrow\n"))
        << saved_session;

    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Python";
    std::ofstream(at("check.py")) << "import csv, sys\n"
                                     "lines = [l for l in open(sys.argv[1], newline='') if not l.startswith('#')]\n"
                                     "rows = list(csv.DictReader(lines))\n"
                                     "assert len(rows) == 3 and 'cursor2_mV' in rows[0] and 'latency_ms' in rows[0]\n"
                                     "assert float(rows[0]['baseline_mV']) < -80\n"
                                     "print('ok')\n";
    const CommandRun py = run_command("python3 '" + at("check.py").string() + "' '" + at("endplate-results-001.csv").string() + "'");
    EXPECT_EQ(py.out, "ok\n") << py.err;
}

// Opened while a sweep runs, the panel shows the steps computed so far; the
// sweep goes on where it stood once the panel is closed.
TEST_F(Measure, OpenedDuringASweepItShowsTheStepsSoFar) {
    auto& r = run(session("key F2\npasses 300\nkey F4\npasses 1\ndump during.json\nkey Esc\npasses 900\n"
                          "key F4\npasses 1\ndump after.json\nkey Esc\npasses 1\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string during = measure_control(dump("during.json"), FirstLegend)["value"];
    EXPECT_TRUE(during.starts_with("[] 1 nerve normal bath (")) << during;
    EXPECT_TRUE(during.ends_with(" steps)")) << during;
    EXPECT_EQ(measure_control(dump("after.json"), FirstLegend)["value"], "[] 1 nerve normal bath");
    const auto sweep = traces(runner("--json nerve"));
    const std::string measures = measure_control(dump("after.json"), MeasuresBox)["value"];
    EXPECT_TRUE(measures.starts_with("Resting " + two_decimals(sweep[0][80]) + " mV\n")) << measures;
}

// Three sweeps, each in its own colour on the graph, with a legend line
// naming its marker, its number and its conditions in the words of the
// status box.
TEST_F(Measure, SweepsHaveTheirOwnColoursAndLegend) {
    auto& r = run(session("key F2\npasses 850\nkey F5\n"
                          "key Alt+D\nkey t\nkey Enter\ntext 2e-6\nkey Tab\nkey Enter\npasses 1\n"
                          "key F2\npasses 850\nkey F5\nkey F3\npasses 1\nkey Enter\npasses 850\n"
                          "key F4\npasses 1\ndump panel.json\nscreenshot panel.png\nkey Esc\npasses 1\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const json d = dump("panel.json");
    EXPECT_EQ(measure_control(d, FirstLegend)["value"], "[] 3 direct TUB= 2.0uM 2.0nA 1.0ms");
    EXPECT_EQ(measure_control(d, FirstLegend + 1)["value"], "## 2 nerve TUB= 2.0uM");
    EXPECT_EQ(measure_control(d, FirstLegend + 2)["value"], "x  1 nerve normal bath");
    EXPECT_EQ(measure_control(d, FirstLegend + 3)["value"], "");
    EXPECT_EQ(measure_control(d, SweepList)["items"].size(), 3u);
    std::string error;
    const auto image = platform::read_png(at("panel.png").string(), &error);
    ASSERT_TRUE(image) << error;
    const json& rect = measure_control(d, MeasureGraph)["rect"];
    std::map<int, int> pixels;
    for (int y = rect[1]; y <= rect[3]; ++y)
        for (int x = rect[0]; x <= rect[2]; ++x) ++pixels[image->indices[static_cast<std::size_t>(y * image->width + x)]];
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_GT(pixels[sweep_colours[static_cast<std::size_t>(slot)]], 20);
    }
    // The colours are the legend lines' own: each slot's text colour differs.
    for (int a = 0; a < legend_lines; ++a)
        for (int b = a + 1; b < legend_lines; ++b) EXPECT_NE(sweep_colours[a], sweep_colours[b]);
}

// Thirteen sweeps: the graph holds the newest twelve; the oldest comes back
// from the list (Enter there, or Add sweep) in place of the oldest shown,
// with the active cursor on it.
TEST_F(Measure, AnOlderSweepIsChosenFromTheList) {
    std::string sweeps;
    for (int i = 0; i < 13; ++i) sweeps += "key F2\npasses 850\nkey F5\n";
    auto& r = run(session(sweeps + "key F4\npasses 1\ndump twelve.json\n"
                                   "key Shift+Tab\nkey End\nkey Enter\ndump chosen.json\n"
                                   "key Up\nkey Alt+A\nkey Enter\ndump added.json\nkey Esc\npasses 1\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto legend = [&](const std::string& file) {
        const json d = dump(file);
        std::vector<int> numbers;
        for (int line = 0; line < legend_lines; ++line) {
            const std::string text = measure_control(d, FirstLegend + line)["value"];
            numbers.push_back(text.empty() ? 0 : std::stoi(text.substr(3)));
        }
        return numbers;
    };
    EXPECT_EQ(legend("twelve.json"), (std::vector<int>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(measure_control(dump("twelve.json"), SweepList)["items"].size(), 13u);
    EXPECT_EQ(legend("chosen.json"), (std::vector<int>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 1}));
    EXPECT_TRUE(measure_control(dump("chosen.json"), Readout1)["value"].get<std::string>().starts_with("> Cursor 1: sweep 1,"));
    EXPECT_EQ(legend("added.json"), (std::vector<int>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2, 1}));
}

// On each display every control of the panel lies on the screen, none over
// another, and the panel prints (its Print button) the screen it shows.
TEST_F(Measure, TheThreeDisplaysShowThePanelWholeAndItsPrintButtonPrintsIt) {
    for (const char* mode : {"640x480", "640x350", "720x348"}) {
        SCOPED_TRACE(mode);
        RunSetup setup;
        setup.environment = std::string("ENDPLATE_VIDEO_MODE=") + mode;
        const fs::path folder = fs::temp_directory_path() / ("endplate-measure-print-" + std::string(mode));
        fs::create_directories(folder);
        // A numbered pattern relative to the working folder, which its own
        // profile may name.
        std::ofstream(folder / "hardcopy.pro") << "printer bitmap\ndevice numbered print-###.png\n";
        setup.working_directory = folder.string();
        auto& r = run(session("key F2\npasses 850\nkey F5\nkey F2\npasses 850\nkey F4\npasses 1\nkey Alt+R\nkey Enter\n"
                              "dump panel.json\nscreenshot panel.png\nkey Alt+P\nkey Enter\npasses 40\n"
                              "key Esc\npasses 1\n"),
                      setup);
        ASSERT_EQ(r.status, 0) << r.output;
        const json d = json::parse(slurp(folder / "panel.json"));
        const json* panel = find_panel(d, measure_title);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE((*panel)["popup"]);
        const int width = d["screen"]["width"], height = d["screen"]["height"];
        std::vector<json> shown;
        for (const json& c : (*panel)["controls"]) {
            if (c["hidden"] || (c["kind"] == "TextMessage" && c["value"] == "")) continue;
            const json& rc = c["rect"];
            EXPECT_TRUE(rc[0] >= 0 && rc[1] >= 0 && rc[2] < width && rc[3] < height) << c.dump();
            for (const json& o : shown) {
                const json& ro = o["rect"];
                const bool apart = rc[2] < ro[0] || ro[2] < rc[0] || rc[3] < ro[1] || ro[3] < rc[1];
                EXPECT_TRUE(apart) << c["id"] << " over " << o["id"];
            }
            shown.push_back(c);
        }
        // The printout is the screen with the panel on it: the screenshot
        // before the button was operated, but for the button's own face.
        std::string error;
        const auto printed = platform::read_png((folder / "print-001.png").string(), &error);
        const auto screen = platform::read_png((folder / "panel.png").string(), &error);
        ASSERT_TRUE(printed && screen) << error;
        ASSERT_EQ(printed->width, screen->width);
        ASSERT_EQ(printed->height, screen->height);
        // The sweeps stand out on the plot area: on the monochrome display,
        // lit lines and markers on a dark area.
        const json& graph = measure_control(d, MeasureGraph)["rect"];
        int dark = 0, lit = 0;
        for (int y = graph[1]; y <= graph[3]; ++y)
            for (int x = graph[0]; x <= graph[2]; ++x)
                ++(screen->indices[static_cast<std::size_t>(y * screen->width + x)] == 0 ? dark : lit);
        if (std::string(mode) == "720x348") {
            EXPECT_GT(dark, lit) << "the plot area is dark";
            EXPECT_GT(lit, 1000) << "the grid, the sweeps and their markers are lit";
        }
        const json& button = measure_control(d, MeasurePrintButton)["rect"];
        int differing = 0;
        for (int y = 0; y < screen->height; ++y)
            for (int x = 0; x < screen->width; ++x) {
                const bool on_button = x >= button[0] && x <= button[2] && y >= button[1] && y <= button[3];
                const auto i = static_cast<std::size_t>(y * screen->width + x);
                if (!on_button && printed->indices[i] != screen->indices[i]) ++differing;
            }
        EXPECT_LT(differing, screen->width * 2) << "outside the Print button, the printout is the screen";
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace endplate::shell::testing
