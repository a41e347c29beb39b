// Loading every panel and the menu bar of a resource file the size of the
// simulator's: decoding from memory, and loading from disk as the kit does
// (open, read, close and decode for every resource).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/resource/reader.h"
#include "ui/resource/writer.h"

namespace {

using namespace endplate::uir;

ControlRecord control(ControlType type, Attributes a, std::string label) {
    ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(type);
    c.control_x = 1000;
    c.control_y = 1000;
    c.control_flags = control_enabled | control_mode_bits(ControlMode::ValidatedEventInput);
    c.label = std::move(label);
    c.attributes = std::move(a);
    return c;
}

// Six panels of 5 to 40 controls, one with a strip chart and a graph, and a
// menu bar of 8 menus: about the size of the simulator's file.
ResourceFile simulator_sized_file() {
    ResourceFile f;
    const int counts[] = {40, 12, 14, 8, 5, 5};
    for (int n : counts) {
        PanelRecord p;
        p.panel_flags = panel_enabled | panel_has_title_bar;
        p.width = 6000;
        p.height = 5000;
        p.title = "Panel of " + std::to_string(n);
        for (int i = 0; i < n; ++i) {
            switch (i % 5) {
                case 0: {
                    EntryAttributes e;
                    e.max_length = 10;
                    e.default_value = ValueSlot::from_double(1.5);
                    p.controls.push_back(control(ControlType::EntryControl, e, "Concentration (mM)"));
                    break;
                }
                case 1: {
                    RingAttributes r;
                    r.data_type = DataType::Integer;
                    for (int k = 0; k < 4; ++k) r.items.push_back({0, "item " + std::to_string(k), ValueSlot::from_integer(static_cast<std::int16_t>(k))});
                    p.controls.push_back(control(ControlType::Ring, r, "Range"));
                    break;
                }
                case 2: p.controls.push_back(control(ControlType::CommandButton, CommandButtonAttributes{}, "__OK")); break;
                case 3: {
                    TextMessageAttributes m;
                    m.text = "A line of explanation for the student";
                    p.controls.push_back(control(ControlType::TextMessage, m, std::string()));
                    break;
                }
                default: p.controls.push_back(control(ControlType::Led, LedAttributes{}, "Lamp")); break;
            }
        }
        f.panels.push_back(std::move(p));
    }
    StripChartAttributes chart;
    chart.graph_width = 6000;
    chart.graph_height = 4000;
    chart.title = "Membrane potential";
    StripChartRecord strip;
    strip.point_count = 799;
    strip.traces.resize(1);
    chart.strip_chart = strip;
    f.panels[0].controls[38] = control(ControlType::StripChart, chart, "Vm");
    GraphAttributes graph = chart;
    graph.strip_chart.reset();
    f.panels[0].controls[39] = control(ControlType::Graph, graph, "Kept");

    MenuBarRecord bar;
    for (int m = 0; m < 8; ++m) {
        MenuRecord menu;
        menu.title = "Menu " + std::to_string(m);
        menu.menu_flags = menu_enabled;
        for (int i = 0; i < 5; ++i) {
            MenuItemRecord item;
            item.text = "Command " + std::to_string(i);
            item.item_flags = item_enabled;
            item.command_id = static_cast<std::int16_t>(m * 10 + i);
            menu.items.push_back(item);
        }
        bar.menus.push_back(menu);
    }
    f.menu_bars.push_back(bar);
    return f;
}

const std::vector<std::uint8_t>& built_file() {
    static const auto bytes = std::get<std::vector<std::uint8_t>>(write_resource_file(simulator_sized_file()));
    return bytes;
}

std::string file_on_disk() {
    static const std::string path = [] {
        auto p = std::filesystem::temp_directory_path() / "resource_bench.uir";
        std::ofstream out(p, std::ios::binary);
        const auto& b = built_file();
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return p.string();
    }();
    return path;
}

void load_all_from_memory(benchmark::State& s, const std::vector<std::uint8_t>& bytes) {
    const int panels = bytes[6] | (bytes[7] << 8);
    for (auto _ : s) {
        ReaderState state;
        for (int id = 0; id < panels; ++id) benchmark::DoNotOptimize(decode_panel(state, bytes, id));
        benchmark::DoNotOptimize(decode_menu_bar(state, bytes, 0));
    }
    s.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void load_all_from_disk(benchmark::State& s, const std::string& path) {
    ReaderState probe;
    auto bytes = read_resource_bytes(probe, path);
    if (!bytes.ok()) {
        s.SkipWithError("no file");
        return;
    }
    const int panels = bytes.value()[6] | (bytes.value()[7] << 8);
    for (auto _ : s) {
        ReaderState state;
        for (int id = 0; id < panels; ++id) benchmark::DoNotOptimize(load_panel_record(state, path, id));
        benchmark::DoNotOptimize(load_menu_bar_record(state, path, 0));
    }
    s.counters["file_bytes"] = static_cast<double>(bytes.value().size());
}

void BM_DecodeAllBuilt(benchmark::State& s) { load_all_from_memory(s, built_file()); }
void BM_LoadAllBuiltFromDisk(benchmark::State& s) { load_all_from_disk(s, file_on_disk()); }

// The simulator's own file, when the build has compiled it beside the programs.
std::string zel_path() { return find_kit_home_directory() + "/zel.uir"; }
void BM_DecodeAllZel(benchmark::State& s) {
    ReaderState probe;
    auto bytes = read_resource_bytes(probe, zel_path());
    if (!bytes.ok()) {
        s.SkipWithError("zel.uir not built");
        return;
    }
    load_all_from_memory(s, bytes.value());
}
void BM_LoadAllZelFromDisk(benchmark::State& s) { load_all_from_disk(s, zel_path()); }

BENCHMARK(BM_DecodeAllBuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAllBuiltFromDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAllZel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAllZelFromDisk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
