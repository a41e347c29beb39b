#pragma once

// What the kit's tests share: the test back-end, fonts of plain 8 x 19
// cells, resource files written with the resource writer, and small
// builders of panels and controls.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/backends/keycodes.h"
#include "platform/drawing/font.h"
#include "tests/ui/controls/test_backend.h"
#include "ui/controls/kit/kit.h"
#include "ui/resource/writer.h"

namespace endplate::ui::test {

// Glyphs without ink, 8 pixels wide; the system font's 19-pixel cell gives
// the 23-pixel menu strip of the 640 x 480 display.
class CellFont final : public platform::Font {
public:
    CellFont() {
        glyph_.width = 8;
        glyph_.height = 19;
        glyph_.advance = 8;
        glyph_.stride = 1;
        glyph_.rows.assign(19, 0);
    }
    int height() const override { return 19; }
    int cell_width() const override { return 8; }
    const platform::Glyph& glyph(std::uint8_t) const override { return glyph_; }

private:
    platform::Glyph glyph_;
};

inline std::unique_ptr<platform::FontSet> cell_fonts() {
    auto font = std::make_shared<const CellFont>();
    std::array<std::shared_ptr<const platform::Font>, platform::FontSet::slot_count> slots;
    slots.fill(font);
    return std::make_unique<platform::FontSet>(slots);
}

// --- records ------------------------------------------------------------------

inline std::uint16_t mode_flags(uir::ControlMode mode, bool enabled = true) {
    return static_cast<std::uint16_t>((enabled ? uir::control_enabled : 0) | uir::control_mode_bits(mode));
}

// Stored units: 10000 is the screen width (x) or the height below the strip (y).
inline uir::PanelRecord panel(int left, int top, int width, int height, std::string title = "Panel") {
    uir::PanelRecord p;
    p.left = static_cast<std::int16_t>(left);
    p.top = static_cast<std::int16_t>(top);
    p.width = static_cast<std::int16_t>(width);
    p.height = static_cast<std::int16_t>(height);
    p.background_colour = 7;
    p.frame_colour = 0;
    p.title_text_colour = 15;
    p.title_bar_colour = 1;
    p.title = std::move(title);
    return p;
}

inline uir::ControlRecord with_position(uir::ControlRecord c, int x, int y) {
    c.control_x = static_cast<std::int16_t>(x);
    c.control_y = static_cast<std::int16_t>(y);
    c.label_x = static_cast<std::int16_t>(x);
    c.label_y = static_cast<std::int16_t>(y - 400);
    return c;
}

inline uir::ControlRecord entry(uir::ControlMode mode, double minimum, double maximum, int x, int y,
                                std::string label = "Value") {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(uir::ControlType::EntryControl);
    c.control_flags = mode_flags(mode);
    c.label = std::move(label);
    uir::EntryAttributes a;
    a.data_type = uir::DataType::Double;
    a.precision = 1;
    a.visible_width = 10;
    a.max_length = 10;
    a.background_colour = 15;
    a.text_colour = 0;
    a.default_value = uir::ValueSlot::from_double(1.0);
    a.minimum = uir::ValueSlot::from_double(minimum);
    a.maximum = uir::ValueSlot::from_double(maximum);
    c.attributes = a;
    return with_position(c, x, y);
}

inline uir::ControlRecord button(std::string caption, uir::ControlMode mode, int x, int y, int shortcut = 0) {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(uir::ControlType::CommandButton);
    c.control_flags = mode_flags(mode);
    c.label = std::move(caption);
    c.label_colour = 0;
    uir::CommandButtonAttributes a;
    a.visible_width = 8;
    a.face_colour = 7;
    a.shortcut_key = static_cast<std::uint16_t>(shortcut);
    c.attributes = a;
    c = with_position(c, x, y);
    c.label_y = c.control_y;
    return c;
}

inline uir::ControlRecord message(std::string text, int x, int y) {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(uir::ControlType::TextMessage);
    c.control_flags = mode_flags(uir::ControlMode::DisplayOnly);
    uir::TextMessageAttributes a;
    a.text = std::move(text);
    c.attributes = a;
    return with_position(c, x, y);
}

inline uir::PanelRecord with_controls(uir::PanelRecord p, std::vector<uir::ControlRecord> controls) {
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i].control_id = static_cast<std::int16_t>(i);
    p.control_count = static_cast<std::uint8_t>(controls.size());
    p.controls = std::move(controls);
    return p;
}

// A dialog: an entry control, an accept and a cancel button.
inline uir::PanelRecord dialog(uir::ControlMode entry_mode = uir::ControlMode::EventInput,
                               uir::ControlMode accept_mode = uir::ControlMode::ValidatedEventInput) {
    return with_controls(panel(-1, -1, 5000, 4000, "Dialog"),
                         {entry(entry_mode, 0.0, 100.0, 1000, 1000),
                          button("Accept", accept_mode, 1000, 2500),
                          button("Cancel", uir::ControlMode::EventInput, 3000, 2500)});
}

inline std::string write_file(const std::string& name, const uir::ResourceFile& file) {
    const std::string path = ::testing::TempDir() + name;
    const auto bytes = std::get<std::vector<std::uint8_t>>(uir::write_resource_file(file));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A kit on the test back-end and the 640 x 480 display, with one resource
// file holding `panels`.
struct KitFixture {
    explicit KitFixture(std::vector<uir::PanelRecord> panels, std::vector<uir::MenuBarRecord> bars = {}) {
        uir::ResourceFile f;
        f.panels = std::move(panels);
        f.menu_bars = std::move(bars);
        // Tests run in parallel processes: every fixture has a file of its own.
        static int count = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = write_file(std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(++count) +
                              ".uir",
                          f);
        auto queue = std::make_unique<TestBackend>();
        input = queue.get();
        KitOptions options;
        options.backend = std::move(queue);
        options.display = platform::display_modes()[0];
        options.fonts = cell_fonts();
        kit = std::make_unique<Kit>(std::move(options));
    }

    int load(int resource_id) { return kit->load_panel(path, resource_id); }
    nlohmann::json dump() const { return nlohmann::json::parse(kit->dump_state()); }
    // The shown panel with this handle in the dump.
    nlohmann::json shown(int handle) const {
        const nlohmann::json d = dump();
        for (const auto& p : d["panels"])
            if (p["handle"] == handle) return p;
        return nullptr;
    }
    int focus(int handle) const {
        auto p = shown(handle);
        return p.is_null() ? -2 : p["focus"].get<int>();
    }
    // Polls once without waiting; the event as (handle, id), (-1, -1) for none.
    std::pair<int, int> poll() {
        int h = 0, id = 0;
        kit->poll_event(false, h, id);
        return {h, id};
    }
    // Centre of a control of a shown panel, in screen pixels.
    std::pair<int, int> centre(int handle, int control) const {
        auto r = shown(handle)["controls"][control]["rect"];
        return {(r[0].get<int>() + r[2].get<int>()) / 2, (r[1].get<int>() + r[3].get<int>()) / 2};
    }

    std::string path;
    TestBackend* input = nullptr;
    std::unique_ptr<Kit> kit;
};

// Dumps taken whenever the kit asks for input while a popup is open.
struct PopupWatch {
    explicit PopupWatch(KitFixture& f) {
        f.input->before_poll = [this, &f] {
            nlohmann::json d = f.dump();
            if (!d["popups"].empty()) seen.push_back(d);
        };
    }
    // The topmost panel of a dump.
    static nlohmann::json top(const nlohmann::json& d) { return d["panels"].back(); }
    std::vector<nlohmann::json> seen;
};

}  // namespace endplate::ui::test
