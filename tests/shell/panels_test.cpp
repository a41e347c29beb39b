// The dialogs a student opens from the menus, each reached three ways (its
// key, the menu with the keyboard, the menu with the mouse) and closed two
// ways (Esc, its Close button clicked), read back from the state dumps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace endplate::shell::testing {
namespace {

using nlohmann::json;

const std::string exercise = std::string(EXERCISES_DIR) + "/first-lesson.endplate";

// The centre of a dumped rectangle as "X Y".
std::string centre(const json& rect) {
    return std::to_string((rect[0].get<int>() + rect[2].get<int>()) / 2) + " " +
           std::to_string((rect[1].get<int>() + rect[3].get<int>()) / 2);
}

// A menu opens with nothing highlighted: the first Down highlights its first
// item.
std::string downs(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "key Down\n";
    return out;
}

struct Way {
    const char* name;
    std::string script;  // opens the panel from where the case starts
};

struct Case {
    const char* name;
    std::string arguments;  // the program's command line
    std::string start;      // from the name prompt answered to where the panel opens from
    std::string title;      // the panel's title
    int close_button;       // its Close button
    // The three ways in; a menu is named by its place on the bar and the
    // item's in the menu, for the mouse to aim at from a dump.
    std::string key;
    std::string keyboard_menu;
    int menu = -1;
    int item = -1;
    // Instead of a menu item, a click on a control of the panel it opens from.
    std::string opener_title;
    int opener_control = -1;
    std::string reset;  // before each way, so that each starts where the first did
};

class Panels : public ProgramTest {};

TEST_F(Panels, EachOpensByItsKeyTheKeyboardAndTheMouseAndClosesByEscAndItsCloseButton) {
    const std::string quantal_open = "key F10\npasses 1\n";
    const std::vector<Case> cases = {
        {"Measure", "", "", "Measure: cursors, automatic measures and results", 10, "key F4\n",
         "key Alt+K\n" + downs(5) + "key Enter\n", 3, 4, "", -1, ""},
        {"Quantal analysis", "", "", "Quantal analysis", 9, "key F10\n",
         "key Alt+S\n" + downs(3) + "key Enter\n", 0, 2, "", -1, ""},
        {"Exercise instructions", "'" + exercise + "'", "key Esc\npasses 2\n",
         "The first lesson: the endplate potential", 1, "",
         "key Alt+H\n" + downs(3) + "key Enter\n", 6, 2, "", -1, ""},
        // The curve, of one analysis, opens from the quantal panel: its
        // button's mnemonic, the Tab order to it (from the sweeps' field
        // past Run and Add to curve), and the mouse.
        {"Calcium curve", "", quantal_open + "text 10\nkey Tab\nkey Enter\npasses 30\nkey Alt+A\nkey Enter\npasses 1\n", "Calcium curve", 3, "key Alt+C\nkey Enter\n",
         "key Tab\nkey Tab\nkey Tab\nkey Enter\n", -1, -1, "Quantal analysis", 6,
         "key Esc\npasses 1\n" + quantal_open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string begin = "text Ada\nkey Enter\npasses 2\n" + c.start;
        // The panel it opened from closed, the program leaves.
        const std::string end = (c.opener_title.empty() ? "" : "key Esc\npasses 1\n") + std::string("key Alt+X\npasses 1\nkey Enter\n");
        const RunSetup setup{"", c.arguments, ""};
        // A first run finds where the mouse is to aim: the menu's title and
        // item, or the opening panel's control, and the Close button.
        const std::string first_way = c.key.empty() ? c.keyboard_menu : c.key;
        ASSERT_EQ(run(begin + "dump before.json\n" + first_way + "passes 1\ndump open.json\nkey Esc\npasses 1\n" + end,
                      setup)
                      .status,
                  0)
            << run_.output;
        const json before = dump("before.json");
        const json first = dump("open.json");
        const json* opened = find_panel(first, c.title);
        ASSERT_NE(opened, nullptr) << "opened by " << (c.key.empty() ? "the keyboard menu" : "its key");
        const json* close = find_control(*opened, c.close_button);
        ASSERT_NE(close, nullptr);
        const std::string close_click = "click " + centre((*close)["rect"]) + "\n";
        std::string mouse;
        if (c.menu >= 0) {
            const json& menu = before["menu_bar"]["menus"][static_cast<std::size_t>(c.menu)];
            mouse = "click " + centre(menu["rect"]) + "\npasses 1\nclick " +
                    centre(menu["item_rects"][static_cast<std::size_t>(c.item)]) + "\n";
        } else {
            const json* opener = find_panel(before, c.opener_title);
            ASSERT_NE(opener, nullptr);
            const json* button = find_control(*opener, c.opener_control);
            ASSERT_NE(button, nullptr);
            mouse = "click " + centre((*button)["rect"]) + "\n";
        }

        std::vector<Way> ways = {{"the keyboard menu", c.keyboard_menu}, {"the mouse", mouse}};
        if (!c.key.empty()) ways.insert(ways.begin(), Way{"its key", c.key});
        std::string body;
        for (std::size_t w = 0; w < ways.size(); ++w) {
            const std::string n = std::to_string(w);
            body += c.reset + ways[w].script + "passes 1\ndump open" + n + ".json\nkey Esc\npasses 1\ndump esc" + n + ".json\n" +
                    c.reset + ways[w].script + "passes 1\ndump again" + n + ".json\n" + close_click + "passes 1\ndump closed" +
                    n + ".json\n";
        }
        ASSERT_EQ(run(begin + body + end, setup).status, 0) << run_.output;
        for (std::size_t w = 0; w < ways.size(); ++w) {
            SCOPED_TRACE(ways[w].name);
            const std::string n = std::to_string(w);
            for (const std::string shown : {"open", "again"}) {
                const json d = dump(shown + n + ".json");
                const json* panel = find_panel(d, c.title);
                ASSERT_NE(panel, nullptr) << shown;
                EXPECT_EQ(d["active"], (*panel)["handle"]) << "the opened panel takes the input";
                EXPECT_EQ(d["menu_bar"]["open"], -1) << "no menu is left open";
            }
            for (const std::string gone : {"esc", "closed"}) {
                const json d = dump(gone + n + ".json");
                EXPECT_EQ(find_panel(d, c.title), nullptr) << gone;
                if (!c.opener_title.empty()) {
                    EXPECT_NE(find_panel(d, c.opener_title), nullptr) << "back to its opener";
                }
            }
        }
    }
}

}  // namespace
}  // namespace endplate::shell::testing
