// The kit's own prompts: a string, a yes/no question, a message.

#include "tests/ui/controls/kit/kit_fixtures.h"

namespace endplate::ui::test {
namespace {

namespace keys = platform::keys;
using nlohmann::json;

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
        bool closed;  // the window closes after the keys
        int expected;
    };
    const Case cases[] = {
        {"Enter on Yes", {keys::enter}, false, 1},
        {"Tab to No", {keys::tab, keys::enter}, false, 0},
        {"window closed", {}, true, code(KitResult::PopupFailed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KitFixture f({panel(0, 0, 10000, 10000)});
        f.kit->show_panel(f.load(0));
        for (auto k : c.keys) f.input->key(k);
        if (c.closed) f.input->quit();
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
