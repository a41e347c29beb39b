#pragma once

// The menu bar: layout, drawing, and choosing with keys and mouse.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/backends/backend.h"
#include "platform/drawing/display.h"
#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"
#include "ui/controls/common/kit_result.h"
#include "ui/controls/common/modal_poll.h"
#include "ui/resource/records.h"

namespace endplate::ui {

struct MenuEnv {
    platform::Surface& screen;
    const platform::Font& system_font;
    const platform::DisplayMode& display;
    const uir::ColourScheme& scheme;
    platform::Backend* backend = nullptr;  // null in unit tests: a menu opened closes at once
    int strip_height = 23;                 // the system font's height + 4
    // Puts back what an open pull-down covered (the kit recomposes panels).
    std::function<void(const platform::Rect&)> restore_screen;
    // Shows what was drawn (presents the screen).
    std::function<void()> show;
    ModalPoll poll;  // input while a menu is open: the kit's poll; set whenever `backend` is
    // Told the open menu and its highlighted item (-1: none) whenever either
    // changes, for the kit's state dump.
    std::function<void(int menu, int item)> track{};
};

void lay_out_menu_bar(uir::MenuBarRecord& bar, const MenuEnv& env);
void draw_menu_bar(const MenuEnv& env, const uir::MenuBarRecord& bar);
// Erases the menu strip in the screen colour.
void erase_menu_bar(const MenuEnv& env);

struct MenuOutcome {
    bool taken = false;                     // the bar used the input
    std::optional<std::int16_t> command_id; // a choice was made
};

// Offers a key or a mouse press to the bar while no menu is open. Opening a
// menu runs it, reading input from env.poll, until it closes (a Quit closes
// it without a choice); the screen under the pull-down is restored before
// returning.
MenuOutcome offer_to_menu_bar(const MenuEnv& env, uir::MenuBarRecord& bar, const platform::InputEvent& event);

// Whether an enabled item of an enabled menu has `key` as its shortcut.
bool claims_shortcut(const uir::MenuBarRecord& bar, std::uint16_t key);

// Ok, or UnknownCommandId when no item holds the id.
KitResult set_menu_item_checked(uir::MenuBarRecord& bar, std::int16_t command_id, bool checked);

}  // namespace endplate::ui
