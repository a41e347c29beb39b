#pragma once

// The Measure panel: the last sweep and the kept sweeps on one graph in
// time, two cursors of the kit's graph with their readings, the automatic
// measures of the active cursor's sweep, and the results table the student
// records, saves and finds again in the saved session.

#include <array>
#include <string>
#include <vector>

#include "experiment/formats.h"
#include "experiment/results.h"
#include "experiment/session_lines.h"

namespace endplate::shell {

struct App;


// Controls of the Measure panel.
enum MeasureControl : int {
    MeasureGraph = 0,
    Readout1 = 1,
    Readout2 = 2,
    ReadoutDelta = 3,
    ResultsList = 4,
    RecordButton = 5,
    DeleteRowButton = 6,
    SaveResultsButton = 7,
    MeasurePrintButton = 8,
    AddSweepButton = 9,
    MeasureCloseButton = 10,
    FirstLegend = 11,  // to FirstLegend + legend_lines - 1
    MeasuresBox = 23,
    SweepList = 24,
    ResultsHeading = 25,
};

// The graph shows the last sweep and the most recent kept ones, each in the
// colour of its legend line: the palette colours of the legend's text
// messages, in their order.
inline constexpr int legend_lines = 12;
inline constexpr std::array<int, legend_lines> sweep_colours{4, 1, 2, 5, 6, 3, 9, 12, 13, 8, 10, 11};
// Markers every this many points tell the sweeps apart where colours do
// not (the monochrome display).
inline constexpr int marker_every = 40;

inline constexpr std::string_view saved_results_pattern = "endplate-results-###.csv";

// What the panel keeps between openings.
struct MeasureState {
    // The sweeps to choose from as the panel last opened: the kept sweeps
    // and the last sweep, each once, as far as they ran.
    std::vector<run::KeptSweep> sweeps;
    // The sweeps on the graph, by number, in plot order.
    std::vector<long> shown;
    // Sweeps the student added from the list, most recent first.
    std::vector<long> chosen;
    // Where the two cursors stood (sweep and point) and which was active.
    std::array<run::CursorPlace, 2> cursors{};
    bool placed = false;
    int active = 0;
    std::vector<run::ResultRow> rows;
};

// Measure... (F4): runs the panel as a modal popup until Close or Esc.
void open_measure_panel(App& app);

// Fills the panel's results list with the rows recorded, numbered as they
// stand (after Delete row, or when a saved session is opened again).
void renumber_rows(App& app);

// The row of the results list for a recorded row.
std::string result_row_text(std::size_t number, const run::ResultRow& row);
// The conditions of a sweep in the words of the status box, those that
// differ from start-up ("[Ca]= 0.5mM TUB= 0.2uM"; "normal bath").
std::string conditions_words(const run::SweepRecord& record);

}  // namespace endplate::shell
