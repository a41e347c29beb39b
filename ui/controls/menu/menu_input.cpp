// Choosing from the menu bar with keys and the mouse, and checked items.

#include <optional>

#include "platform/backends/keycodes.h"
#include "ui/controls/menu/menu_parts.h"
#include "ui/resource/shortcut_keys.h"

namespace endplate::ui {

using platform::InputEvent;
using platform::Rect;
using namespace menu_detail;

namespace {

constexpr int flash_ms = 100;

// Whether key `k` is the item's shortcut. An index beyond the table is no
// shortcut.
bool is_shortcut(const uir::MenuItemRecord& item, std::uint16_t k) {
    const std::uint16_t code = item.shortcut == 0 ? 0 : uir::shortcut_key_code(item.shortcut);
    return code != 0 && code == k;
}

void show(const MenuEnv& env) {
    if (env.show) env.show();
}

// One opened menu, from the key or press that opened it until it closes.
// The bar's title of the open menu is inverted and its pull-down drawn over
// the screen; what the pull-down covered is given back to the kit to
// restore when it closes or another menu opens.
class MenuSession {
public:
    MenuSession(const MenuEnv& env, uir::MenuBarRecord& bar) : env_(env), bar_(bar) {}

    MenuOutcome run(int menu, bool dragging) {
        env_.screen.reset_clip();
        env_.screen.set_xor(false);
        dragging_ = dragging;
        open(menu);
        show(env_);
        while (!done_) {
            if (!env_.backend) {
                close();
                break;
            }
            const InputEvent e = env_.poll(true);
            switch (e.kind) {
            case InputEvent::Kind::Key: key(e.key); break;
            case InputEvent::Kind::MouseMove: track(e.x, e.y); break;
            case InputEvent::Kind::MouseDown: press(e.x, e.y); break;
            case InputEvent::Kind::MouseUp: release(e.x, e.y); break;
            case InputEvent::Kind::Quit: close(); break;
            case InputEvent::Kind::Wheel:  // pull-downs show every item: nothing to scroll
            case InputEvent::Kind::None: break;
            }
            if (changed_) {
                show(env_);
                changed_ = false;
            }
        }
        MenuOutcome outcome;
        outcome.taken = true;
        outcome.command_id = choice_;
        return outcome;
    }

private:
    int menu_count() const { return static_cast<int>(bar_.menus.size()); }
    uir::MenuRecord& menu(int i) { return bar_.menus[static_cast<std::size_t>(i)]; }
    uir::MenuRecord& current() { return menu(open_); }
    int item_count() { return static_cast<int>(current().items.size()); }
    bool item_enabled(int i) { return item_is_enabled(current().items[static_cast<std::size_t>(i)]); }

    // The next enabled menu from `from` in steps of `step` (+1 or -1),
    // wrapping; `from` itself when no other is enabled.
    int next_menu(int from, int step) {
        const int n = menu_count();
        for (int k = 1; k <= n; ++k) {
            const int i = ((from + step * k) % n + n) % n;
            if (menu_is_enabled(menu(i))) return i;
        }
        return from;
    }

    int first_menu() { return menu_is_enabled(menu(0)) ? 0 : next_menu(0, 1); }
    int last_menu() { return menu_is_enabled(menu(menu_count() - 1)) ? menu_count() - 1 : next_menu(menu_count() - 1, -1); }

    // The next enabled item after `from` in steps of `step`, wrapping, that
    // `accept` allows; -1 when there is none. `from` may be -1 (nothing
    // highlighted): the search then starts at the first item, or, going
    // backwards, at the last.
    template <class Accept>
    int next_item(int from, int step, Accept accept) {
        const int n = item_count();
        if (n == 0) return -1;
        if (from < 0) from = step > 0 ? -1 : n;
        for (int k = 1; k <= n; ++k) {
            const int i = ((from + step * k) % n + n) % n;
            if (item_enabled(i) && accept(current().items[static_cast<std::size_t>(i)])) return i;
        }
        return -1;
    }

    void restore_pull_down() {
        if (!pulled_) return;
        const Rect area = intersect(pull_down_footprint(env_, current()), env_.screen.bounds());
        if (env_.restore_screen) {
            env_.restore_screen(area);
        } else {
            env_.screen.fill_rect(area, std::max(0, platform::resolve_colour(env_.scheme.at(0), env_.display)));
        }
        env_.screen.reset_clip();
        env_.screen.set_xor(false);
        pulled_ = false;
    }

    // Opens menu `i` in place of the open one, with nothing highlighted.
    void open(int i) {
        restore_pull_down();
        open_ = i;
        highlight_ = -1;
        draw_bar(env_, bar_, open_);
        if (!current().items.empty()) {
            draw_pull_down(env_, bar_, current(), -1);
            pulled_ = true;
        }
        changed_ = true;
        tell();
    }

    void tell() const {
        if (env_.track) env_.track(open_, highlight_);
    }

    // Takes the pull-down and the title's highlight away; no menu is open.
    void hide() {
        if (open_ < 0) return;
        restore_pull_down();
        open_ = -1;
        highlight_ = -1;
        draw_bar(env_, bar_, -1);
        changed_ = true;
        tell();
    }

    void close() {
        hide();
        done_ = true;
    }

    void choose(std::int16_t command_id) {
        choice_ = command_id;
        close();
    }

    void highlight(int item) {
        if (item == highlight_ || !pulled_) return;
        if (highlight_ >= 0) invert_item(env_, current(), highlight_);
        highlight_ = item;
        if (highlight_ >= 0) invert_item(env_, current(), highlight_);
        changed_ = true;
        tell();
    }

    void switch_to(int i) {
        if (i != open_) open(i);
    }

    // A menu whose items are all disabled highlights nothing: the arrow and
    // mnemonic keys find no item, and Enter then closes it without a choice.
    void key(std::uint16_t k) {
        namespace keys = platform::keys;
        if (open_ < 0) {
            // A drag left the bar and the pull-down; keys have no menu to act on.
            if (k == keys::esc) close();
            return;
        }
        switch (k) {
        case keys::right:
        case keys::tab: switch_to(next_menu(open_, 1)); return;
        case keys::left:
        case keys::shift_tab: switch_to(next_menu(open_, -1)); return;
        case keys::home: switch_to(first_menu()); return;
        case keys::end: switch_to(last_menu()); return;
        case keys::down: highlight(next_item(highlight_, 1, [](const auto&) { return true; })); return;
        case keys::up: highlight(next_item(highlight_, -1, [](const auto&) { return true; })); return;
        case keys::enter:
            if (highlight_ >= 0) {
                choose(current().items[static_cast<std::size_t>(highlight_)].command_id);
            } else if (current().items.empty()) {
                choose(current().command_id);
            } else {
                close();
            }
            return;
        case keys::esc: close(); return;
        default: break;
        }
        for (const uir::MenuItemRecord& item : current().items) {
            if (item_is_enabled(item) && is_shortcut(item, k)) {
                choose(item.command_id);
                return;
            }
        }
        const std::uint16_t wanted = keys::alt_form(k);
        const int found = next_item(highlight_, 1, [wanted](const uir::MenuItemRecord& item) {
            return item.mnemonic != 0 && item.mnemonic == wanted;
        });
        if (found >= 0) highlight(found);
    }

    int title_at(int x, int y) {
        for (int i = 0; i < menu_count(); ++i)
            if (to_rect(menu(i).title_rect).contains(x, y)) return i;
        return -1;
    }
    bool on_bar(int x, int y) const { return to_rect(bar_.bar_rect).contains(x, y); }
    bool in_pull_down(int x, int y) { return pulled_ && pull_down_on_screen(current()).contains(x, y); }
    int item_at(int x, int y) {
        for (int i = 0; i < item_count(); ++i)
            if (item_on_screen(current(), i).contains(x, y)) return i;
        return -1;
    }

    // The pointer is at (x, y): an enabled title opens its menu, an enabled
    // item is highlighted. Off the bar and the pull-down, a drag takes the
    // pull-down away until the pointer comes back to a title; without the
    // button held, the menu stays open and only loses its highlight.
    void track(int x, int y) {
        const int title = title_at(x, y);
        if (title >= 0 && menu_is_enabled(menu(title))) {
            switch_to(title);
            highlight(-1);
            return;
        }
        if (open_ >= 0 && in_pull_down(x, y)) {
            const int item = item_at(x, y);
            highlight(item >= 0 && item_enabled(item) ? item : -1);
            return;
        }
        if (on_bar(x, y)) {
            if (open_ >= 0) highlight(-1);
            return;
        }
        if (dragging_) {
            hide();
        } else if (open_ >= 0) {
            highlight(-1);
        }
    }

    // A press while the menu is open and the button was up.
    void press(int x, int y) {
        const int title = title_at(x, y);
        if (title >= 0 && title == open_) {
            close();
            return;
        }
        if ((title >= 0 && menu_is_enabled(menu(title))) || on_bar(x, y) || in_pull_down(x, y)) {
            dragging_ = true;
            track(x, y);
            return;
        }
        close();
    }

    void release(int x, int y) {
        track(x, y);
        dragging_ = false;
        if (open_ < 0) {
            close();
        } else if (highlight_ >= 0 && item_on_screen(current(), highlight_).contains(x, y)) {
            choose(current().items[static_cast<std::size_t>(highlight_)].command_id);
        } else if (current().items.empty()) {
            choose(current().command_id);
        } else if (!on_bar(x, y) && !in_pull_down(x, y)) {
            close();
        }
    }

    const MenuEnv& env_;
    uir::MenuBarRecord& bar_;
    int open_ = -1;       // the menu whose title is inverted; -1 none
    int highlight_ = -1;  // the highlighted item of the open menu; -1 none
    bool pulled_ = false; // the open menu's pull-down is on the screen
    bool dragging_ = false;
    bool changed_ = false;  // drawn since the screen was last shown
    bool done_ = false;
    std::optional<std::int16_t> choice_;
};

bool any_menu_enabled(const uir::MenuBarRecord& bar) {
    for (const uir::MenuRecord& menu : bar.menus)
        if (menu_is_enabled(menu)) return true;
    return false;
}

const uir::MenuItemRecord* item_with_shortcut(const uir::MenuBarRecord& bar, std::uint16_t k) {
    for (const uir::MenuRecord& menu : bar.menus) {
        if (!menu_is_enabled(menu)) continue;
        for (const uir::MenuItemRecord& item : menu.items)
            if (item_is_enabled(item) && is_shortcut(item, k)) return &item;
    }
    return nullptr;
}

MenuOutcome offer_key(const MenuEnv& env, uir::MenuBarRecord& bar, std::uint16_t k) {
    if (!any_menu_enabled(bar)) return {};
    if (const uir::MenuItemRecord* item = item_with_shortcut(bar, k)) return {true, item->command_id};
    const int count = static_cast<int>(bar.menus.size());
    if (k == platform::keys::alt_space) {
        for (int i = 0; i < count; ++i)
            if (menu_is_enabled(bar.menus[static_cast<std::size_t>(i)])) return MenuSession(env, bar).run(i, false);
    }
    for (int i = 0; i < count; ++i) {
        const uir::MenuRecord& menu = bar.menus[static_cast<std::size_t>(i)];
        if (!menu_is_enabled(menu) || menu.mnemonic == 0 || menu.mnemonic != k) continue;
        if (!menu.items.empty()) return MenuSession(env, bar).run(i, false);
        // A menu without items is a command: its title flashes and it is chosen.
        env.screen.reset_clip();
        env.screen.set_xor(false);
        draw_bar(env, bar, i);
        show(env);
        if (env.backend) env.backend->pause_ms(flash_ms);
        draw_bar(env, bar, -1);
        show(env);
        return {true, menu.command_id};
    }
    return {};
}

MenuOutcome offer_press(const MenuEnv& env, uir::MenuBarRecord& bar, int x, int y) {
    for (int i = 0; i < static_cast<int>(bar.menus.size()); ++i) {
        const uir::MenuRecord& menu = bar.menus[static_cast<std::size_t>(i)];
        if (menu_is_enabled(menu) && to_rect(menu.title_rect).contains(x, y)) return MenuSession(env, bar).run(i, true);
    }
    // A press elsewhere on the bar is the bar's, though it does nothing.
    return {to_rect(bar.bar_rect).contains(x, y), std::nullopt};
}

}  // namespace

MenuOutcome offer_to_menu_bar(const MenuEnv& env, uir::MenuBarRecord& bar, const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::Key: return offer_key(env, bar, event.key);
    case InputEvent::Kind::MouseDown: return offer_press(env, bar, event.x, event.y);
    default: return {};
    }
}

bool claims_shortcut(const uir::MenuBarRecord& bar, std::uint16_t key) { return item_with_shortcut(bar, key) != nullptr; }

KitResult set_menu_item_checked(uir::MenuBarRecord& bar, std::int16_t command_id, bool checked) {
    for (uir::MenuRecord& menu : bar.menus) {
        for (uir::MenuItemRecord& item : menu.items) {
            if (item.command_id != command_id) continue;
            item.item_flags = static_cast<std::uint8_t>(checked ? item.item_flags | uir::item_checked
                                                                : item.item_flags & ~uir::item_checked);
            return KitResult::Ok;
        }
    }
    return KitResult::UnknownCommandId;
}

}  // namespace endplate::ui
