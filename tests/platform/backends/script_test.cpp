#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/backends/keys.h"
#include "platform/backends/script.h"

namespace endplate::platform {
namespace {

using Kind = ScriptCommand::Kind;

std::vector<ScriptCommand> parse_ok(const std::string& text) {
    auto result = parse_script(text);
    if (auto* e = std::get_if<ScriptError>(&result)) {
        ADD_FAILURE() << e->describe();
        return {};
    }
    return std::get<std::vector<ScriptCommand>>(result);
}

ScriptCommand command(Kind kind, int line) {
    ScriptCommand c;
    c.kind = kind;
    c.line = line;
    return c;
}

TEST(ScriptReader, ReadsEveryCommandWithItsLineNumber) {
    const std::vector<ScriptCommand> commands = parse_ok(
        "# a comment\n"
        "key Alt+S\n"
        "\n"
        "   # an indented comment\n"
        "text  Na 145\r\n"
        "move 10 20\n"
        "  press 1 2  \n"
        "release 3 4\n"
        "click 0 349\n"
        "passes 799\n"
        "screenshot shots/main panel.png\n"
        "dump state.json\r\n"
        "KEY enter\n"
        "quit");
    ScriptCommand key = command(Kind::Key, 2);
    key.key = 0x091F;
    ScriptCommand text = command(Kind::Text, 5);
    text.text = " Na 145";
    ScriptCommand move = command(Kind::Move, 6);
    move.x = 10;
    move.y = 20;
    ScriptCommand press = command(Kind::Press, 7);
    press.x = 1;
    press.y = 2;
    ScriptCommand release = command(Kind::Release, 8);
    release.x = 3;
    release.y = 4;
    ScriptCommand click = command(Kind::Click, 9);
    click.y = 349;
    ScriptCommand passes = command(Kind::Passes, 10);
    passes.count = 799;
    ScriptCommand screenshot = command(Kind::Screenshot, 11);
    screenshot.text = "shots/main panel.png";
    ScriptCommand dump = command(Kind::Dump, 12);
    dump.text = "state.json";
    ScriptCommand enter = command(Kind::Key, 13);
    enter.key = 0x000D;
    const std::vector<ScriptCommand> expected = {key,   text,       move, press, release, click, passes,
                                                 screenshot, dump, enter, command(Kind::Quit, 14)};
    EXPECT_EQ(commands, expected);
}

TEST(ScriptReader, TextKeepsItsBlanksAndBecomesCodePage437) {
    const std::vector<ScriptCommand> commands = parse_ok("text 5 \xC2\xB5M  \n");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text, "5 \xE6M  ");
}

TEST(ScriptReader, ReportsTheFirstBadLineWithItsNumber) {
    struct Case {
        const char* name;
        std::string script;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"unknown command", "key Enter\n\n# note\nkye Enter\nbogus\n", 4, "unknown command \"kye\""},
        {"unknown key", "key Enter\nkey Alt+Foo\n", 2, "unknown key \"Alt+Foo\""},
        {"unknown modifier", "key Meta+A\n", 1, "unknown key \"Meta+A\""},
        {"key without a name", "key\n", 1, "'key' needs a key name"},
        {"two key names", "key Up Down\n", 1, "unexpected text after the key name \"Up\""},
        {"empty text", "text\n", 1, "'text' needs the characters to type"},
        {"text the code page lacks", "text 5 \xE2\x82\xAC\n", 1, "'text' has a character that code page 437 lacks"},
        // Strict UTF-8: C0 AF would otherwise type "/".
        {"overlong form", "key Enter\ntext a\xC0\xAF\n", 2, "'text' has an overlong UTF-8 form at byte 2 of its text"},
        {"overlong three-byte form", "text \xE0\x80\xAF\n", 1, "'text' has an overlong UTF-8 form at byte 1 of its text"},
        {"surrogate", "text \xED\xA0\x80\n", 1, "'text' has a UTF-16 surrogate written as UTF-8 at byte 1 of its text"},
        {"beyond U+10FFFF", "text ab\xF4\x90\x80\x80\n", 1,
         "'text' has a code point beyond U+10FFFF at byte 3 of its text"},
        {"sequence cut short by the line's end", "text \xC3\n", 1, "'text' has a UTF-8 sequence cut short at byte 1 of its text"},
        {"stray continuation byte", "text \x80\n", 1, "'text' has a byte that starts no UTF-8 character at byte 1 of its text"},
        {"one coordinate", "click 5\n", 1, "'click' needs two coordinates X Y"},
        {"negative coordinate", "move -1 5\n", 1, "bad coordinate \"-1\" (a whole number from 0 to 32767)"},
        {"coordinate with junk", "press 5 6px\n", 1, "bad coordinate \"6px\" (a whole number from 0 to 32767)"},
        {"coordinate too large", "release 40000 1\n", 1,
         "bad coordinate \"40000\" (a whole number from 0 to 32767)"},
        {"three coordinates", "move 1 2 3\n", 1, "unexpected text after \"move 1 2\""},
        {"passes without a count", "passes\n", 1, "'passes' needs a count"},
        {"fractional passes", "passes 2.5\n", 1, "bad count \"2.5\" (a whole number from 0 to 1000000000)"},
        {"screenshot without a file", "screenshot   \n", 1, "'screenshot' needs a file name"},
        {"dump without a file", "dump\n", 1, "'dump' needs a file name"},
        {"quit with an argument", "quit now\n", 1, "unexpected text after 'quit'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parse_script(c.script);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
        const ScriptError& e = std::get<ScriptError>(result);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.what, c.message);
    }
}

TEST(ScriptReader, DescribesAnErrorOnOneLine) {
    EXPECT_EQ((ScriptError{"s.txt", 7, 0, {}, "unknown command \"kye\""}.describe()), "s.txt:7: unknown command \"kye\"");
}

TEST(ScriptKeyNames, NameTheKeysTheWindowGives) {
    struct Case {
        const char* name;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"Enter", 0x000D},     {"esc", 0x001B},       {"Tab", 0x0009},         {"Shift+Tab", 0x0C0F},
        {"Alt+Tab", 0x09A5},   {"Ctrl+Tab", 0x09A5},  {"Backspace", 0x0008},   {"Shift+Backspace", 0x0408},
        {"Space", 0x0020},     {"Alt+Space", 0x0120}, {"Shift+Space", 0x0420}, {"F1", 0x083B},
        {"F10", 0x0844},       {"F12", 0x09A5},       {"Shift+F1", 0x0C54},    {"Alt+F2", 0x0969},
        {"Ctrl+F10", 0x0A67},  {"Up", 0x0848},        {"Down", 0x0850},        {"Left", 0x084B},
        {"Right", 0x084D},     {"PgUp", 0x0849},      {"PgDn", 0x0851},        {"Home", 0x0847},
        {"End", 0x084F},       {"Ins", 0x0852},       {"Del", 0x0853},         {"a", 0x0061},
        {"A", 0x0041},         {"Shift+a", 0x0041},   {"7", 0x0037},           {"+", 0x002B},
        {"Alt+S", 0x091F},     {"alt+s", 0x091F},     {"Alt+7", 0x097E},       {"Alt+0", 0x0981},
        {"Ctrl+D", 0x0204},    {"Ctrl+z", 0x021A},    {"Alt+Shift+F", 0x0D21}, {"Shift+Alt+F", 0x0D21},
        {"Ctrl+Alt+Del", 0x0B53}, {"Ctrl++", 0x022B}, {"0x091E", 0x091E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = keys::key_from_name(c.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, c.code) << std::hex << "got 0x" << *key;
    }
    for (const char* bad : {"", "Enterr", "F0", "F13", "Alt+", "Hyper+A", "0x10000", "Alt+0x0100", "\x7F"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(keys::key_from_name(bad).has_value());
    }
}

}  // namespace
}  // namespace endplate::platform
