#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

// SDL keyboard events to KeyCodes, with no window needed. A key that types a
// character is taken from SDL_TEXTINPUT, which carries the character of the
// keyboard layout; every other key, and a character key held with Alt or
// Ctrl, is taken from SDL_KEYDOWN. SDL sends the text of a key after its
// SDL_KEYDOWN, so text that follows a key taken from SDL_KEYDOWN is dropped.
// Ctrl+Q is not a key for the program: like the window's close button it
// asks to leave.
namespace endplate::platform {

struct KeyDown {
    enum class Action {
        Key,        // `key` is the KeyCode; drop the text this key sends
        AwaitText,  // the key types a character: its SDL_TEXTINPUT follows
        Ignore,     // a modifier alone or a key the kit has no code for
        Quit,       // Ctrl+Q (`key`): as if the window were closed; drop its text
    };
    Action action = Action::Ignore;
    std::uint16_t key = 0;
};

KeyDown translate_key_down(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace endplate::platform
