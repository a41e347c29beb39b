// Modal popups: the popup stack, the value check popup, and the kit's own
// prompts.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;
using nlohmann::json;
using uir::ControlMode;
using Event = std::pair<int, int>;

// Dumps taken whenever the kit asks for input while a popup is open.
struct PopupWatch {
    explicit PopupWatch(KitFixture& f) {
        f.input->before_poll = [this, &f] {
            json d = f.dump();
            if (!d["popups"].empty()) seen.push_back(d);
        };
    }
    // The topmost panel of a dump.
    static json top(const json& d) { return d["panels"].back(); }
    std::vector<json> seen;
};

TEST(KitPopupStack, RefusesWhatCannotBeShownAndRestoresTheActivePanel) {
    KitFixture f({panel(0, 0, 10000, 10000, "Main"), panel(-1, -1, 2000, 2000, "Popup")});
    const int main = f.load(0);
    f.kit->show_panel(main);
    int id = 0;
    EXPECT_LT(f.kit->close_popup(0), 0);
    EXPECT_LT(f.kit->wait_popup_event(true, id), 0);
    EXPECT_LT(f.kit->show_popup(123), 0);
    EXPECT_LT(f.kit->show_popup(main), 0) << "already on the screen";

    std::vector<int> handles;
    for (int i = 0; i < 51; ++i) handles.push_back(f.load(1));
    for (int i = 0; i < 50; ++i) ASSERT_EQ(f.kit->show_popup(handles[static_cast<std::size_t>(i)]), 0) << i;
    EXPECT_LT(f.kit->show_popup(handles[50]), 0) << "the stack holds 50";
    EXPECT_LT(f.kit->show_popup(handles[49]), 0);
    EXPECT_EQ(f.dump()["active"], handles[49]);

    EXPECT_EQ(f.kit->close_popup(0), 0);
    EXPECT_EQ(f.dump()["active"], handles[48]);
    EXPECT_EQ(f.kit->close_popup(1), 0) << "a nonzero flag closes them all";
    EXPECT_EQ(f.dump()["active"], main);
    EXPECT_TRUE(f.dump()["popups"].empty());
}

TEST(KitPopupStack, WaitReportsOnlyTheTopmostPopupsControls) {
    KitFixture f({dialog()});
    const int h = f.load(0);
    ASSERT_EQ(f.kit->show_popup(h), 0);
    EXPECT_EQ(f.kit->set_input_focus(2), 0);
    EXPECT_EQ(f.kit->set_input_focus(9), no_such_control);
    f.input->key(keys::enter);
    int id = -1;
    EXPECT_EQ(f.kit->wait_popup_event(true, id), 1);
    EXPECT_EQ(id, 2);
}

// A dialog whose Accept button validates an entry control limited to 0..100
// with the default 1.0; the entry was given 500 and the student presses Accept.
struct ValueCheck : ::testing::Test {
    void open(uir::EntryAttributes* adjust = nullptr) {
        auto d = dialog();
        if (adjust) {
            auto& e = std::get<uir::EntryAttributes>(d.controls[0].attributes);
            e.limit_flags = adjust->limit_flags;
        }
        fixture = std::make_unique<KitFixture>(std::vector<uir::PanelRecord>{d});
        handle = fixture->load(0);
        fixture->kit->show_panel(handle);
        fixture->input->text("500");
        fixture->input->key(keys::tab);
        ASSERT_EQ(fixture->poll(), Event(handle, 0));
        watch = std::make_unique<PopupWatch>(*fixture);
    }
    double value() {
        double v = -1;
        fixture->kit->get_control_value(handle, 0, v);
        return v;
    }
    std::unique_ptr<KitFixture> fixture;
    std::unique_ptr<PopupWatch> watch;
    int handle = 0;
};

TEST_F(ValueCheck, ShowsTheControlAndItsLimits) {
    open();
    fixture->input->key(keys::enter);  // Accept: the check opens the popup
    fixture->input->text("50");
    fixture->input->key(keys::enter);
    ASSERT_EQ(fixture->poll(), Event(handle, 1));
    ASSERT_FALSE(watch->seen.empty());
    const json popup = PopupWatch::top(watch->seen.front());
    // 8200 x 5800 stored units, centred below the strip.
    EXPECT_EQ(popup["rect"], json::array({57, 119, 581, 383}));
    EXPECT_TRUE(popup["title"].is_null());
    const std::vector<std::string> texts{"A control value is invalid or out of range!",
                                         "Control Name  =",
                                         "Data Type     =",
                                         "Minimum value =",
                                         "Maximum value =",
                                         "Default value =",
                                         "Value",
                                         "Double",
                                         "0.0",
                                         "100.0",
                                         "1.0",
                                         "Reenter the control value to continue:"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(popup["controls"][i]["value"], texts[i]) << "control " << i;
    EXPECT_EQ(popup["controls"][12]["kind"], "EntryControl");
    EXPECT_EQ(popup["controls"][13]["label"], "OK");
    EXPECT_EQ(popup["controls"][14]["label"], "Use Default");
    EXPECT_EQ(popup["controls"][14]["enabled"], true);
    EXPECT_EQ(popup["focus"], 12);
    EXPECT_DOUBLE_EQ(value(), 50.0);
}

TEST_F(ValueCheck, InsistsUntilTheValueIsValid) {
    open();
    fixture->input->key(keys::enter);
    fixture->input->text("700");
    fixture->input->key(keys::enter);  // still out of range
    fixture->input->text("abc");
    fixture->input->key(keys::enter);  // does not convert
    fixture->input->text("42");
    fixture->input->key(keys::enter);
    EXPECT_EQ(fixture->poll(), Event(handle, 1));
    EXPECT_DOUBLE_EQ(value(), 42.0);
    EXPECT_TRUE(fixture->dump()["popups"].empty());
    ASSERT_FALSE(watch->seen.empty());
    EXPECT_EQ(PopupWatch::top(watch->seen.back())["controls"][0]["value"], "Control value is still invalid!");
}

TEST_F(ValueCheck, UseDefaultResetsTheControl) {
    open();
    fixture->input->key(keys::enter);
    fixture->input->key(keys::tab);  // to OK
    fixture->input->key(keys::tab);  // to Use Default
    fixture->input->key(keys::enter);
    EXPECT_EQ(fixture->poll(), Event(handle, 1));
    EXPECT_DOUBLE_EQ(value(), 1.0);
}

TEST_F(ValueCheck, WithoutADefaultUseDefaultIsInactive) {
    uir::EntryAttributes flags;
    flags.limit_flags = uir::limit_no_default;
    open(&flags);
    fixture->input->key(keys::enter);
    fixture->input->key(keys::tab);  // to OK
    fixture->input->key(keys::tab);  // past the inactive button, back to the entry
    fixture->input->text("7");
    fixture->input->key(keys::enter);
    EXPECT_EQ(fixture->poll(), Event(handle, 1));
    EXPECT_DOUBLE_EQ(value(), 7.0);
    const json popup = PopupWatch::top(watch->seen.front());
    EXPECT_EQ(popup["controls"][10]["value"], "Not Specified");
    EXPECT_EQ(popup["controls"][14]["enabled"], false);
}

TEST(KitAskString, TrimsTheAnswerAndCutsTheMessage) {
    struct Case {
        const char* name;
        std::string typed;
        int max_length;
        std::string expected;
    };
    const Case cases[] = {
        {"trailing blanks dropped", "  Ann Lee   ", 38, "  Ann Lee"},
        {"at most N characters", "abcdefgh", 5, "abcde"},
        {"nothing typed", "", 38, ""},
    };
    const std::string long_message(60, 'm');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({panel(0, 0, 10000, 10000)});
        f.kit->show_panel(f.load(0));
        PopupWatch watch(f);
        f.input->text(c.typed);
        f.input->key(keys::enter);
        std::string answer = "old";
        EXPECT_EQ(f.kit->ask_string(long_message, answer, c.max_length), 0);
        EXPECT_EQ(answer, c.expected);
        ASSERT_FALSE(watch.seen.empty());
        const json popup = PopupWatch::top(watch.seen.front());
        EXPECT_GE(popup["handle"].get<int>(), 10000);
        EXPECT_EQ(popup["controls"][0]["value"], std::string(50, 'm'));
        EXPECT_TRUE(f.dump()["popups"].empty());
        EXPECT_EQ(f.dump()["active"], 1);
    }
}

TEST(KitAskString, TheMenuBarCannotChangeMeanwhile) {
    uir::MenuBarRecord bar;
    KitFixture f({panel(0, 0, 10000, 10000)}, {bar});
    ASSERT_EQ(f.kit->load_menu_bar(f.path, 0), 9999);
    std::vector<int> results;
    f.input->before_poll = [&] {
        if (!results.empty()) return;
        results.push_back(f.kit->load_menu_bar(f.path, 0));
        results.push_back(f.kit->remove_menu_bar());
    };
    f.input->key(keys::enter);
    std::string answer;
    EXPECT_EQ(f.kit->ask_string("Name", answer, 10), 0);
    EXPECT_EQ(results, (std::vector<int>{-3, -3}));
    EXPECT_EQ(f.kit->remove_menu_bar(), 0);
}

TEST(KitAskYesNo, AnswersByButton) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        int expected;
    };
    const Case cases[] = {
        {"Enter on Yes", {keys::enter}, 1},
        {"Tab to No", {keys::tab, keys::enter}, 0},
        {"window closed", {}, popup_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({panel(0, 0, 10000, 10000)});
        f.kit->show_panel(f.load(0));
        for (auto k : c.keys) f.input->key(k);
        EXPECT_EQ(f.kit->ask_yes_no("Exit Program! Are you sure? "), c.expected);
    }
}

TEST(KitShowMessage, EndsWithOk) {
    KitFixture f({panel(0, 0, 10000, 10000)});
    f.kit->show_panel(f.load(0));
    PopupWatch watch(f);
    f.input->key(keys::enter);
    EXPECT_EQ(f.kit->show_message("ERROR: no printer"), 0);
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_EQ(PopupWatch::top(watch.seen.front())["controls"][0]["value"], "ERROR: no printer");
}

}  // namespace
}  // namespace endplate::ui::test
