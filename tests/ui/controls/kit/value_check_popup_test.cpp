// The value check popup that insists on a valid entry before a validated
// event is reported.

#include <functional>

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;
using nlohmann::json;
using uir::ControlMode;
using Event = std::pair<int, int>;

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

// Use Default closes the popup and puts the control's default back in place
// of the invalid 500, however the button is operated.
TEST_F(ValueCheck, UseDefaultRestoresTheDefault) {
    struct Case {
        const char* name;
        std::function<void(ValueCheck&)> operate;
    };
    const Case cases[] = {
        {"Tab to the button and Enter",
         [](ValueCheck& t) {
             t.fixture->input->key(keys::tab);  // to OK
             t.fixture->input->key(keys::tab);  // to Use Default
             t.fixture->input->key(keys::enter);
         }},
        {"Alt with its first letter, then Enter",
         [](ValueCheck& t) {
             t.fixture->input->key(keys::alt_form('u'));
             t.fixture->input->key(keys::enter);
         }},
        {"a click on the button",
         [](ValueCheck& t) {
             // Where the button lies is known once the popup is on the screen.
             t.fixture->input->push([&t] {
                 const json button = PopupWatch::top(t.fixture->dump())["controls"][14];
                 const auto& r = button["rect"];
                 t.fixture->input->click((r[0].get<int>() + r[2].get<int>()) / 2,
                                         (r[1].get<int>() + r[3].get<int>()) / 2);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        fixture->input->key(keys::enter);  // Accept: the check opens the popup
        c.operate(*this);
        EXPECT_EQ(fixture->poll(), Event(handle, 1)) << "the validated event follows the popup";
        EXPECT_EQ(fixture->poll(), Event(-1, -1)) << "and nothing else happens";
        EXPECT_EQ(fixture->input->remaining(), 0u);
        EXPECT_FALSE(fixture->kit->quit_requested());
        EXPECT_TRUE(fixture->dump()["popups"].empty());
        EXPECT_EQ(fixture->shown(handle)["controls"][0]["value"], "1.0");
        EXPECT_DOUBLE_EQ(value(), 1.0);
    }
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

// A text entry that must not be empty, with a default of 50 characters: the
// popup's default field shows its first 40, Use Default puts back all 50.
TEST(ValueCheckFields, ALongTextDefaultIsCutToTheField) {
    const std::string long_default = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
    auto d = dialog(ControlMode::SilentInput);
    auto& e = std::get<uir::EntryAttributes>(d.controls[0].attributes);
    e.data_type = uir::DataType::String;
    e.max_length = 60;
    e.visible_width = 20;
    e.default_value = uir::ValueSlot::from_text(long_default);
    KitFixture f(std::vector<uir::PanelRecord>{d});
    const int h = f.load(0);
    f.kit->show_panel(h);
    ASSERT_EQ(f.kit->set_control_value(h, 0, std::string()), 0);
    PopupWatch watch(f);
    f.input->key(keys::tab);
    f.input->key(keys::enter);  // Accept: the empty text opens the check
    f.input->key(keys::alt_form('u'));
    f.input->key(keys::enter);  // Use Default
    EXPECT_EQ(f.poll(), Event(h, 1));
    ASSERT_FALSE(watch.seen.empty());
    const json popup = PopupWatch::top(watch.seen.front());
    EXPECT_EQ(popup["controls"][7]["value"], "String");
    EXPECT_EQ(popup["controls"][8]["value"], "Not Applicable");
    EXPECT_EQ(popup["controls"][10]["value"], long_default.substr(0, 40));
    ControlValue v;
    ASSERT_EQ(f.kit->get_control_value(h, 0, v), 0);
    EXPECT_EQ(std::get<std::string>(v), long_default);
}

// Only what the student can see and reach is checked: a hidden entry with
// an invalid value lets the validated event through untouched, as a
// disabled or display-only one does; a shown one brings the check.
TEST(ValueCheckFields, OnlyShownEnabledOperableEntriesAreChecked) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        bool checked;
    };
    const std::uint16_t input = mode_flags(ControlMode::SilentInput);
    const Case cases[] = {
        {"shown", input, true},
        {"hidden", static_cast<std::uint16_t>(input | uir::control_hidden), false},
        {"disabled", mode_flags(ControlMode::SilentInput, false), false},
        {"display only", mode_flags(ControlMode::DisplayOnly), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog's own entry is valid; a second one, limited to 10..100,
        // is left empty by its default 1.0, which is outside its limits.
        auto d = dialog(ControlMode::SilentInput);
        d.controls.push_back(entry(ControlMode::SilentInput, 10.0, 100.0, 1000, 1800, "Other"));
        d.controls.back().control_flags = c.flags;
        d = with_controls(d, d.controls);
        KitFixture f(std::vector<uir::PanelRecord>{d});
        const int h = f.load(0);
        f.kit->show_panel(h);
        ASSERT_EQ(f.shown(h)["controls"][3]["value"], "");
        PopupWatch watch(f);
        f.input->key(keys::tab);
        f.input->key(keys::enter);  // Accept
        if (c.checked) {
            f.input->text("50");
            f.input->key(keys::enter);  // OK
        }
        EXPECT_EQ(f.poll(), Event(h, 1));
        EXPECT_EQ(!watch.seen.empty(), c.checked);
        EXPECT_EQ(f.shown(h)["controls"][3]["value"], c.checked ? "50" : "");
    }
}

}  // namespace
}  // namespace endplate::ui::test
