// Strip-chart appends (one per simulation step) and waveform plots, beside a
// bare line of the same surface for scale.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/ui/controls/graph/graph_fixture.h"

namespace endplate::ui {
namespace {

// A strip chart as wide as the main display's: 800 points across about 580
// pixels, so that scroll mode moves the plot area every eleventh point or so.
test::GraphBench wide_strip_chart(bool sweep) {
    uir::ControlRecord control = test::plain_graph(uir::ControlType::StripChart);
    control.control_x = 10;
    uir::GraphAttributes& g = test::attributes(control);
    g.graph_width = 620;
    g.x_axis.axis_flags = uir::axis_grid | uir::axis_tick_labels;
    g.y_axis.axis_flags = uir::axis_grid | uir::axis_tick_labels;
    g.x_axis.increment = 0.02;
    uir::StripChartRecord& chart = *g.strip_chart;
    chart.point_count = 800;
    chart.traces[0].point_rows.assign(800, uir::no_point_row);
    if (sweep) chart.chart_flags |= uir::chart_sweep_mode;
    return test::GraphBench(std::move(control));
}

double potential(long long step) { return -85 + 60 * std::sin(step * 0.01); }

void append_one_point(benchmark::State& state, bool sweep) {
    test::GraphBench bench = wide_strip_chart(sweep);
    long long step = 0;
    for (; step < 800; ++step) {
        const double v = potential(step);
        append_strip_chart(bench.env, bench.control, *bench.runtime, &v, 1, 0, 0, 4);
    }
    for (auto _ : state) {
        const double v = potential(step++);
        benchmark::DoNotOptimize(append_strip_chart(bench.env, bench.control, *bench.runtime, &v, 1, 0, 0, 4));
    }
    benchmark::DoNotOptimize(bench.surface.pixels().data());
}

void BM_StripChartAppendScroll(benchmark::State& state) { append_one_point(state, false); }
void BM_StripChartAppendSweep(benchmark::State& state) { append_one_point(state, true); }

// For scale: one line segment of a few pixels on the same surface.
void BM_BareLineSegment(benchmark::State& state) {
    test::GraphBench bench = wide_strip_chart(false);
    int i = 0;
    for (auto _ : state) {
        const int x = 40 + (i++ % 500);
        bench.surface.line(x, 200, x + 1, 203, 14);
    }
    benchmark::DoNotOptimize(bench.surface.pixels().data());
}

// The kept-sweep plot: 799 doubles copied, drawn as lines, on a graph whose
// range does not change (only the new plot is drawn).
void BM_AddAndDrawWaveform799(benchmark::State& state) {
    uir::ControlRecord control = test::plain_graph();
    uir::GraphAttributes& g = test::attributes(control);
    g.graph_flags = uir::graph_copies_data;
    g.x_axis = test::linear_axis(0, 800, 8, uir::axis_grid | uir::axis_tick_labels);
    g.y_axis = test::linear_axis(-100, 80, 9, uir::axis_grid | uir::axis_tick_labels);
    test::GraphBench bench(std::move(control));
    std::vector<double> trace(799);
    for (int i = 0; i < 799; ++i) trace[static_cast<std::size_t>(i)] = potential(i);
    for (auto _ : state) {
        state.PauseTiming();
        clear_plots(bench.env, bench.control, *bench.runtime);
        state.ResumeTiming();
        benchmark::DoNotOptimize(add_waveform_plot(bench.env, bench.control, *bench.runtime, trace.data(), 799, 4, 1.0,
                                                   0.0, 0.0, 1.0, 0, 11, 1, 15));
    }
}

// For scale: the whole graph redrawn with one such plot.
void BM_FullRedrawWithOnePlot(benchmark::State& state) {
    uir::ControlRecord control = test::plain_graph();
    test::attributes(control).graph_flags = uir::graph_copies_data;
    test::GraphBench bench(std::move(control));
    std::vector<double> trace(799);
    for (int i = 0; i < 799; ++i) trace[static_cast<std::size_t>(i)] = potential(i);
    add_waveform_plot(bench.env, bench.control, *bench.runtime, trace.data(), 799, 4, 1.0, 0.0, 0.0, 0.0125, 0, 11, 1,
                      15);
    for (auto _ : state) draw_graph(bench.env, bench.control, *bench.runtime, true, false);
}

BENCHMARK(BM_StripChartAppendScroll);
BENCHMARK(BM_StripChartAppendSweep);
BENCHMARK(BM_BareLineSegment);
BENCHMARK(BM_AddAndDrawWaveform799);
BENCHMARK(BM_FullRedrawWithOnePlot);

}  // namespace
}  // namespace endplate::ui

BENCHMARK_MAIN();
