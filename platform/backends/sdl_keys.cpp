#include "platform/backends/sdl_keys.h"

#include <optional>

#include "platform/backends/keys.h"

namespace endplate::platform {

namespace {

// Keys without a character, and Enter, Esc, Backspace, Tab and Space, which
// need their modifier bits and so never wait for their text.
std::optional<std::uint16_t> named_key(SDL_Keycode key, bool num_lock) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return keys::enter;
    case SDLK_ESCAPE: return keys::esc;
    case SDLK_BACKSPACE: return keys::backspace;
    case SDLK_TAB: return keys::tab;
    case SDLK_SPACE: return keys::space;
    case SDLK_HOME: return keys::home;
    case SDLK_UP: return keys::up;
    case SDLK_PAGEUP: return keys::page_up;
    case SDLK_LEFT: return keys::left;
    case SDLK_RIGHT: return keys::right;
    case SDLK_END: return keys::end;
    case SDLK_DOWN: return keys::down;
    case SDLK_PAGEDOWN: return keys::page_down;
    case SDLK_INSERT: return keys::insert;
    case SDLK_DELETE: return keys::del;
    case SDLK_F11: return keys::f11;
    case SDLK_F12: return keys::f12;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return keys::function_key(key - SDLK_F1 + 1);
    if (num_lock) return std::nullopt;
    // The keypad's digits move the cursor while Num Lock is off.
    switch (key) {
    case SDLK_KP_7: return keys::home;
    case SDLK_KP_8: return keys::up;
    case SDLK_KP_9: return keys::page_up;
    case SDLK_KP_4: return keys::left;
    case SDLK_KP_6: return keys::right;
    case SDLK_KP_1: return keys::end;
    case SDLK_KP_2: return keys::down;
    case SDLK_KP_3: return keys::page_down;
    case SDLK_KP_0: return keys::insert;
    case SDLK_KP_PERIOD: return keys::del;
    default: return std::nullopt;
    }
}

// The character a keypad key types while Num Lock is on.
std::optional<std::uint16_t> keypad_character(SDL_Keycode key) {
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<std::uint16_t>('1' + (key - SDLK_KP_1));
    if (key == SDLK_KP_0) return '0';
    if (key == SDLK_KP_PERIOD) return '.';
    return std::nullopt;
}

}  // namespace

KeyDown translate_key_down(SDL_Keycode key, std::uint16_t modifiers) {
    const keys::Modifiers m{(modifiers & KMOD_ALT) != 0, (modifiers & KMOD_CTRL) != 0,
                            (modifiers & KMOD_SHIFT) != 0};
    if (auto base = named_key(key, (modifiers & KMOD_NUM) != 0)) {
        return {KeyDown::Action::Key, keys::compose_key(*base, m)};
    }
    std::optional<std::uint16_t> character;
    if (key > 0x20 && key < 0x7F) {
        character = static_cast<std::uint16_t>(key);
    } else if (modifiers & KMOD_NUM) {
        character = keypad_character(key);
    }
    if (character) {
        if (!m.alt && !m.ctrl) return {KeyDown::Action::AwaitText, 0};
        const std::uint16_t code = keys::compose_key(*character, m);
        if (code == keys::ctrl_q) return {KeyDown::Action::Quit, keys::ctrl_q};
        return {KeyDown::Action::Key, code};
    }
    // Keys of other layouts type characters beyond ASCII; the keypad's
    // operators type theirs too. Both arrive as text.
    if ((key >= 0x80 && !(key & SDLK_SCANCODE_MASK)) || key == SDLK_KP_DIVIDE || key == SDLK_KP_MULTIPLY ||
        key == SDLK_KP_MINUS || key == SDLK_KP_PLUS) {
        return {KeyDown::Action::AwaitText, 0};
    }
    return {KeyDown::Action::Ignore, 0};
}

}  // namespace endplate::platform
