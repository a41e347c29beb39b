// Loading, handles, placement, frames and composing the screen.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

using nlohmann::json;

json rect(int l, int t, int r, int b) { return json::array({l, t, r, b}); }

TEST(KitHandles, SmallestFreeNumberAndReuseAfterDiscard) {
    KitFixture f({panel(0, 0, 2000, 2000)});
    EXPECT_EQ(f.load(0), 1);
    EXPECT_EQ(f.load(0), 2);
    EXPECT_EQ(f.load(0), 3);
    EXPECT_EQ(f.kit->discard_panel(2), 0);
    EXPECT_EQ(f.load(0), 2);
    EXPECT_EQ(f.kit->discard_panel(1), 0);
    EXPECT_EQ(f.kit->discard_panel(1), code(KitResult::BadPanelHandle));
    EXPECT_EQ(f.load(0), 1);
    EXPECT_EQ(f.load(0), 4);
}

// Each load sets the last error and the line that says why, and clears
// both when it succeeds.
TEST(KitLoading, ResultCodesLastErrorAndTheProblem) {
    KitFixture f({panel(0, 0, 2000, 2000)});
    EXPECT_EQ(f.kit->load_panel(f.path + ".missing", 0), -19);
    EXPECT_EQ(f.kit->last_error(), -19);
    EXPECT_EQ(f.kit->load_problem(), f.path + ".missing: No such file or directory (FileOpenFailed, -19)");
    EXPECT_EQ(f.load(1), -24);
    EXPECT_EQ(f.kit->load_problem(), f.path + ": the file holds no panel 1 (its panels: 0 to 0) (ResourceIdOutOfRange, -24)");
    EXPECT_EQ(f.load(-1), -24);
    EXPECT_EQ(f.load(0), 1);
    EXPECT_EQ(f.kit->last_error(), 0);
    EXPECT_EQ(f.kit->load_problem(), "");
    EXPECT_EQ(f.kit->load_menu_bar(f.path, 0), -24);
    EXPECT_EQ(f.kit->load_problem(), f.path + ": the file holds no menu bar 0 (its menu bars: none) (ResourceIdOutOfRange, -24)");
}

TEST(KitLoading, MenuBarReplacesTheEarlierOne) {
    uir::MenuBarRecord first;
    uir::MenuRecord m;
    m.title = "First";
    m.menu_flags = uir::menu_enabled;
    first.menus.push_back(m);
    uir::MenuBarRecord second = first;
    second.menus[0].title = "Second";
    KitFixture f({panel(0, 0, 2000, 2000)}, {first, second});
    EXPECT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);
    EXPECT_EQ(f.kit->load_menu_bar(f.path, 1), 9999);
    EXPECT_EQ(f.dump()["menu_bar"]["menus"][0]["title"], "Second");
    EXPECT_EQ(f.kit->remove_menu_bar(), 0);
    EXPECT_TRUE(f.dump()["menu_bar"].is_null());
    EXPECT_EQ(f.kit->remove_menu_bar(), code(KitResult::NoMenuBar));
}

TEST(KitPlacement, StoredUnitsBecomeScreenRectanglesBelowTheStrip) {
    // 640 x 480 with a 23-pixel strip: W = 640, H = 457.
    struct Case {
        const char* name;
        int left, top, width, height;
        json expected;
    };
    const Case cases[] = {
        {"quarter in from the corner", 2500, 2500, 5000, 5000, rect(160, 137, 479, 365)},
        {"negative position centres", -1, -1, 5000, 5000, rect(160, 137, 479, 365)},
        {"any negative value centres", -300, -2, 5000, 5000, rect(160, 137, 479, 365)},
        {"whole usable screen", 0, 0, 10000, 10000, rect(0, 23, 639, 479)},
        {"left edge of 10000 is the last column", 10000, 0, 1000, 1000, rect(639, 23, 702, 68)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({panel(c.left, c.top, c.width, c.height)});
        const int h = f.load(0);
        ASSERT_GT(h, 0);
        ASSERT_EQ(f.kit->show_panel(h), 0);
        EXPECT_EQ(f.shown(h)["rect"], c.expected);
    }
}

// Panel-relative pixels that tell the four frame styles apart: panel
// background 7, frame 4, title bar 1, the scheme's light edge 15.
TEST(KitDrawing, FrameStylesAndTitleBars) {
    struct Probe {
        int x, y, colour;
    };
    struct Case {
        const char* name;
        int style;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"0: outline, title bar to row 22", 0, {{0, 40, 4}, {1, 40, 7}, {5, 5, 1}, {0, 5, 4}, {10, 24, 7}}},
        {"1: 3-D edge and two rings, bar inset 3 and 3 lower", 1,
         {{0, 40, 15}, {1, 40, 4}, {2, 40, 4}, {4, 40, 7}, {4, 5, 1}, {10, 24, 1}, {10, 26, 7}, {1, 5, 4}}},
        {"2: no outline", 2, {{0, 40, 7}, {0, 5, 1}, {10, 24, 7}}},
        {"3: three nested edges", 3, {{0, 40, 15}, {1, 40, 15}, {2, 40, 15}, {3, 40, 7}, {10, 24, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = panel(1000, 1000, 5000, 5000);
        p.frame_colour = 4;
        p.panel_flags = static_cast<std::uint16_t>(uir::panel_has_title_bar | (c.style << 7));
        KitFixture f({p});
        const int h = f.load(0);
        ASSERT_EQ(f.kit->show_panel(h), 0);
        const auto r = f.shown(h)["rect"];
        const int left = r[0], top = r[1];
        for (const auto& probe : c.probes) {
            SCOPED_TRACE("at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
            EXPECT_EQ(f.kit->screen()->pixel(left + probe.x, top + probe.y), probe.colour);
        }
    }
}

TEST(KitComposition, HidingAndClosingPopupsUncoverWhatLiesBelow) {
    auto base = panel(0, 0, 10000, 10000, "Base");
    auto top = panel(-1, -1, 3000, 3000, "Top");
    top.background_colour = 2;
    KitFixture f({base, top});
    const int a = f.load(0), b = f.load(1);
    f.kit->show_panel(a);
    auto& screen = *f.kit->screen();
    EXPECT_EQ(screen.pixel(320, 10), 0) << "the strip shows the screen colour";

    ASSERT_EQ(f.kit->show_popup(b), 0);
    const auto r = f.shown(b)["rect"];
    const int right = r[2], bottom = r[3];
    EXPECT_EQ(screen.pixel(320, 250), 2);
    EXPECT_EQ(screen.pixel(right + 3, bottom + 3), 0) << "a popup casts a shadow";
    ASSERT_EQ(f.kit->close_popup(0), 0);
    EXPECT_EQ(screen.pixel(320, 250), 7);
    EXPECT_EQ(screen.pixel(right + 3, bottom + 3), 7);

    f.kit->show_panel(b);
    EXPECT_EQ(screen.pixel(320, 250), 2);
    f.kit->hide_panel(b);
    EXPECT_EQ(screen.pixel(320, 250), 7);
    f.kit->hide_panel(a);
    EXPECT_EQ(screen.pixel(320, 250), 0);
}

TEST(KitComposition, ChangesArePresented) {
    KitFixture f({with_controls(panel(0, 0, 5000, 5000), {entry(uir::ControlMode::EventInput, 0, 100, 1000, 1000)})});
    const int h = f.load(0);
    f.kit->show_panel(h);
    const int before = f.input->presents;
    EXPECT_EQ(f.kit->set_control_value(h, 0, 5.0), 0);
    EXPECT_GT(f.input->presents, before);
    EXPECT_EQ(f.kit->set_control_value(h, 1, 5.0), code(KitResult::NoSuchControl));
    EXPECT_EQ(f.kit->set_control_value(77, 0, 5.0), code(KitResult::BadPanelHandle));
    EXPECT_EQ(f.kit->clear_plots(h, 0), code(KitResult::NotGraphOrChart));
}

TEST(KitComposition, UpdatesBelowOtherPanelsMatchAFreshComposition) {
    // Two entries far apart on a panel that another panel and a popup partly
    // cover: changing both gives the screen that showing everything after
    // the change gives.
    auto base = with_controls(panel(0, 0, 10000, 10000, "Base"),
                              {entry(uir::ControlMode::EventInput, 0, 1000, 500, 1500, "Left"),
                               entry(uir::ControlMode::EventInput, 0, 1000, 6000, 7000, "Right")});
    auto cover = panel(4000, 6000, 3000, 3000, "Cover");
    cover.background_colour = 2;
    auto popup = panel(300, 1200, 2000, 2000, "Popup");
    popup.background_colour = 3;
    auto compose = [&](bool change_first) {
        auto f = std::make_unique<KitFixture>(std::vector<uir::PanelRecord>{base, cover, popup});
        const int a = f->load(0), b = f->load(1), c = f->load(2);
        auto change = [&] {
            EXPECT_EQ(f->kit->set_control_value(a, 0, 123.4), 0);
            EXPECT_EQ(f->kit->set_control_value(a, 1, 567.8), 0);
        };
        if (change_first) change();
        f->kit->show_panel(a);
        f->kit->show_panel(b);
        EXPECT_EQ(f->kit->show_popup(c), 0);
        if (!change_first) change();
        const auto pixels = f->kit->screen()->pixels();
        return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
    };
    const auto updated = compose(false);
    const auto fresh = compose(true);
    ASSERT_EQ(updated.size(), fresh.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) differing += updated[i] != fresh[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace endplate::ui::test
