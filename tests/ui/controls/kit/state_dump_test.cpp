// The state dump that whole-program tests read.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

using nlohmann::json;
using uir::ControlMode;

TEST(KitDump, DescribesPanelsControlsPopupsAndTheMenuBar) {
    uir::MenuBarRecord bar;
    uir::MenuRecord menu;
    menu.title = "Stimulate";
    menu.menu_flags = uir::menu_enabled;
    uir::MenuItemRecord item;
    item.text = "Nerve";
    item.command_id = 1;
    item.item_flags = uir::item_enabled | uir::item_checked;
    menu.items.push_back(item);
    bar.menus.push_back(menu);
    auto main = with_controls(panel(0, 0, 10000, 10000, "Main"),
                              {entry(ControlMode::EventInput, 0, 100, 1000, 1000, "Potential"),
                               button("Go", ControlMode::SilentInput, 1000, 3000)});
    main.controls[1].control_flags |= uir::control_hidden;
    KitFixture f({main, dialog()}, {bar});
    const int h = f.load(0), d = f.load(1);
    ASSERT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);
    f.kit->show_panel(h);
    ASSERT_EQ(f.kit->show_popup(d), 0);

    // The back-end's dump command writes the same text.
    ASSERT_TRUE(f.input->dump_hook);
    const json j = json::parse(f.input->dump_hook());
    EXPECT_EQ(j, f.dump());

    EXPECT_EQ(j["screen"], json({{"width", 640}, {"height", 480}}));
    EXPECT_EQ(j["active"], d);
    EXPECT_EQ(j["popups"], json::array({d}));
    ASSERT_EQ(j["panels"].size(), 2u);
    const json& p = j["panels"][0];
    EXPECT_EQ(p["handle"], h);
    EXPECT_EQ(p["title"], "Main");
    EXPECT_EQ(p["rect"], json::array({0, 23, 639, 479}));
    EXPECT_EQ(p["active"], false);
    EXPECT_EQ(p["popup"], false);
    EXPECT_EQ(j["panels"][1]["popup"], true);

    const json& e = p["controls"][0];
    EXPECT_EQ(e["id"], 0);
    EXPECT_EQ(e["type"], 1);
    EXPECT_EQ(e["kind"], "EntryControl");
    EXPECT_EQ(e["label"], "Potential");
    EXPECT_EQ(e["value"], "1.0");
    EXPECT_EQ(e["focused"], true);
    EXPECT_EQ(e["mode"], "EventInput");
    EXPECT_EQ(e["enabled"], true);
    // Control rectangles are on the screen: the entry's box starts 3 pixels
    // left of and above its position, (64, 46) in the panel.
    const auto& r = e["rect"];
    EXPECT_EQ(r[0], 64 - 3);
    EXPECT_EQ(r[1], 23 + 46 - 3);
    EXPECT_EQ(p["controls"][1]["hidden"], true);
    EXPECT_EQ(p["controls"][1]["mode"], "SilentInput");

    const json& m = j["menu_bar"]["menus"][0];
    EXPECT_EQ(m["title"], "Stimulate");
    EXPECT_EQ(m["items"][0], json({{"text", "Nerve"}, {"command_id", 1}, {"enabled", true}, {"checked", true}}));
    // The title on the strip, its item in the pull-down under it, on the
    // screen, where a click chooses them.
    EXPECT_EQ(m["rect"][1], 0);
    EXPECT_EQ(m["rect"][3], 22);
    ASSERT_EQ(m["item_rects"].size(), 1u);
    const json& item_rect = m["item_rects"][0];
    EXPECT_GT(item_rect[1], 22) << item_rect;
    EXPECT_GE(item_rect[0], m["rect"][0]) << item_rect;
}

// Lists and rings name every item and the one chosen, so that a reader can
// offer the whole list; a list box counts only its filled items.
TEST(KitDump, NamesTheItemsOfListsAndRings) {
    uir::ControlRecord ring;
    ring.control_type = static_cast<std::uint16_t>(uir::ControlType::Ring);
    ring.control_flags = mode_flags(ControlMode::EventInput);
    ring.label = "Drug";
    uir::RingAttributes r;
    r.visible_width = 8;
    r.item_count = 2;
    for (const char* text : {"Tubocurarine", "Neostigmine"}) {
        uir::ItemEntry it;
        it.item_label = text;
        it.item_value = uir::ValueSlot::from_double(0.0);
        r.items.push_back(it);
    }
    r.default_state = 1;
    ring.attributes = r;
    uir::ControlRecord list;
    list.control_type = static_cast<std::uint16_t>(uir::ControlType::ListBox);
    list.control_flags = mode_flags(ControlMode::DisplayOnly);
    uir::ListBoxAttributes l;
    l.row_count = 3;
    l.visible_width = 10;
    l.capacity = 4;
    l.item_count = 2;
    l.item_texts = {"first", "second", std::nullopt, std::nullopt};
    list.attributes = l;
    KitFixture f({with_controls(panel(0, 0, 10000, 10000, "Main"),
                                {with_position(ring, 1000, 1000), with_position(list, 1000, 3000)})});
    f.kit->show_panel(f.load(0));
    const json j = f.dump();
    const json& c = j["panels"][0]["controls"];
    EXPECT_EQ(c[0].at("items"), json::array({"Tubocurarine", "Neostigmine"}));
    EXPECT_EQ(c[0].at("selected"), 1);
    EXPECT_EQ(c[0].at("value"), "Neostigmine");
    EXPECT_EQ(c[1].at("items"), json::array({"first", "second"}));
    EXPECT_EQ(c[1].at("selected"), 0);
}

}  // namespace
}  // namespace endplate::ui::test
