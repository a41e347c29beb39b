#include "shell/shell.h"

namespace endplate::shell {

namespace {
// The arguments of the kit's plotting and printing calls.
constexpr int first_point = 0;
constexpr int no_skip = 0;
constexpr int plot_joined_lines = 0;  // the points joined by lines, no markers
constexpr int no_marker = 11;
constexpr int marker_on_every_point = 1;
constexpr int kept_sweep_colour = 15;  // of the kit's 16-colour palette
constexpr int axis_unchanged = -1;
constexpr int axis_manual = 0;
constexpr int portrait = 0;
constexpr int print_now = 0;
constexpr int whole_screen = 0;
constexpr int panel_only = 1;
}

void begin_sweep_display(App& app) { app.kit.clear_plots(app.handles.main_panel, MainChart); }

void show_sweep_point(App& app, double potential_mv) {
    app.kit.append_strip_chart(app.handles.main_panel, MainChart, &potential_mv, 1, first_point, no_skip,
                               plot_data_double);
    app.kit.set_control_value(app.handles.main_panel, PotentialReadout, potential_mv);
}

void show_divergence(App& app) {
    app.kit.set_control_value(app.handles.main_panel, PotentialReadout, std::string(diverged_readout));
    app.kit.show_message(diverged_message);
}

void keep_sweep(App& app, std::shared_ptr<const model::SweepTrace> trace) {
    // The graph shares the session's copy of the trace.
    const int count = static_cast<int>(trace->size());
    std::shared_ptr<const double> values(trace, trace->data());
    app.kit.add_waveform_plot(app.handles.main_panel, KeptGraph, std::move(values), count, 1.0, 0.0, 0.0, 1.0,
                              plot_joined_lines, no_marker, marker_on_every_point, kept_sweep_colour);
}

void clear_kept_sweeps(App& app) { app.kit.clear_plots(app.handles.main_panel, KeptGraph); }

void choose_range(App& app, run::RangePreset preset) {
    switch (preset) {
    case run::RangePreset::wide: apply_y_range(app, -100.0, 80.0); break;
    case run::RangePreset::medium: apply_y_range(app, -90.0, -45.0); break;
    case run::RangePreset::narrow: apply_y_range(app, -90.0, -72.0); break;
    }
    app.session.range(preset);
}

void apply_y_range(App& app, double lo, double hi) {
    app.kit.set_axis_scaling(app.handles.main_panel, MainChart, axis_unchanged, 0.0, 1.0, axis_manual, lo, hi);
    app.kit.set_axis_scaling(app.handles.main_panel, KeptGraph, axis_unchanged, 0.0, 1.0, axis_manual, lo, hi);
}

namespace {

void print(App& app, int scope, int panel) {
    // An empty device name leaves the hardcopy profile's device in force.
    app.kit.set_hardcopy_options("", portrait, 8.0, 10.0, true);
    app.kit.print_hardcopy(print_now, "", scope, panel);
}

}  // namespace

void print_screen(App& app) { print(app, whole_screen, app.handles.main_panel); }

void print_panel(App& app, int panel) { print(app, panel_only, panel); }

}  // namespace endplate::shell
