// Modal popups: the popup stack.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;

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
    EXPECT_EQ(f.kit->set_input_focus(9), code(KitResult::NoSuchControl));
    f.input->key(keys::enter);
    int id = -1;
    EXPECT_EQ(f.kit->wait_popup_event(true, id), 1);
    EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace endplate::ui::test
