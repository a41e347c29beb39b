// The state dump: what is on the screen, as JSON, for tests and tools.

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "ui/controls/graph/graph.h"
#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

namespace {

using nlohmann::json;

json rect_json(int left, int top, int right, int bottom) { return json::array({left, top, right, bottom}); }

// Text for JSON, which must be UTF-8: a byte above 127 is written as the
// character U+0080 to U+00FF of the same number.
std::string as_utf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

json control_json(const Panel& panel, std::size_t i) {
    const auto& c = panel.record.controls[i];
    const auto& sr = panel.record.screen_rect;
    const auto& r = c.control_rect;
    const bool known = uir::known_control_type(c.control_type);
    json j;
    j["id"] = c.control_id;
    j["type"] = c.control_type;
    j["kind"] = known ? uir::control_type_names[c.control_type] : "Unknown";
    j["rect"] = rect_json(sr.left + r.left, sr.top + r.top, sr.left + r.right, sr.top + r.bottom);
    j["label"] = c.label ? json(as_utf8(*c.label)) : json(nullptr);
    j["value"] = as_utf8(known ? value_text(c, panel.states[i]) : std::string());
    j["focused"] = panel.record.focus_control == static_cast<int>(i);
    j["hidden"] = (c.control_flags & uir::control_hidden) != 0;
    j["enabled"] = (c.control_flags & uir::control_enabled) != 0;
    j["mode"] = uir::control_mode_names[static_cast<std::size_t>(uir::control_mode(c.control_flags))];
    // Lists, rings and slides: every item's text and the one chosen, for
    // readers that show the whole list (the page's screen-reader document).
    const auto texts_of = [](const auto& items, int count, auto text) {
        json texts = json::array();
        const std::size_t n = std::min(items.size(), static_cast<std::size_t>(std::max(0, count)));
        for (std::size_t k = 0; k < n; ++k) {
            const uir::BlockText& t = text(items[k]);
            texts.push_back(as_utf8(t ? uir::trim_trailing_blanks(*t) : std::string()));
        }
        return texts;
    };
    const auto label = [](const uir::ItemEntry& it) -> const uir::BlockText& { return it.item_label; };
    if (const auto* l = std::get_if<uir::ListBoxAttributes>(&c.attributes)) {
        const auto itself = [](const uir::BlockText& t) -> const uir::BlockText& { return t; };
        j["items"] = texts_of(l->item_texts, l->item_count, itself);
        const int n = std::min<int>(l->item_count, static_cast<int>(l->item_texts.size()));
        j["selected"] = n > 0 ? std::clamp<int>(l->selected_item, 0, n - 1) : -1;
    } else if (const auto* r = std::get_if<uir::RingAttributes>(&c.attributes)) {
        j["items"] = texts_of(r->items, r->item_count, label);
        j["selected"] = r->state;
    } else if (const auto* sl = std::get_if<uir::SlideAttributes>(&c.attributes)) {
        j["items"] = texts_of(sl->items, sl->item_count, label);
        j["selected"] = sl->state;
    }
    // Graphs and strip charts: the axes' present ranges.
    if (const auto* g = uir::graph_part(c.attributes)) {
        j["x_range"] = json::array({g->x_axis.minimum, g->x_axis.maximum});
        j["y_range"] = json::array({g->y_axis.minimum, g->y_axis.maximum});
        // Cursors: the plot (-1 free) and point each stands on, and the active one.
        const int n = std::min<int>(g->cursor_count, static_cast<int>(g->cursors.size()));
        if (n > 0) {
            json cursors = json::array();
            for (int k = 0; k < n; ++k) {
                const auto& cur = g->cursors[static_cast<std::size_t>(k)];
                cursors.push_back({{"plot", cur.attached_plot}, {"point", cur.point_index}});
            }
            j["cursors"] = cursors;
            j["active_cursor"] = std::min<int>(g->active_cursor, n - 1);
        }
        const GraphRuntime* runtime = panel.states[i].graph.get();
        const GraphExtremes e = runtime ? graph_extremes(c, *runtime) : GraphExtremes{};
        j["extremes"] = e.points == 0 ? json(nullptr)
                                      : json({{"points", e.points}, {"highest", e.highest}, {"lowest", e.lowest}});
    }
    return j;
}

}  // namespace

std::string Kit::State::dump() const {
    json j;
    j["screen"] = {{"width", display.width}, {"height", display.height}};
    j["active"] = active ? active->handle() : -1;
    json panels_json = json::array();
    for (const Panel* p : shown) {
        json pj;
        const auto& r = p->record.screen_rect;
        pj["handle"] = p->handle();
        pj["title"] = p->record.title ? json(as_utf8(*p->record.title)) : json(nullptr);
        pj["rect"] = rect_json(r.left, r.top, r.right, r.bottom);
        pj["active"] = p->flag(uir::panel_active);
        pj["popup"] = p->flag(uir::panel_popup);
        pj["enabled"] = p->flag(uir::panel_enabled);
        pj["focus"] = p->record.focus_control;
        json controls = json::array();
        for (std::size_t i = 0; i < p->record.controls.size(); ++i) controls.push_back(control_json(*p, i));
        pj["controls"] = std::move(controls);
        panels_json.push_back(std::move(pj));
    }
    j["panels"] = std::move(panels_json);
    json popup_handles = json::array();
    for (const auto& e : popups) popup_handles.push_back(e.panel->handle());
    j["popups"] = std::move(popup_handles);
    if (menu_bar) {
        json menus = json::array();
        for (const auto& m : menu_bar->menus) {
            json mj;
            mj["title"] = m.title ? json(as_utf8(*m.title)) : json(nullptr);
            mj["enabled"] = (m.menu_flags & uir::menu_enabled) != 0;
            mj["command_id"] = m.command_id;
            json items = json::array();
            // Where the title stands on the strip and each item in the
            // pull-down, on the screen, for a script to aim the mouse at.
            json item_rects = json::array();
            for (const auto& it : m.items) {
                items.push_back({{"text", it.text ? json(as_utf8(*it.text)) : json(nullptr)},
                                 {"command_id", it.command_id},
                                 {"enabled", (it.item_flags & uir::item_enabled) != 0},
                                 {"checked", (it.item_flags & uir::item_checked) != 0}});
                const auto& r = it.item_rect;
                item_rects.push_back(rect_json(m.pull_down_x + r.left, m.pull_down_y + r.top, m.pull_down_x + r.right,
                                               m.pull_down_y + r.bottom));
            }
            mj["items"] = std::move(items);
            mj["rect"] = rect_json(m.title_rect.left, m.title_rect.top, m.title_rect.right, m.title_rect.bottom);
            mj["item_rects"] = std::move(item_rects);
            menus.push_back(std::move(mj));
        }
        j["menu_bar"] = {{"menus", std::move(menus)}, {"open", open_menu}, {"highlighted", open_item}};
    } else {
        j["menu_bar"] = nullptr;
    }
    return j.dump(2);
}

}  // namespace endplate::ui
