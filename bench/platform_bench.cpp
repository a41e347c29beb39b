// Drawing speed of the framebuffer: a whole panel-like screen redrawn, and
// one strip-chart step (a point's line and the plot area scrolled), with
// the bare screen clear beside them for scale.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"

namespace {

using namespace endplate::platform;

const FontSet& fonts() {
    static const std::unique_ptr<FontSet> set = [] {
        std::string error;
        auto s = FontSet::open(display_modes()[0], &error);
        if (!s) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        return s;
    }();
    return *set;
}

// A screen like the simulator's: menu strip, a main panel with a strip
// chart, readouts and buttons, and a dialog on top; about 40 texts and a few
// hundred rectangles and lines.
void draw_scene(Surface& s, const FontSet& f) {
    const Font& system = f.system();
    s.fill_rect(s.bounds(), 1);
    s.fill_rect({0, 0, 639, 22}, 7);
    const char* menus[] = {"Stimulate", "Bath", "Drugs", "Display", "Print", "Help"};
    int x = 8;
    for (const char* m : menus) x += s.text(system, x, 2, m, 0) + 24;

    // Main panel, frame style 1.
    const Rect panel{4, 27, 635, 475};
    s.edge_3d(panel, true, 15, 8);
    s.frame_rect(panel.grown(-1), 0);
    s.frame_rect(panel.grown(-2), 0);
    s.box_3d(panel.grown(-3), false, 7, 15, 8);
    s.box_3d({7, 30, 632, 52}, true, 9, 15, 8);
    s.text_aligned(f.slot(9), 320, 33, TextAlign::Centre, "Neuromuscular junction", 15);

    // Strip chart with its grid and tick labels.
    const Rect chart{20, 60, 540, 380};
    s.box_3d(chart, true, 7, 15, 8);
    const Rect plot{70, 70, 530, 350};
    s.box_3d(plot, false, 0, 15, 8);
    for (int i = 1; i < 10; ++i) s.line(plot.left + i * 46, plot.top, plot.left + i * 46, plot.bottom, 8);
    for (int i = 1; i < 8; ++i) s.line(plot.left, plot.top + i * 35, plot.right, plot.top + i * 35, 8);
    char label[32];
    for (int i = 0; i <= 8; ++i) {
        std::snprintf(label, sizeof label, "%d", 40 - i * 20);
        s.text_aligned(f.slot(2), plot.left - 8, plot.top + i * 35 - 5, TextAlign::Right, label, 0, 7);
    }
    s.text(f.slot(2), plot.left, 356, "0.0", 0, 7);
    s.text_aligned(f.slot(2), plot.right, 356, TextAlign::Right, "16.0", 0, 7);
    s.text_vertical(f.slot(2), 26, 160, "Membrane potential (mV)", 0, 7);
    int px = plot.left, py = 300;
    for (int i = 0; i < 200; ++i) {
        const int nx = plot.left + i * 2, ny = 300 - (i * 37 % 200);
        s.line(px, py, nx, ny, 14);
        px = nx;
        py = ny;
    }

    // Readouts and buttons on the right.
    for (int i = 0; i < 8; ++i) {
        const int y = 70 + i * 38;
        s.text(system, 552, y, "Na mM", 0);
        s.box_3d({552, y + 19, 620, y + 36}, false, 15, 15, 8);
        s.text(system, 556, y + 20, "-85.93", 0);
    }
    const char* buttons[] = {"Nerve", "Muscle", "Keep", "Clear", "Range", "Quit"};
    for (int i = 0; i < 6; ++i) {
        const Rect b{20 + i * 86, 392, 96 + i * 86, 418};
        s.box_3d(b, true, 7, 15, 8);
        s.box_3d(b.grown(-2), true, 7, 15, 8);
        s.text_aligned(system, (b.left + b.right) / 2, 396, TextAlign::Centre, buttons[i], 0);
    }
    // An LED and a status line.
    s.ellipse({560, 392, 578, 410}, 12, true);
    s.arc({564, 396, 574, 406}, 90, 160, 15);
    s.box_3d({20, 428, 620, 468}, false, 15, 15, 8);
    s.text(system, 24, 430, "Na 150 mM  K 5 mM  Ca 2 mM  Mg 1 mM", 0);
    s.text(system, 24, 449, "Resting potential -85.93 mV", 0);

    // A dialog, frame style 3.
    const Rect dialog{180, 140, 460, 300};
    for (int i = 0; i < 3; ++i) s.edge_3d(dialog.grown(-i), true, 15, 8);
    s.fill_rect(dialog.grown(-3), 7);
    s.fill_rect({183, 143, 457, 165}, 1);
    s.text_aligned(system, 320, 145, TextAlign::Centre, "Bath ion concentrations", 15);
    const char* ions[] = {"Sodium", "Potassium", "Calcium", "Magnesium"};
    for (int i = 0; i < 4; ++i) {
        const int y = 175 + i * 28;
        s.text(system, 200, y, ions[i], 0);
        s.box_3d({330, y - 3, 440, y + 21}, false, 15, 15, 8);
        s.text(system, 334, y, "150.00", 0);
    }
    for (int shape = 0; shape <= 10; ++shape) s.marker(80 + shape * 12, 340, shape, 12);
}

void BM_ClearScreen(benchmark::State& state) {
    Surface s(640, 480);
    int colour = 0;
    for (auto _ : state) {
        s.fill_rect(s.bounds(), colour++ & 15);
        benchmark::DoNotOptimize(s.pixels().data());
    }
}
BENCHMARK(BM_ClearScreen)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw640x480(benchmark::State& state) {
    const FontSet& f = fonts();
    Surface s(640, 480);
    for (auto _ : state) {
        draw_scene(s, f);
        benchmark::DoNotOptimize(s.take_damage());
    }
}
BENCHMARK(BM_FullRedraw640x480)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_StripChartStep(benchmark::State& state) {
    Surface s(640, 480);
    draw_scene(s, fonts());
    const Rect plot{70, 50, 569, 349};  // 500 x 300
    int y = 200;
    for (auto _ : state) {
        s.line(plot.right - 9, y, plot.right - 8, 400 - y, 14);
        s.scroll(plot, -8, 0, 0);
        y = y == 200 ? 210 : 200;
        benchmark::DoNotOptimize(s.take_damage());
    }
}
BENCHMARK(BM_StripChartStep)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
