#pragma once

// The quantal analysis inside the simulator: many nerve sweeps run at once in
// the present bath and drugs, measured and analysed by the experiment
// library (the runner's --quantal gives the same numbers from the saved
// session), and the calcium curve built from such analyses.

#include <string>
#include <vector>

#include "experiment/quantal.h"

namespace endplate::shell {

struct App;

// Controls of the analysis panel and of the curve panel.
enum QuantalControl : int {
    QuantalSweeps = 0,
    QuantalRun = 1,
    QuantalProgress = 2,
    QuantalHistogram = 3,
    QuantalReport = 4,
    QuantalAdd = 5,
    QuantalShowCurve = 6,
    QuantalSave = 7,
    QuantalPrint = 8,
    QuantalClose = 9,
};
enum CurveControl : int { CurveGraph = 0, CurveReport = 1, CurvePrint = 2, CurveClose = 3 };

// The sweeps run between two looks at the keyboard, which also show the
// progress: about 0.5 ms natively, a few ms in the page.
inline constexpr long quantal_check_every = 10;
inline constexpr long default_quantal_sweeps = 200;

inline constexpr std::string_view saved_analysis_pattern = "endplate-quantal-###";

// What the panel keeps between two openings: the last analysis and the
// curve's points.
struct QuantalWork {
    long asked = default_quantal_sweeps;
    bool analysed = false;
    bool halted = false;
    long sweeps_run = 0;
    run::QuantalReport report;
    // The session as a protocol when the batch ended, quoted in the saved
    // report.
    std::string protocol;
    run::QuantalCurve curve;
};

// "Quantal analysis...": the modal panel, until Close or Esc.
void open_quantal_analysis(App& app);

// Runs `sweeps` nerve sweeps as one batch of the session and analyses them;
// a key (looked for every quantal_check_every sweeps) halts the batch,
// keeping the sweeps done.
void run_quantal_batch(App& app, long sweeps);
// Keeps the last analysis as a point of the curve; false with the reason
// shown when there is none.
bool add_to_curve(App& app);

// What the panels show, as lines of text: every number as the runner's
// report writes it.
std::vector<std::string> report_lines(const run::QuantalReport& report);
std::vector<std::string> curve_lines(const run::QuantalCurve& curve);

}  // namespace endplate::shell
