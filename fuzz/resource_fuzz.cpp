#include "fuzz/resource_fuzz.h"

#include <cstdlib>
#include <span>
#include <string>
#include <variant>

#include "ui/resource/reader.h"
#include "ui/resource/writer.h"

namespace endplate::uir {

namespace {

// Ids beyond this many are not tried one by one; the first out of range is.
constexpr int max_ids = 64;

void check(bool property) {
    if (!property) std::abort();
}

int count_at(std::span<const std::uint8_t> file, std::size_t at) {
    if (file.size() < at + 2) return 0;
    return file[at] | (file[at + 1] << 8);
}

// A fault is one printable line that names the byte it points at: inside
// the file, or, for a seek, the offset the file does not reach.
void check_fault(const ReadFault& fault, std::size_t size) {
    const std::string line = describe(fault);
    for (char c : line) check(static_cast<unsigned char>(c) >= 0x20);
    check(!fault.what().empty());
    if (fault.offset && fault.problem != "lies past the end of the file") check(*fault.offset <= size);
}

}  // namespace

void fuzz_resource_file(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    ReaderState state;  // kept across the loads of this file, as in the kit
    const int panels = std::min(count_at(file, 6), max_ids);
    for (int id = -1; id <= panels; ++id) {
        auto p = decode_panel(state, file, id, "fuzz.uir ");
        if (!p.ok()) {
            check_fault(p.fault(), size);
            continue;
        }
        check(p->panel.controls.size() == p->panel.control_count);
        for (std::size_t i = 0; i < p->panel.controls.size(); ++i) {
            const auto& c = p->panel.controls[i];
            check(c.control_id == static_cast<std::int16_t>(i));
            if (auto* pic = std::get_if<PictureAttributes>(&c.attributes)) check(picture_data(file, *pic).ok());
            if (auto* list = std::get_if<ListBoxAttributes>(&c.attributes)) {
                check(list->item_count >= 0 && list->item_count <= list->capacity);
                check(list->item_texts.size() == static_cast<std::size_t>(list->capacity));
            }
            if (auto* g = graph_part(c.attributes)) {
                check(g->cursor_count <= 10);
                if (g->strip_chart) {
                    for (const auto& t : g->strip_chart->traces) check(t.point_rows.size() == g->strip_chart->point_count);
                }
            }
        }
        convert_panel_to_pixels(p->panel, 640, 457);
    }
    const int menu_bars = std::min(count_at(file, 12), max_ids);
    for (int id = -1; id <= menu_bars; ++id) {
        auto m = decode_menu_bar(state, file, id);
        if (m.ok()) check(m->menus.size() == m->menu_count);
        else check_fault(m.fault(), size);
    }

    auto whole = read_resource_file(file, "fuzz.uir");
    if (!whole.ok()) {
        check_fault(whole.fault(), size);
        return;
    }
    // A file the writer refuses holds what the format cannot, e.g. a text
    // that fills its whole 65535-byte block.
    const auto written = write_resource_file(whole.value());
    const auto* first = std::get_if<std::vector<std::uint8_t>>(&written);
    if (first == nullptr) return;
    auto again = read_resource_file(*first, "fuzz.uir");
    check(again.ok());
    check(write_resource_file(again.value()) == written);
}

}  // namespace endplate::uir
