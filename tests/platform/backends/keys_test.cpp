#include <gtest/gtest.h>

#include <string>

#include "platform/backends/keys.h"
#include "platform/backends/sdl_keys.h"

namespace endplate::platform {
namespace {

struct SdlKeyCase {
    const char* name;
    SDL_Keycode key;
    std::uint16_t modifiers;
    KeyDown::Action action;
    std::uint16_t code;
};

constexpr auto Key = KeyDown::Action::Key;
constexpr auto Text = KeyDown::Action::AwaitText;
constexpr auto Ignore = KeyDown::Action::Ignore;
constexpr auto Quit = KeyDown::Action::Quit;

TEST(SdlKeyTranslation, GivesTheKitsKeyCodes) {
    const SdlKeyCase cases[] = {
        // Characters come from SDL_TEXTINPUT, shifted or not.
        {"a", SDLK_a, KMOD_NONE, Text, 0},
        {"Shift+a", SDLK_a, KMOD_LSHIFT, Text, 0},
        {"7", SDLK_7, KMOD_NONE, Text, 0},
        {"keypad 7 with Num Lock", SDLK_KP_7, KMOD_NUM, Text, 0},
        {"e acute of another layout", 0xE9, KMOD_NONE, Text, 0},
        // Alt with letters and digits: scan codes, as menu mnemonics store them.
        {"Alt+A", SDLK_a, KMOD_LALT, Key, 0x091E},
        {"Alt+F", SDLK_f, KMOD_RALT, Key, 0x0921},
        {"Alt+Q", SDLK_q, KMOD_LALT, Key, 0x0910},
        {"Alt+Z", SDLK_z, KMOD_LALT, Key, 0x092C},
        {"Alt+1", SDLK_1, KMOD_LALT, Key, 0x0978},
        {"Alt+9", SDLK_9, KMOD_LALT, Key, 0x0980},
        {"Alt+0", SDLK_0, KMOD_LALT, Key, 0x0981},
        {"Alt+Shift+F", SDLK_f, KMOD_LALT | KMOD_LSHIFT, Key, 0x0D21},
        {"Alt+Space", SDLK_SPACE, KMOD_LALT, Key, 0x0120},
        // Ctrl with letters: the control characters with the Ctrl bit.
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, Key, 0x0201},
        {"Ctrl+D", SDLK_d, KMOD_RCTRL, Key, 0x0204},
        {"Ctrl+Z", SDLK_z, KMOD_LCTRL, Key, 0x021A},
        {"Ctrl+Shift+D", SDLK_d, KMOD_LCTRL | KMOD_LSHIFT, Key, 0x0204},
        {"Ctrl+Alt+A", SDLK_a, KMOD_LCTRL | KMOD_LALT, Key, 0x0B1E},
        // Ctrl+Q asks to leave, as the close button does, naming its key;
        // with Alt it is a key.
        {"Ctrl+Q", SDLK_q, KMOD_LCTRL, Quit, 0x0211},
        {"Ctrl+Shift+Q", SDLK_q, KMOD_RCTRL | KMOD_LSHIFT, Quit, 0x0211},
        {"Ctrl+Alt+Q", SDLK_q, KMOD_LCTRL | KMOD_LALT, Key, 0x0B10},
        {"Ctrl+1", SDLK_1, KMOD_LCTRL, Key, 0x0A02},
        {"Alt+minus", SDLK_MINUS, KMOD_LALT, Key, 0x090C},
        // Keys with characters of their own, and their Shift bits.
        {"Enter", SDLK_RETURN, KMOD_NONE, Key, 0x000D},
        {"Shift+Enter", SDLK_RETURN, KMOD_LSHIFT, Key, 0x000D},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Key, 0x000D},
        {"Esc", SDLK_ESCAPE, KMOD_NONE, Key, 0x001B},
        {"Shift+Esc", SDLK_ESCAPE, KMOD_RSHIFT, Key, 0x041B},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Key, 0x0008},
        {"Shift+Backspace", SDLK_BACKSPACE, KMOD_LSHIFT, Key, 0x0408},
        {"Space", SDLK_SPACE, KMOD_NONE, Key, 0x0020},
        {"Shift+Space", SDLK_SPACE, KMOD_LSHIFT, Key, 0x0420},
        {"Tab", SDLK_TAB, KMOD_NONE, Key, 0x0009},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, Key, 0x0C0F},
        {"Alt+Tab", SDLK_TAB, KMOD_LALT, Key, 0x09A5},
        {"Ctrl+Tab stands in for Alt+Tab", SDLK_TAB, KMOD_LCTRL, Key, 0x09A5},
        {"F12 stands in for Alt+Tab", SDLK_F12, KMOD_NONE, Key, 0x09A5},
        {"Caps Lock and Num Lock change nothing", SDLK_TAB, KMOD_CAPS | KMOD_NUM, Key, 0x0009},
        // Function keys alone and with one modifier.
        {"F1", SDLK_F1, KMOD_NONE, Key, 0x083B},
        {"F10", SDLK_F10, KMOD_NONE, Key, 0x0844},
        {"Shift+F1", SDLK_F1, KMOD_LSHIFT, Key, 0x0C54},
        {"Shift+F10", SDLK_F10, KMOD_RSHIFT, Key, 0x0C5D},
        {"Alt+F1", SDLK_F1, KMOD_LALT, Key, 0x0968},
        {"Alt+F10", SDLK_F10, KMOD_LALT, Key, 0x0971},
        {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, Key, 0x0A5E},
        {"Ctrl+F10", SDLK_F10, KMOD_LCTRL, Key, 0x0A67},
        {"Ctrl+Shift+F1 keeps the base code", SDLK_F1, KMOD_LCTRL | KMOD_LSHIFT, Key, 0x0E3B},
        // The cursor block.
        {"Home", SDLK_HOME, KMOD_NONE, Key, 0x0847},
        {"Up", SDLK_UP, KMOD_NONE, Key, 0x0848},
        {"PgUp", SDLK_PAGEUP, KMOD_NONE, Key, 0x0849},
        {"Left", SDLK_LEFT, KMOD_NONE, Key, 0x084B},
        {"Right", SDLK_RIGHT, KMOD_NONE, Key, 0x084D},
        {"End", SDLK_END, KMOD_NONE, Key, 0x084F},
        {"Down", SDLK_DOWN, KMOD_NONE, Key, 0x0850},
        {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Key, 0x0851},
        {"Ins", SDLK_INSERT, KMOD_NONE, Key, 0x0852},
        {"Del", SDLK_DELETE, KMOD_NONE, Key, 0x0853},
        {"Shift+Up", SDLK_UP, KMOD_LSHIFT, Key, 0x0C48},
        {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, Key, 0x0A4B},
        {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, Key, 0x0848},
        {"keypad period without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, Key, 0x0853},
        // Keys the kit has no code for.
        {"Left Alt alone", SDLK_LALT, KMOD_LALT, Ignore, 0},
        {"Left Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, Ignore, 0},
        {"keypad 5 without Num Lock", SDLK_KP_5, KMOD_NONE, Ignore, 0},
        {"Print Screen", SDLK_PRINTSCREEN, KMOD_NONE, Ignore, 0},
    };
    for (const SdlKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyDown k = translate_key_down(c.key, c.modifiers);
        EXPECT_EQ(k.action, c.action);
        if (c.action == Key) {
            EXPECT_EQ(k.key, c.code) << std::hex << "got 0x" << k.key;
        }
    }
}

TEST(TextToCodePage437, MapsTypedCharactersAndLeavesOutTheRest) {
    // The smallest of each length, those either side of the surrogates and
    // the largest code point are valid; a fault is found where it starts.
    EXPECT_EQ(check_utf8("\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF").fault, Utf8Fault::None);
    EXPECT_EQ(check_utf8("ab\xC0\xAF").offset, 2u);
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp437;
        bool complete;
    };
    const Case cases[] = {
        {"ASCII", "aZ7 !~", "aZ7 !~", true},
        {"micro sign and Greek mu", "\xC2\xB5\xCE\xBC", "\xE6\xE6", true},
        {"accented letters", "\xC3\xA9\xC3\x87\xC3\xBF", "\x82\x80\x98", true},
        {"degree, plus-minus, box drawing", "\xC2\xB0\xC2\xB1\xE2\x94\x80", "\xF8\xF1\xC4", true},
        {"non-breaking space is the last entry", "\xC2\xA0", "\xFF", true},
        {"a character the code page lacks", "a\xE2\x82\xAC" "b", "ab", false},
        {"a lone continuation byte", "a\x80" "b", "ab", false},
        {"a sequence cut short by the end", "a\xC3", "a", false},
        {"a sequence cut short by a new character", "\xE2\x94" "b", "b", false},
        {"an overlong slash", "a\xC0\xAF" "b", "ab", false},
        {"an overlong NUL", "\xC0\x80", "", false},
        {"an overlong two-byte character in three bytes", "\xE0\x81\x81", "", false},
        {"a surrogate", "\xED\xB0\x80" "b", "b", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80" "b", "b", false},
        {"a lead byte no character has", "\xF8\x88\x80\x80\x80", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(keys::utf8_to_cp437(c.utf8, &out), c.complete);
        EXPECT_EQ(out, c.cp437);
    }
}

// Names in messages (folders, files) are shown whole: what the code page
// lacks is shown as near as it can be.
TEST(TextToCodePage437, ShowsWhatItLacksRecognisably) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp437;
    };
    const Case cases[] = {
        {"the code page's own letters", "Zo\u00eb \u00c5ngstr\u00f6m", "Zo\x89 \x8Fngstr\x94m"},
        {"letters without theirs lose the accent", "\u0141\u00f3d\u017a \u0106\u0159\u0151\u00d8\u017f", "L\xA2" "dz CroOs"},
        {"the first and last of the letters", "\u00c0\u017e", "Az"},
        {"letters with none", "\u00de\u0138", "?k"},
        {"dashes and curly quotes", "\u2013\u2019\u201c", "-'\""},
        {"other characters", "a\u20ac\u4e2d" "b", "a??b"},
        {"bytes that are not UTF-8, each", "a\x80\xC3" "b", "a??b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp437_shown(c.utf8), c.cp437);
    }
}

}  // namespace
}  // namespace endplate::platform
