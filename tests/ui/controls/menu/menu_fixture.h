#pragma once

// A fixed 8 x 19 font and a small menu bar for the menu tests, which run on
// the test back-end.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/keycodes.h"
#include "platform/drawing/display.h"
#include "platform/drawing/font.h"
#include "platform/drawing/surface.h"
#include "tests/ui/controls/test_backend.h"
#include "ui/controls/menu/menu.h"

namespace endplate::ui::menu_test {

namespace keys = platform::keys;
using platform::InputEvent;
using platform::Rect;

// Every printable character is a solid block in columns 1 to 6 and rows 4
// to 14 of its 8 x 19 cell; the space is empty.
class BlockFont final : public platform::Font {
public:
    BlockFont() {
        for (int c = 0; c < 256; ++c) {
            platform::Glyph& g = glyphs_[static_cast<std::size_t>(c)];
            g.width = 8;
            g.height = 19;
            g.advance = 8;
            g.stride = 1;
            g.rows.assign(19, 0);
            if (c > 32)
                for (int y = 4; y <= 14; ++y) g.rows[static_cast<std::size_t>(y)] = 0x7E;
        }
    }
    int height() const override { return 19; }
    int cell_width() const override { return 8; }
    const platform::Glyph& glyph(std::uint8_t code) const override { return glyphs_[code]; }

private:
    std::array<platform::Glyph, 256> glyphs_;
};

inline InputEvent key(std::uint16_t code) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = code;
    return e;
}

inline InputEvent mouse(InputEvent::Kind kind, int x, int y) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

inline uir::MenuItemRecord item(const char* text, std::int16_t id, std::uint8_t flags = uir::item_enabled,
                                std::uint16_t mnemonic = 0, std::uint16_t shortcut = 0) {
    uir::MenuItemRecord i;
    i.text = std::string(text);
    i.command_id = id;
    i.item_flags = flags;
    i.mnemonic = mnemonic;
    i.shortcut = shortcut;
    return i;
}

inline uir::MenuRecord menu(const char* title, std::int16_t id, bool enabled, std::uint16_t mnemonic,
                            std::vector<uir::MenuItemRecord> items = {}) {
    uir::MenuRecord m;
    m.title = std::string(title);
    m.command_id = id;
    m.menu_flags = enabled ? uir::menu_enabled : 0;
    m.mnemonic = mnemonic;
    m.item_count = static_cast<std::uint8_t>(items.size());
    m.items = std::move(items);
    return m;
}

inline uir::MenuBarRecord bar_of(std::vector<uir::MenuRecord> menus) {
    uir::MenuBarRecord b;
    b.bar_colour = 7;
    b.text_colour = 0;
    b.outline_colour = 4;
    b.menu_count = static_cast<std::uint8_t>(menus.size());
    b.menus = std::move(menus);
    return b;
}

inline std::uint16_t alt_letter(char c) { return keys::alt_form(static_cast<std::uint16_t>(c)); }

// Shortcut indices of the table.
inline constexpr std::uint16_t shortcut_f3 = 4;
inline constexpr std::uint16_t shortcut_f5 = 6;
inline constexpr std::uint16_t shortcut_f6 = 7;
inline constexpr std::uint16_t shortcut_f8 = 9;
inline constexpr std::uint16_t shortcut_ctrl_q = 58;
inline constexpr std::uint16_t shortcut_ctrl_s = 60;

constexpr std::uint8_t disabled = 0;
constexpr std::uint8_t enabled = uir::item_enabled;
constexpr std::uint8_t separator_after = 0x04;

// A bar that exercises every rule of choosing:
//   0 File  (Alt+F): Open (Alt+O, F3) 1, Close disabled (Alt+C) 2, Copy (Alt+C) 3, Cut (Alt+C) 4, Quit (Alt+Q, ^Q) 5
//   1 Edit  disabled (Alt+E): Undo (F5) 257
//   2 Run!  no items (Alt+R) 512
//   3 Dead  (Alt+D): every item disabled, 769 and 770
//   4 View  (Alt+V): Zoom (F3) 1025, Grid disabled (F6) 1026, Axes (F8) 1027
//   5 Off   disabled: Hidden 1281
inline uir::MenuBarRecord choosing_bar() {
    return bar_of({
        menu("File", 0, true, alt_letter('f'),
             {item("Open", 1, enabled, alt_letter('o'), shortcut_f3), item("Close", 2, disabled, alt_letter('c')),
              item("Copy", 3, enabled, alt_letter('c')), item("Cut", 4, enabled, alt_letter('c')),
              item("Quit", 5, enabled, alt_letter('q'), shortcut_ctrl_q)}),
        menu("Edit", 256, false, alt_letter('e'), {item("Undo", 257, enabled, 0, shortcut_f5)}),
        menu("Run", 512, true, alt_letter('r')),
        menu("Dead", 768, true, alt_letter('d'), {item("One", 769, disabled), item("Two", 770, disabled)}),
        menu("View", 1024, true, alt_letter('v'),
             {item("Zoom", 1025, enabled, 0, shortcut_f3), item("Grid", 1026, disabled, 0, shortcut_f6),
              item("Axes", 1027, enabled, 0, shortcut_f8)}),
        menu("Off", 1280, false, 0, {item("Hidden", 1281)}),
    });
}

// A 640 x 480 screen with the fixed font, the test back-end, and a
// restore_screen that paints the screen colour back and records each area.
struct MenuRig {
    platform::DisplayMode display;
    BlockFont font;
    uir::ColourScheme scheme;
    platform::Surface screen{640, 480};
    test::TestBackend backend;
    std::vector<Rect> restored;
    int shows = 0;
    int background = 1;
    MenuEnv env{screen, font, display, scheme, &backend, 23,
                [this](const Rect& r) {
                    restored.push_back(r);
                    screen.fill_rect(r, background);
                },
                [this] { ++shows; },
                [this](bool wait) { return backend.poll(wait); }};

    explicit MenuRig(uir::MenuBarRecord b) : bar(std::move(b)) {
        screen.fill_rect(screen.bounds(), background);
        lay_out_menu_bar(bar, env);
        draw_menu_bar(env, bar);
    }

    uir::MenuBarRecord bar;

    MenuOutcome offer(const InputEvent& e) { return offer_to_menu_bar(env, bar, e); }

    // Centres of the places a test points at.
    InputEvent at_title(InputEvent::Kind kind, int m) const {
        const auto& r = bar.menus[static_cast<std::size_t>(m)].title_rect;
        return mouse(kind, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    InputEvent at_item(InputEvent::Kind kind, int m, int i) const {
        const auto& mm = bar.menus[static_cast<std::size_t>(m)];
        const auto& r = mm.items[static_cast<std::size_t>(i)].item_rect;
        return mouse(kind, mm.pull_down_x + (r.left + r.right) / 2, mm.pull_down_y + (r.top + r.bottom) / 2);
    }
};

}  // namespace endplate::ui::menu_test
