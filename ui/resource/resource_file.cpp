// The whole-file reader: every table, panel and menu bar of a resource file
// decoded at once, for the tools and the tests.

#include "ui/resource/resource_file.h"

#include "ui/resource/binary_fields.h"
#include "ui/resource/byte_io.h"
#include "ui/resource/decoder.h"

namespace endplate::uir {

namespace {

Result<std::optional<std::vector<std::uint8_t>>> font_entry(ByteReader& r, const ResourceFileHeader& h,
                                                            std::size_t i) {
    UIR_TRY(offset, read_table_entry(r, h.font_table_offset, i));
    if (offset == 0) return std::optional<std::vector<std::uint8_t>>{};
    UIR_TRY(data, read_font_data(r, offset));
    return std::optional(std::vector<std::uint8_t>(data.begin(), data.end()));
}

Result<DisplayResource> display_resource(ByteReader& r, const ResourceFileHeader& h, std::size_t i) {
    DisplayResource d;
    UIR_TRY(tag, read_display_resource_tag(r, h, i));
    d.tag = tag;
    if (tag == 0) {
        UIR_TRY(scheme, r.take(colour_scheme_size).named("the colour scheme"));
        RecordIn in(scheme);
        for (auto& word : d.scheme.words) word = in.u16();
    } else {
        UIR_TRY(data, read_font_data(r, r.position()));
        d.font_data.assign(data.begin(), data.end());
    }
    return d;
}

}  // namespace

Result<ResourceFile> read_resource_file(std::span<const std::uint8_t> bytes, std::string_view path) {
    const auto named_file = [&](ReadFault f) {
        if (f.file.empty()) f.file = path;
        return f;
    };
    ByteReader r(bytes);
    auto header = read_header(r);
    if (!header) return named_file(std::move(header).fault());
    const ResourceFileHeader& h = *header;
    ResourceFile file;
    file.version = h.version;

    for (std::size_t i = 0; i < h.font_count; ++i) {
        auto font = font_entry(r, h, i).in("font table entry", i);
        if (!font) return named_file(std::move(font).fault());
        file.fonts.push_back(std::move(*font));
    }
    for (std::size_t i = 0; i < h.display_resource_count; ++i) {
        auto d = display_resource(r, h, i).in("display resource", i);
        if (!d) return named_file(std::move(d).fault());
        file.display_resources.push_back(std::move(*d));
    }
    // One budget for the whole file; and since index entries may share a
    // record, what all records decode may not grow beyond a few times the
    // file's size.
    AllocationBudget budget;
    std::uint64_t decoded = 0;
    auto account = [&](std::uint32_t start) -> Status {
        decoded += r.position() - start;
        if (decoded > 4 * std::uint64_t{bytes.size()})
            return fault_of(LoadError::OutOfMemory, "the records",
                            "decode to more than four times the file's size (index entries share them)");
        return Done{};
    };
    const auto panel = [&](std::size_t i) -> Result<PanelRecord> {
        UIR_TRY(offset, read_table_entry(r, h.panel_index_offset, i).named("the index entry"));
        UIR_CHECK(r.seek(offset).named("the panel"));
        Decoder d{r, h.version, path, budget};
        UIR_TRY(p, d.panel());
        UIR_CHECK(account(offset));
        for (std::size_t c = 0; c < p.controls.size(); ++c) {
            if (auto* picture = std::get_if<PictureAttributes>(&p.controls[c].attributes)) {
                UIR_TRY(data, picture_data(bytes, *picture).in("control", c));
                picture->image_data.assign(data.begin(), data.end());
            }
        }
        return p;
    };
    for (std::size_t i = 0; i < h.panel_count; ++i) {
        auto p = panel(i).in("panel", i);
        if (!p) return named_file(std::move(p).fault());
        file.panels.push_back(std::move(*p));
    }
    const auto menu_bar = [&](std::size_t i) -> Result<MenuBarRecord> {
        UIR_TRY(offset, read_table_entry(r, h.menu_bar_index_offset, i).named("the index entry"));
        UIR_CHECK(r.seek(offset).named("the menu bar"));
        Decoder d{r, h.version, path, budget};
        UIR_TRY(bar, d.menu_bar());
        UIR_CHECK(account(offset));
        return bar;
    };
    for (std::size_t i = 0; i < h.menu_bar_count; ++i) {
        auto bar = menu_bar(i).in("menu bar", i);
        if (!bar) return named_file(std::move(bar).fault());
        file.menu_bars.push_back(std::move(*bar));
    }
    return file;
}

}  // namespace endplate::uir
