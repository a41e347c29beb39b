// The kit's drawing costs side by side: showing a panel of 40 controls in
// full, against the partial redraw of one keystroke in an entry control and
// one strip-chart point, each composed onto the screen and presented.

#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>

#include "platform/backends/backend.h"
#include "platform/backends/keycodes.h"
#include "ui/controls/kit/kit.h"
#include "ui/resource/writer.h"

namespace {

using namespace endplate;
using uir::ControlMode;
using uir::ControlRecord;

// Input from a queue; presenting costs nothing, as on the headless back-end.
class QueueBackend final : public platform::Backend {
public:
    void attach(const platform::Surface*) override {}
    platform::InputEvent poll(bool) override {
        if (keys.empty()) return {};
        platform::InputEvent e;
        e.kind = platform::InputEvent::Kind::Key;
        e.key = keys.front();
        keys.pop_front();
        return e;
    }
    void present() override {}
    platform::PointerState pointer() const override { return {}; }
    std::uint64_t now_ms() const override { return clock_++; }
    void pause_ms(int ms) override { clock_ += static_cast<std::uint64_t>(ms); }
    bool headless() const override { return true; }
    void set_dump_hook(std::function<std::string()>) override {}
    void set_script_end_hook(std::function<void()>) override {}

    std::deque<std::uint16_t> keys;

private:
    mutable std::uint64_t clock_ = 0;
};

std::uint16_t flags(ControlMode mode) {
    return static_cast<std::uint16_t>(uir::control_enabled | uir::control_mode_bits(mode));
}

ControlRecord at(ControlRecord c, int x, int y) {
    c.control_x = c.label_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.label_y = static_cast<std::int16_t>(y - 350);
    return c;
}

ControlRecord entry(int x, int y) {
    ControlRecord c;
    c.control_type = 1;
    c.control_flags = flags(ControlMode::EventInput);
    c.label = "Entry";
    uir::EntryAttributes a;
    a.data_type = uir::DataType::Double;
    a.precision = 2;
    a.visible_width = 10;
    a.max_length = 10;
    a.background_colour = 15;
    a.minimum = uir::ValueSlot::from_double(-1e6);
    a.maximum = uir::ValueSlot::from_double(1e6);
    c.attributes = a;
    return at(c, x, y);
}

ControlRecord button(int x, int y) {
    ControlRecord c;
    c.control_type = 5;
    c.control_flags = flags(ControlMode::EventInput);
    c.label = "Button";
    uir::CommandButtonAttributes a;
    a.visible_width = 8;
    a.face_colour = 7;
    c.attributes = a;
    c = at(c, x, y);
    c.label_y = c.control_y;
    return c;
}

ControlRecord message(int x, int y) {
    ControlRecord c;
    c.control_type = 8;
    c.control_flags = flags(ControlMode::DisplayOnly);
    uir::TextMessageAttributes a;
    a.text = "A line of text";
    a.text_colour = 0;
    c.attributes = a;
    return at(c, x, y);
}

ControlRecord toggle(int x, int y) {
    ControlRecord c;
    c.control_type = 9;
    c.control_flags = flags(ControlMode::EventInput);
    c.label = "Toggle";
    uir::ToggleButtonAttributes a;
    a.face_colour = 7;
    a.inner_colour = 14;
    c.attributes = a;
    return at(c, x, y);
}

ControlRecord strip_chart(int x, int y) {
    ControlRecord c;
    c.control_type = 15;
    c.control_flags = flags(ControlMode::DisplayOnly);
    uir::StripChartAttributes g;
    g.control_type = 15;
    g.graph_width = 4000;
    g.graph_height = 3000;
    g.plot_area_colour = 0;
    g.graph_colour = 7;
    g.x_axis.maximum = 100;
    g.y_axis.minimum = -100;
    g.y_axis.maximum = 100;
    uir::StripChartRecord s;
    s.point_count = 400;
    s.trace_count = 1;
    s.traces.push_back({14, 0, 0, {}});
    g.strip_chart = s;
    c.attributes = g;
    return at(c, x, y);
}

// Resource 0: ten each of entry controls, buttons, text messages and toggle
// buttons in a 4 x 10 grid. Resource 1: a panel with one strip chart.
std::string resource_file() {
    uir::PanelRecord p;
    p.left = -1;
    p.top = -1;
    p.width = 9600;
    p.height = 9600;
    p.background_colour = 7;
    p.title_bar_colour = 1;
    p.title_text_colour = 15;
    p.panel_flags = uir::panel_has_title_bar | (1 << 7);
    p.title = "Forty controls";
    for (int row = 0; row < 10; ++row) {
        const int y = 900 + row * 880;
        p.controls.push_back(entry(300, y));
        p.controls.push_back(button(2800, y));
        p.controls.push_back(message(5000, y));
        p.controls.push_back(toggle(8000, y));
    }
    for (std::size_t i = 0; i < p.controls.size(); ++i) p.controls[i].control_id = static_cast<std::int16_t>(i);

    uir::PanelRecord chart;
    chart.left = -1;
    chart.top = -1;
    chart.width = 6000;
    chart.height = 6000;
    chart.background_colour = 7;
    chart.controls.push_back(strip_chart(500, 500));

    uir::ResourceFile f;
    f.panels = {p, chart};
    const std::string path = "/tmp/endplate_kit_bench.uir";
    const auto bytes = std::get<std::vector<std::uint8_t>>(uir::write_resource_file(f));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Setup {
    Setup() {
        auto q = std::make_unique<QueueBackend>();
        input = q.get();
        ui::KitOptions options;
        options.backend = std::move(q);
        options.display = platform::display_modes()[0];
        kit = std::make_unique<ui::Kit>(std::move(options));
        const std::string path = resource_file();
        panel = kit->load_panel(path, 0);
        chart = kit->load_panel(path, 1);
    }
    QueueBackend* input = nullptr;
    std::unique_ptr<ui::Kit> kit;
    int panel = -1;
    int chart = -1;
};

// Show and hide: the whole panel drawn, composed over the screen, then
// the screen below it composed again.
void BM_ShowAndHidePanelOf40Controls(benchmark::State& state) {
    Setup s;
    if (s.panel < 0) {
        state.SkipWithError("the panel did not load");
        return;
    }
    for (auto _ : state) {
        s.kit->show_panel(s.panel);
        s.kit->hide_panel(s.panel);
    }
}
BENCHMARK(BM_ShowAndHidePanelOf40Controls)->Unit(benchmark::kMicrosecond);

// One key typed into the focused entry control of the shown panel: the
// control's partial redraw and the composition of what it changed. Digits
// and Backspace alternate so that the text stays short.
void BM_KeystrokeInEntryControl(benchmark::State& state) {
    Setup s;
    if (s.panel < 0) {
        state.SkipWithError("the panel did not load");
        return;
    }
    s.kit->show_panel(s.panel);
    bool digit = true;
    int handle = 0, id = 0;
    for (auto _ : state) {
        s.input->keys.push_back(digit ? '7' : platform::keys::backspace);
        digit = !digit;
        s.kit->poll_event(false, handle, id);
    }
}
BENCHMARK(BM_KeystrokeInEntryControl)->Unit(benchmark::kMicrosecond);

// One strip-chart point, as the program appends one per loop pass.
void BM_StripChartPoint(benchmark::State& state) {
    Setup s;
    if (s.chart < 0) {
        state.SkipWithError("the chart did not load");
        return;
    }
    s.kit->show_panel(s.chart);
    double v = 0;
    for (auto _ : state) {
        v = v > 90 ? -90 : v + 1.5;
        s.kit->append_strip_chart(s.chart, 0, &v, 1, 0, 0, 4);
    }
}
BENCHMARK(BM_StripChartPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
