// The input focus, the panel keys, reporting events by mode, and where mouse
// presses go.

#include "tests/ui/controls/kit/kit_fixtures.h"
#include "ui/resource/shortcut_keys.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;
using uir::ControlMode;
using Event = std::pair<int, int>;
const Event none{-1, -1};

TEST(KitFocus, TabAndShiftTabCycleThroughTheControlsThatTakeIt) {
    struct Case {
        const char* name;
        std::uint16_t key;
        std::vector<int> focus;  // after each press
    };
    const Case cases[] = {
        {"Tab", keys::tab, {1, 2, 0, 1}},
        {"Shift+Tab", keys::shift_tab, {2, 1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A text message between the controls never takes the focus.
        auto d = dialog();
        d.controls.insert(d.controls.begin() + 1, message("Note", 500, 500));
        d = with_controls(d, d.controls);
        KitFixture f({d});
        const int h = f.load(0);
        f.kit->show_panel(h);
        ASSERT_EQ(f.focus(h), 0);
        const std::vector<int> ids{0, 2, 3};  // entry, Accept, Cancel
        for (int expected : c.focus) {
            f.input->key(c.key);
            EXPECT_EQ(f.poll(), none);
            EXPECT_EQ(f.focus(h), ids[static_cast<std::size_t>(expected)]);
        }
    }
}

TEST(KitReporting, EnterOnAButtonByMode) {
    struct Case {
        const char* name;
        ControlMode mode;
        bool reports;
    };
    const Case cases[] = {
        {"silent input acts as Tab", ControlMode::SilentInput, false},
        {"event input reports", ControlMode::EventInput, true},
        {"validated input reports", ControlMode::ValidatedEventInput, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({with_controls(panel(-1, -1, 5000, 5000),
                                    {button("Go", c.mode, 1000, 1000), button("Other", ControlMode::EventInput, 1000, 3000)})});
        const int h = f.load(0);
        f.kit->show_panel(h);
        ASSERT_EQ(f.focus(h), 0);
        f.input->key(keys::enter);
        if (c.reports) {
            EXPECT_EQ(f.poll(), Event(h, 0));
            EXPECT_EQ(f.focus(h), 0);
        } else {
            EXPECT_EQ(f.poll(), none);
            EXPECT_EQ(f.focus(h), 1);
        }
    }
}

TEST(KitReporting, DisplayOnlyControlsNeitherTakeTheFocusNorReport) {
    KitFixture f({with_controls(panel(-1, -1, 5000, 5000), {button("Shown", ControlMode::DisplayOnly, 1000, 1000),
                                                            button("Live", ControlMode::EventInput, 1000, 3000)})});
    const int h = f.load(0);
    f.kit->show_panel(h);
    EXPECT_EQ(f.focus(h), 1);
    const auto [x, y] = f.centre(h, 0);
    f.input->click(x, y);
    EXPECT_EQ(f.poll(), none);
    EXPECT_EQ(f.focus(h), 1);
}

TEST(KitReporting, TabReportsAnEditedEntryEvenOutOfRange) {
    struct Case {
        const char* name;
        std::string typed;
        Event expected;
    };
    const Case cases[] = {
        {"typed out of range", "500", {1, 0}},
        {"nothing typed", "", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({dialog()});
        const int h = f.load(0);
        f.kit->show_panel(h);
        f.input->text(c.typed);
        f.input->key(keys::tab);
        EXPECT_EQ(f.poll(), c.expected);
        EXPECT_EQ(f.focus(h), 1);
        // Reported once: Shift+Tab and Tab again report nothing.
        f.input->key(keys::shift_tab);
        f.input->key(keys::tab);
        EXPECT_EQ(f.poll(), none);
    }
}

TEST(KitReporting, ShortcutKeysOperateAndMnemonicsOnlyMoveTheFocus) {
    // Shortcut index 2 is F1.
    KitFixture f({with_controls(panel(-1, -1, 5000, 5000),
                                {entry(ControlMode::EventInput, 0, 100, 1000, 1000),
                                 button("Run", ControlMode::EventInput, 1000, 2500, 2),
                                 button("Cancel", ControlMode::EventInput, 3000, 2500)})});
    const int h = f.load(0);
    f.kit->show_panel(h);
    f.input->key(keys::f1);
    EXPECT_EQ(f.poll(), Event(h, 1));
    EXPECT_EQ(f.focus(h), 0);
    f.input->key(keys::alt_form('c'));
    EXPECT_EQ(f.poll(), none);
    EXPECT_EQ(f.focus(h), 2);
    f.input->key(keys::enter);
    EXPECT_EQ(f.poll(), Event(h, 2));
}

TEST(KitMenuBar, TakesKeysFirstExceptWhileAPopupWaits) {
    // The menu item's shortcut F1 is also the shortcut of the panel's button.
    uir::MenuBarRecord bar;
    uir::MenuRecord menu;
    menu.title = "Run";
    menu.menu_flags = uir::menu_enabled;
    uir::MenuItemRecord item;
    item.text = "Nerve";
    item.command_id = 257;
    item.item_flags = uir::item_enabled;
    item.shortcut = 2;  // F1
    menu.items.push_back(item);
    bar.menus.push_back(menu);
    auto main = with_controls(panel(0, 0, 10000, 10000, "Main"), {button("Go", ControlMode::EventInput, 500, 500, 2)});
    KitFixture f({main, dialog()}, {bar});
    const int h = f.load(0), d = f.load(1);
    ASSERT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);
    f.kit->show_panel(h);
    f.input->key(keys::f1);
    EXPECT_EQ(f.poll(), Event(9999, 257));

    ASSERT_EQ(f.kit->show_popup(d), 0);
    f.input->key(keys::f1);  // neither the menu bar nor the main panel's button
    EXPECT_EQ(f.poll(), none);
    f.input->key(keys::enter);
    EXPECT_EQ(f.poll(), Event(d, 0)) << "Enter on the dialog's entry control";
}

TEST(KitPanels, AltTabActivatesTheNextShownPanel) {
    KitFixture f({panel(0, 0, 4000, 4000, "A"), panel(6000, 0, 4000, 4000, "B"), panel(0, 6000, 3000, 3000, "C")});
    const int a = f.load(0), b = f.load(1), c = f.load(2);
    f.kit->show_panel(a);
    f.kit->show_panel(b);
    EXPECT_EQ(f.dump()["active"], a);
    f.input->key(keys::alt_tab);
    f.poll();
    const int second = f.dump()["active"];
    EXPECT_EQ(second, b);
    f.input->key(keys::alt_tab);
    f.poll();
    EXPECT_EQ(f.dump()["active"], a);
    // With a popup open, Alt+Tab does nothing.
    ASSERT_EQ(f.kit->show_popup(c), 0);
    f.input->key(keys::alt_tab);
    f.poll();
    EXPECT_EQ(f.dump()["active"], c);
    ASSERT_EQ(f.kit->close_popup(0), 0);
    EXPECT_EQ(f.dump()["active"], a);
}

TEST(KitMouse, PressesGoToTheActivePanelFirst) {
    // B lies over A, but A is active: a press where both have a button goes to A.
    // A spans x 0 to 319, B 128 to 511.
    auto a = with_controls(panel(0, 0, 5000, 5000, "A"), {button("A0", ControlMode::EventInput, 3000, 1000)});
    auto b = with_controls(panel(2000, 0, 6000, 5000, "B"), {button("B0", ControlMode::EventInput, 500, 3000),
                                                             button("B1", ControlMode::EventInput, 4000, 3000)});
    KitFixture f({a, b});
    const int ha = f.load(0), hb = f.load(1);
    f.kit->show_panel(ha);
    f.kit->show_panel(hb);
    const auto [ax, ay] = f.centre(ha, 0);
    f.input->click(ax, ay);
    EXPECT_EQ(f.poll(), Event(ha, 0));

    // A press on B outside A makes B active; then the overlap belongs to B.
    const auto [bx, by] = f.centre(hb, 1);
    f.input->click(bx, by);
    EXPECT_EQ(f.poll(), Event(hb, 1));
    EXPECT_EQ(f.dump()["active"], hb);
    f.input->click(ax, ay);
    EXPECT_EQ(f.poll(), none) << "B has no control there";

    // A disabled panel swallows presses.
    ASSERT_EQ(f.kit->set_panel_enabled(hb, false), 0);
    f.input->click(bx, by);
    EXPECT_EQ(f.poll(), none);
}

TEST(KitMouse, PressesOutsideAPopupAreIgnored) {
    KitFixture f({with_controls(panel(0, 0, 10000, 10000, "Main"), {button("Main", ControlMode::EventInput, 500, 500)}),
                  dialog()});
    const int main = f.load(0), popup = f.load(1);
    f.kit->show_panel(main);
    ASSERT_EQ(f.kit->show_popup(popup), 0);
    const auto [x, y] = f.centre(main, 0);
    f.input->click(x, y);
    EXPECT_EQ(f.poll(), none);
    EXPECT_EQ(f.dump()["active"], popup);
}

// A menu bar with one menu, Run (Alt+R), of one item.
uir::MenuBarRecord run_menu_bar() {
    uir::MenuBarRecord bar;
    uir::MenuRecord menu;
    menu.title = "Run";
    menu.menu_flags = uir::menu_enabled;
    menu.mnemonic = keys::alt_form('r');
    uir::MenuItemRecord item;
    item.text = "Nerve";
    item.command_id = 257;
    item.item_flags = uir::item_enabled;
    menu.items.push_back(item);
    bar.menus.push_back(menu);
    return bar;
}

// The dialog (entry 0 limited to 0..100, a validating Accept 1, Cancel 2)
// with a ring of three items (3) showing its second.
uir::PanelRecord dialog_with_ring() {
    auto d = dialog(ControlMode::SilentInput);
    uir::ControlRecord ring;
    ring.control_type = static_cast<std::uint16_t>(uir::ControlType::Ring);
    ring.control_flags = mode_flags(ControlMode::EventInput);
    ring.label = "Speed";
    uir::RingAttributes r;
    r.visible_width = 6;
    for (const char* label : {"low", "medium", "high"}) {
        uir::ItemEntry e;
        e.item_label = label;
        e.item_value = uir::ValueSlot::from_integer(static_cast<std::int16_t>(r.items.size()));
        r.items.push_back(e);
    }
    r.item_count = static_cast<std::uint8_t>(r.items.size());
    r.state = 1;
    r.default_state = 1;
    ring.attributes = r;
    d.controls.push_back(with_position(ring, 1000, 1800));
    return with_controls(d, d.controls);
}

// Ctrl+Q reaches the kit as the Quit that names it; where an enabled menu
// item has it as its shortcut, the item is chosen and nothing leaves.
TEST(KitMenuBar, CtrlQChoosesTheItemThatClaimsItAndLeavesOtherwise) {
    struct Case {
        const char* name;
        bool has_shortcut;
        bool enabled;
        platform::InputEvent quit;
        bool open_menu_first;
        bool chosen;
    };
    const platform::InputEvent ctrl_q = platform::quit_event(keys::ctrl_q);
    const Case cases[] = {
        {"an item with ^Q", true, true, ctrl_q, false, true},
        {"an item with ^Q, in its open menu", true, true, ctrl_q, true, true},
        {"a disabled item with ^Q", true, false, ctrl_q, false, false},
        {"no item with ^Q", false, true, ctrl_q, false, false},
        {"the close button, an item with ^Q", true, true, platform::quit_event(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uir::MenuBarRecord bar = run_menu_bar();
        uir::MenuItemRecord& item = bar.menus[0].items[0];
        if (c.has_shortcut) item.shortcut = static_cast<std::uint16_t>(*uir::shortcut_index("^Q"));
        if (!c.enabled) item.item_flags = 0;
        KitFixture f({panel(0, 0, 10000, 10000, "Main")}, {bar});
        const int main = f.load(0);
        ASSERT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);
        f.kit->show_panel(main);
        if (c.open_menu_first) f.input->key(keys::alt_form('r'));
        f.input->push(c.quit);
        EXPECT_EQ(f.poll(), c.chosen ? Event(9999, 257) : none);
        EXPECT_EQ(f.kit->quit_requested(), !c.chosen);
    }
}

// A list box of ten items showing four, the first selected.
uir::ControlRecord list_of_ten(int x, int y, std::uint16_t flags) {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(uir::ControlType::ListBox);
    c.control_flags = flags;
    uir::ListBoxAttributes l;
    l.row_count = 4;
    l.visible_width = 10;
    for (int i = 0; i < 10; ++i) l.item_texts.push_back("item " + std::to_string(i));
    l.item_count = l.capacity = 10;
    c.attributes = l;
    return with_position(c, x, y);
}

// The wheel scrolls the list box under the pointer, on the panel a press
// would reach, without a report, a new focus or a new active panel.
TEST(KitMouse, TheWheelScrollsTheListBoxUnderThePointer) {
    struct Case {
        const char* name;
        bool enabled;
        bool behind_a_popup;
        int dx;  // from the list's centre
        std::string value;
    };
    const Case cases[] = {
        {"over the list", true, false, 0, "item 3"},
        {"over a disabled list", false, false, 0, "item 0"},
        {"beside the list", true, false, 400, "item 0"},
        {"while a popup waits", true, true, 0, "item 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t flags = static_cast<std::uint16_t>(
            (c.enabled ? uir::control_enabled : 0) | uir::control_mode_bits(ControlMode::DisplayOnly));
        auto help = with_controls(panel(0, 0, 10000, 10000, "Help"),
                                  {button("Go", ControlMode::EventInput, 500, 500), list_of_ten(500, 2000, flags)});
        KitFixture f({help, dialog()}, {});
        const int h = f.load(0), d = f.load(1);
        f.kit->show_panel(h);
        ASSERT_EQ(f.kit->set_input_focus(0), 0);
        if (c.behind_a_popup) {
            f.kit->show_popup(d);
        }
        const auto [x, y] = f.centre(h, 1);
        f.input->push(platform::wheel_event(1, x + c.dx, y));
        if (c.behind_a_popup) {
            int id = 7;
            EXPECT_EQ(f.kit->wait_popup_event(false, id), 0);
        } else {
            EXPECT_EQ(f.poll(), none);
        }
        EXPECT_EQ(f.input->remaining(), 0u);
        const auto shown = f.shown(h);
        EXPECT_EQ(shown["controls"][1]["value"], c.value);
        EXPECT_EQ(shown["controls"][0]["focused"], true) << "the focus stays";
    }
}

// Whatever loop of the kit a Quit reaches unwinds as if cancelled, and the
// kit keeps the Quit until the program clears it: meanwhile no event is
// reported, no prompt opens and the back-end is not asked for input.
TEST(KitQuit, EveryLoopUnwindsAndTheQuitIsKeptUntilCleared) {
    struct Case {
        const char* name;
        bool in_popup;  // the dialog is open as a popup; else the main panel takes the input
        std::function<void(KitFixture&, int dialog)> open;  // input that leads to the loop
        std::function<void(KitFixture&, int dialog)> check = {};
    };
    const Case cases[] = {
        {"a popup's wait", true, [](KitFixture&, int) {}},
        {"a ring's list",
         true,
         [](KitFixture& f, int) {
             ASSERT_EQ(f.kit->set_input_focus(3), 0);
             f.input->key(keys::space);  // opens the list
             f.input->key(keys::down);   // moves its highlight, chooses nothing
         },
         [](KitFixture& f, int d) {
             double state = -1;
             EXPECT_EQ(f.kit->get_control_value(d, 3, state), 0);
             EXPECT_EQ(state, 1.0) << "the ring keeps its item";
         }},
        {"a held arrow",
         true,
         [](KitFixture& f, int d) {
             // The ring's up arrow lies at the left of its box.
             const auto r = f.shown(d)["controls"][3]["rect"];
             f.input->mouse(platform::InputEvent::Kind::MouseDown, r[0].get<int>() + 2, r[1].get<int>() + 3);
         },
         [](KitFixture& f, int d) {
             double state = -1;
             EXPECT_EQ(f.kit->get_control_value(d, 3, state), 0);
             EXPECT_EQ(state, 0.0) << "the step taken at the press stands";
         }},
        {"the value check",
         true,
         [](KitFixture& f, int) {
             f.input->text("500");
             f.input->key(keys::tab);
             f.input->key(keys::enter);  // Accept: the check opens
             f.input->text("50");        // typed into the check's own field
         },
         [](KitFixture& f, int d) {
             EXPECT_EQ(f.shown(d)["controls"][0]["value"], "500") << "nothing typed into the check is taken";
         }},
        {"an open menu", false, [](KitFixture& f, int) {
             f.input->key(keys::alt_form('r'));
             f.input->key(keys::down);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({panel(0, 0, 10000, 10000, "Main"), dialog_with_ring()}, {run_menu_bar()});
        const int main = f.load(0), d = f.load(1);
        ASSERT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);
        f.kit->show_panel(main);
        if (c.in_popup) {
            ASSERT_EQ(f.kit->show_popup(d), 0);
        }
        c.open(f, d);
        f.input->quit();
        f.input->key(keys::tab);  // after the Quit: taken only once it is cleared
        int id = 7;
        if (c.in_popup) {
            EXPECT_EQ(f.kit->wait_popup_event(true, id), code(KitResult::PopupFailed));
            EXPECT_EQ(id, -1);
        } else {
            EXPECT_EQ(f.poll(), none);
        }
        EXPECT_TRUE(f.kit->quit_requested());
        EXPECT_EQ(f.input->remaining(), 1u);
        EXPECT_EQ(f.dump()["popups"].size(), c.in_popup ? 1u : 0u) << "the kit's own popups closed";
        if (c.check) c.check(f, d);

        EXPECT_EQ(f.poll(), none);
        if (c.in_popup) {
            EXPECT_EQ(f.kit->wait_popup_event(true, id), code(KitResult::PopupFailed));
        }
        EXPECT_EQ(f.kit->ask_yes_no("Exit Program! Are you sure? "), code(KitResult::PopupFailed));
        EXPECT_EQ(f.input->remaining(), 1u) << "the back-end was asked for input";

        f.kit->clear_quit_request();
        EXPECT_FALSE(f.kit->quit_requested());
        EXPECT_EQ(f.poll(), none);
        EXPECT_EQ(f.input->remaining(), 0u) << "the input after the Quit is taken";
        EXPECT_FALSE(f.kit->quit_requested());
    }
}

TEST(KitFocus, FocusSetAgainMarksTheEntryForReplacement) {
    KitFixture f({panel(0, 0, 10000, 10000, "Main"), dialog(ControlMode::SilentInput)});
    const int h = f.load(0), d = f.load(1);
    f.kit->show_panel(h);
    for (const char* typed : {"12", "7"}) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(f.kit->show_popup(d), 0);
        f.kit->set_control_value(d, 0, 50.0);
        ASSERT_EQ(f.kit->set_input_focus(0), 0);
        f.input->text(typed);
        f.poll();
        double v = 0;
        EXPECT_EQ(f.kit->get_control_value(d, 0, v), 0);
        EXPECT_EQ(v, std::stod(typed));
        f.kit->close_popup(0);
    }
}

// The key check of work running inside a command: a pending key is taken
// (mouse input before it passes over), nothing pending is 0, and a Quit
// stays recorded so that every later check halts at once.
TEST(KitKeyCheck, TakesTheFirstPendingKeyAndHaltsOnQuit) {
    struct Case {
        const char* name;
        std::function<void(TestBackend&)> queue;
        int result;
        int second;  // the next check, with nothing more queued
    };
    const int halted = static_cast<int>(KitResult::PopupFailed);
    const Case cases[] = {
        {"nothing pending", [](TestBackend&) {}, 0, 0},
        {"a key", [](TestBackend& b) { b.key('x'); }, 1, 0},
        {"the mouse before a key", [](TestBackend& b) { b.click(5, 40); b.key('x'); }, 1, 0},
        {"the mouse alone", [](TestBackend& b) { b.click(5, 40); }, 0, 0},
        {"a quit", [](TestBackend& b) { b.quit(); }, halted, halted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({with_controls(panel(0, 0, 10000, 10000, "Main"), {})});
        f.kit->show_panel(f.load(0));
        c.queue(*f.input);
        EXPECT_EQ(f.kit->take_key(), c.result);
        EXPECT_EQ(f.input->remaining(), 0u);
        EXPECT_EQ(f.kit->take_key(), c.second);
    }
}

}  // namespace
}  // namespace endplate::ui::test
