// Inserting and deleting list box items, and reading the selection, through
// the kit: the record's slots, the selection and the rows shown.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

// A list of three rows over `items`, with room for `capacity` items.
uir::ControlRecord list_box(std::vector<std::string> items, int capacity) {
    uir::ControlRecord c;
    c.control_type = static_cast<std::uint16_t>(uir::ControlType::ListBox);
    c.control_flags = mode_flags(uir::ControlMode::EventInput);
    c.label = "Rows";
    uir::ListBoxAttributes a;
    a.row_count = 3;
    a.visible_width = 12;
    a.item_count = static_cast<std::int16_t>(items.size());
    a.capacity = static_cast<std::int16_t>(capacity);
    a.background_colour = 15;
    a.text_colour = 0;
    for (auto& item : items) a.item_texts.emplace_back(std::move(item));
    a.item_texts.resize(static_cast<std::size_t>(capacity));
    c.attributes = a;
    return with_position(c, 1000, 1500);
}

struct ListFixture {
    explicit ListFixture(std::vector<std::string> items, int capacity, int selected = 0)
        : f({with_controls(panel(-1, -1, 6000, 6000), {list_box(std::move(items), capacity),
                                                        button("OK", uir::ControlMode::EventInput, 1000, 5000)})}) {
        handle = f.load(0);
        f.kit->show_panel(handle);
        if (selected > 0) {
            EXPECT_EQ(f.kit->set_control_value(handle, 0, static_cast<long long>(selected)), 0);
        }
    }
    nlohmann::json list() const { return f.shown(handle)["controls"][0]; }
    std::vector<std::string> items() const { return list()["items"].get<std::vector<std::string>>(); }
    int selected() {
        int index = -9;
        EXPECT_EQ(f.kit->get_list_selected_index(handle, 0, index), 0);
        return index;
    }

    KitFixture f;
    int handle = -1;
};

TEST(KitListItems, InsertAndDeleteKeepTheSelectionOnItsItem) {
    struct Case {
        const char* name;
        int selected;  // before
        bool insert;
        int index;
        std::vector<std::string> items;  // after
        int selected_after;
    };
    const Case cases[] = {
        {"insert before the selection", 1, true, 0, {"new", "a", "b", "c"}, 2},
        {"insert at the selection", 1, true, 1, {"a", "new", "b", "c"}, 2},
        {"insert after the selection", 1, true, 2, {"a", "b", "new", "c"}, 1},
        {"append with -1", 2, true, -1, {"a", "b", "c", "new"}, 2},
        {"append at the count", 0, true, 3, {"a", "b", "c", "new"}, 0},
        {"delete before the selection", 2, false, 0, {"b", "c"}, 1},
        {"delete the selection", 1, false, 1, {"a", "c"}, 1},
        {"delete the selected last item", 2, false, 2, {"a", "b"}, 1},
        {"delete after the selection", 0, false, 2, {"a", "b"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture l({"a", "b", "c"}, 5, c.selected);
        const int rc = c.insert ? l.f.kit->insert_list_item(l.handle, 0, c.index, "new")
                                : l.f.kit->delete_list_item(l.handle, 0, c.index);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(l.items(), c.items);
        EXPECT_EQ(l.selected(), c.selected_after);
        EXPECT_EQ(l.list()["value"], c.items[static_cast<std::size_t>(c.selected_after)]);
    }
}

TEST(KitListItems, GrowsPastItsCapacityAndEmptiesCleanly) {
    ListFixture l({}, 1);
    int count = -1;
    ASSERT_EQ(l.f.kit->get_list_item_count(l.handle, 0, count), 0);
    EXPECT_EQ(count, 0);
    int index = 0;
    EXPECT_EQ(l.f.kit->get_list_selected_index(l.handle, 0, index), code(KitResult::ValueOutOfRange));
    EXPECT_EQ(l.list()["selected"], -1);
    for (const char* item : {"1", "2", "3", "4", "5"}) ASSERT_EQ(l.f.kit->insert_list_item(l.handle, 0, -1, item), 0);
    EXPECT_EQ(l.items(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Selecting the last item scrolls it into the three rows; deleting items
    // from the end never leaves the rows shown past the list.
    ASSERT_EQ(l.f.kit->set_control_value(l.handle, 0, 4LL), 0);
    for (int k = 4; k >= 0; --k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(l.f.kit->delete_list_item(l.handle, 0, k), 0);
        ASSERT_EQ(l.f.kit->get_list_item_count(l.handle, 0, count), 0);
        EXPECT_EQ(count, k);
        if (k > 0) {
            EXPECT_EQ(l.selected(), k - 1);
        }
    }
    // The list reads keys again after being emptied and refilled.
    ASSERT_EQ(l.f.kit->insert_list_item(l.handle, 0, 0, "again"), 0);
    EXPECT_EQ(l.selected(), 0);
    EXPECT_EQ(l.list()["value"], "again");
}

TEST(KitListItems, RefusesWhatIsNoListItem) {
    ListFixture l({"a"}, 2);
    int index = 0;
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    const Case cases[] = {
        {"insert past the end", l.f.kit->insert_list_item(l.handle, 0, 2, "x"), code(KitResult::ValueOutOfRange)},
        {"insert before the start", l.f.kit->insert_list_item(l.handle, 0, -2, "x"), code(KitResult::ValueOutOfRange)},
        {"delete past the end", l.f.kit->delete_list_item(l.handle, 0, 1), code(KitResult::ValueOutOfRange)},
        {"a button", l.f.kit->insert_list_item(l.handle, 1, 0, "x"), code(KitResult::WrongControlType)},
        {"no such control", l.f.kit->delete_list_item(l.handle, 7, 0), code(KitResult::NoSuchControl)},
        {"no such panel", l.f.kit->get_list_selected_index(l.handle + 50, 0, index), code(KitResult::BadPanelHandle)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(l.items(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace endplate::ui::test
