// The whole-file reader: every table, panel and menu bar of a resource file
// decoded at once, for the tools and the tests.

#include "ui/resource/resource_file.h"

#include "ui/resource/binary_fields.h"
#include "ui/resource/byte_io.h"
#include "ui/resource/decoder.h"

namespace endplate::uir {

// Fills a ResourceFile from the header onwards: fonts, display resources, panels and menu bars,
// each found through an offset table. All steps share one ByteReader, so each entry seeks to its
// own offset before it is read, wherever the last one stopped. The first failed step ends the call
// with its error and no partial file is returned.
Result<ResourceFile> read_resource_file(std::span<const std::uint8_t> bytes, std::string_view path) {
    ByteReader r(bytes);
    UIR_TRY(h, read_header(r));
    ResourceFile file;
    file.version = h.version;

    for (std::size_t i = 0; i < h.font_count; ++i) {
        UIR_TRY(offset, read_table_entry(r, h.font_table_offset, i));
        if (offset == 0) {
            // Adds nullopt, so that later fonts keep their slot numbers.
            file.fonts.emplace_back();
            continue;
        }
        UIR_CHECK(r.seek(offset));
        UIR_TRY(size, r.u16());
        UIR_TRY(data, r.take(size));
        file.fonts.emplace_back(std::vector<std::uint8_t>(data.begin(), data.end()));
    }
    for (std::size_t i = 0; i < h.display_resource_count; ++i) {
        UIR_TRY(offset, read_table_entry(r, h.display_resource_table_offset, i));
        UIR_CHECK(r.seek(offset));
        DisplayResource d;
        UIR_TRY(tag, r.u16());
        d.tag = tag;
        // A colour scheme has a fixed size and no length word; after any other tag come a 16-bit
        // size and that many bytes.
        if (tag == 0) {
            UIR_TRY(scheme, r.take(colour_scheme_size));
            RecordIn in(scheme);
            for (auto& word : d.scheme.words) word = in.u16();
        } else {
            UIR_TRY(size, r.u16());
            UIR_TRY(data, r.take(size));
            d.font_data.assign(data.begin(), data.end());
        }
        file.display_resources.push_back(std::move(d));
    }
    // One budget for the whole file; and since index entries may share a
    // record, what all records decode may not grow beyond a few times the
    // file's size.
    AllocationBudget budget;
    std::uint64_t decoded = 0;
    auto account = [&](std::uint32_t start) -> Status {
        // The reader must still stand at the end of the record, so this runs straight after
        // decoding. In a file of 1000 bytes, two entries sharing a 600-byte record count 1200, and
        // a sum of 4001 fails.
        decoded += r.position() - start;
        if (decoded > 4 * std::uint64_t{bytes.size()}) return LoadError::OutOfMemory;
        return Done{};
    };
    for (std::size_t i = 0; i < h.panel_count; ++i) {
        UIR_TRY(offset, read_table_entry(r, h.panel_index_offset, i));
        UIR_CHECK(r.seek(offset));
        Decoder d{r, h.version, path, budget};
        UIR_TRY(panel, d.panel());
        UIR_CHECK(account(offset));
        for (auto& c : panel.controls) {
            if (auto* picture = std::get_if<PictureAttributes>(&c.attributes)) {
                UIR_TRY(data, picture_data(bytes, *picture));
                // Copied, so the record keeps its image without the caller's buffer.
                picture->image_data.assign(data.begin(), data.end());
            }
        }
        file.panels.push_back(std::move(panel));
    }
    for (std::size_t i = 0; i < h.menu_bar_count; ++i) {
        UIR_TRY(offset, read_table_entry(r, h.menu_bar_index_offset, i));
        UIR_CHECK(r.seek(offset));
        Decoder d{r, h.version, path, budget};
        UIR_TRY(bar, d.menu_bar());
        UIR_CHECK(account(offset));
        file.menu_bars.push_back(std::move(bar));
    }
    return file;
}

}  // namespace endplate::uir
