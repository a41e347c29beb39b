#include "shell/shell.h"

namespace endplate::shell {

namespace {
constexpr int plot_data_double = 4;
}

void begin_sweep_display(App& app) { app.kit.clear_plots(app.handles.main_panel, MainChart); }

void show_sweep_point(App& app, double potential_mv) {
    app.kit.append_strip_chart(app.handles.main_panel, MainChart, &potential_mv, 1, 0, 0, plot_data_double);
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
    app.kit.add_waveform_plot(app.handles.main_panel, KeptGraph, std::move(values), count, 1.0, 0.0, 0.0, 1.0, 0,
                              11, 1, 15);
}

void clear_kept_sweeps(App& app) { app.kit.clear_plots(app.handles.main_panel, KeptGraph); }

void apply_y_range(App& app, double lo, double hi) {
    app.kit.set_axis_scaling(app.handles.main_panel, MainChart, -1, 0.0, 1.0, 0, lo, hi);
    app.kit.set_axis_scaling(app.handles.main_panel, KeptGraph, -1, 0.0, 1.0, 0, lo, hi);
}

void print_screen(App& app) {
    // An empty device name leaves the hardcopy profile's device in force.
    app.kit.set_hardcopy_options("", 0, 8.0, 10.0, true);
    app.kit.print_hardcopy(0, "", 0, app.handles.main_panel);
}

}  // namespace endplate::shell
