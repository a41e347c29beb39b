// List box items: insertion, deletion, the selected index and the count.
// The list box keeps its items in its attribute record (item_texts holds
// `capacity` slots, the first `item_count` in use); these operations edit
// that record and redraw the list where it is shown.

#include <algorithm>
#include <limits>

#include "ui/controls/kit/kit_state.h"

namespace endplate::ui {

namespace {

KitResult find_list(Kit::State& s, int panel, int control_id, Panel*& found, uir::ListBoxAttributes*& list) {
    if (const KitResult r = s.find_control(panel, control_id, found); r != KitResult::Ok) return r;
    list = std::get_if<uir::ListBoxAttributes>(&found->record.controls[static_cast<std::size_t>(control_id)].attributes);
    if (!list) return KitResult::WrongControlType;
    // item_count never exceeds the slots the record holds.
    list->item_count = static_cast<std::int16_t>(
        std::clamp<int>(list->item_count, 0, static_cast<int>(list->item_texts.size())));
    return KitResult::Ok;
}

// The top row follows the selection into view and never leaves rows empty
// below the last item that it could fill.
void keep_in_view(uir::ListBoxAttributes& l) {
    const int count = l.item_count;
    const int rows = std::max<int>(1, l.row_count);
    int selected = count == 0 ? 0 : std::clamp<int>(l.selected_item, 0, count - 1);
    int top = l.top_item;
    if (selected < top) top = selected;
    if (selected >= top + rows) top = selected - rows + 1;
    top = std::clamp(top, 0, std::max(0, count - rows));
    l.selected_item = static_cast<std::int16_t>(selected);
    l.top_item = static_cast<std::int16_t>(top);
}

void redraw_list(Kit::State& s, Panel& panel, int control_id) {
    s.draw_control(panel, control_id, true);
    s.refresh();
}

}  // namespace

int Kit::insert_list_item(int panel, int control_id, int index, std::string_view text) {
    State& s = *state_;
    Panel* p = nullptr;
    uir::ListBoxAttributes* l = nullptr;
    if (const KitResult r = find_list(s, panel, control_id, p, l); r != KitResult::Ok) return code(r);
    const int count = l->item_count;
    if (index == -1) index = count;
    if (index < 0 || index > count) return code(KitResult::ValueOutOfRange);
    if (count >= std::numeric_limits<std::int16_t>::max()) return code(KitResult::OutOfMemory);
    if (static_cast<std::size_t>(count) >= l->item_texts.size()) {
        l->item_texts.resize(static_cast<std::size_t>(count) + 1);
        l->capacity = static_cast<std::int16_t>(l->item_texts.size());
    }
    // The slots past the items are moved up with them; the last in-use slot
    // lands in the first free one.
    std::rotate(l->item_texts.begin() + index, l->item_texts.begin() + count, l->item_texts.begin() + count + 1);
    l->item_texts[static_cast<std::size_t>(index)] = std::string(text);
    l->item_count = static_cast<std::int16_t>(count + 1);
    if (count > 0 && index <= l->selected_item) l->selected_item = static_cast<std::int16_t>(l->selected_item + 1);
    keep_in_view(*l);
    redraw_list(s, *p, control_id);
    return 0;
}

int Kit::delete_list_item(int panel, int control_id, int index) {
    State& s = *state_;
    Panel* p = nullptr;
    uir::ListBoxAttributes* l = nullptr;
    if (const KitResult r = find_list(s, panel, control_id, p, l); r != KitResult::Ok) return code(r);
    const int count = l->item_count;
    if (index < 0 || index >= count) return code(KitResult::ValueOutOfRange);
    std::rotate(l->item_texts.begin() + index, l->item_texts.begin() + index + 1, l->item_texts.begin() + count);
    l->item_texts[static_cast<std::size_t>(count - 1)].reset();
    l->item_count = static_cast<std::int16_t>(count - 1);
    if (index < l->selected_item) l->selected_item = static_cast<std::int16_t>(l->selected_item - 1);
    keep_in_view(*l);
    redraw_list(s, *p, control_id);
    return 0;
}

int Kit::get_list_selected_index(int panel, int control_id, int& index) {
    Panel* p = nullptr;
    uir::ListBoxAttributes* l = nullptr;
    if (const KitResult r = find_list(*state_, panel, control_id, p, l); r != KitResult::Ok) return code(r);
    if (l->item_count == 0) return code(KitResult::ValueOutOfRange);
    index = std::clamp<int>(l->selected_item, 0, l->item_count - 1);
    return 0;
}

int Kit::get_list_item_count(int panel, int control_id, int& count) {
    Panel* p = nullptr;
    uir::ListBoxAttributes* l = nullptr;
    if (const KitResult r = find_list(*state_, panel, control_id, p, l); r != KitResult::Ok) return code(r);
    count = l->item_count;
    return 0;
}

}  // namespace endplate::ui
