#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace endplate::platform {

// One-bit glyph: `rows` holds height() rows of `stride` bytes, most
// significant bit leftmost. `advance` is the pen movement in pixels.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;    // offset of the bitmap from the pen position
    int top = 0;     // offset of the bitmap's first row from the cell's top
    int advance = 0;
    int stride = 0;
    std::vector<std::uint8_t> rows;

    bool bit(int x, int y) const { return (rows[y * stride + x / 8] >> (7 - x % 8)) & 1; }
};

// A bitmap font: 256 glyphs of code page 437, rendered once and cached.
class Font {
public:
    virtual ~Font() = default;
    virtual int height() const = 0;      // ch: the cell height, rows per text line
    virtual int cell_width() const = 0;  // cw: the width of a character cell ('0' for proportional faces)
    virtual const Glyph& glyph(std::uint8_t code) const = 0;
    int text_width(std::string_view text) const;
};

enum class FontError { NoSystemFont, NotFound };

// The Unicode character that byte `code` of code page 437 stands for.
char32_t cp437_to_unicode(std::uint8_t code);

// The kit's 16 font slots. Slot 0 is the system font of the display;
// slots 1 to 15 are "8x8", "6x10", "Armonk 30", "Boston 12", "Boston 15",
// "Boston 24", "Boston 30", "Chicago 12", "Chicago 15", "Chicago 24",
// "Chicago 30", "LED 20", "Modern 22", "7 segment", "Shadow 48".
class FontSet {
public:
    static constexpr int slot_count = 16;
    // Finds and opens the faces through fontconfig and FreeType. Fails with
    // NoSystemFont when the system font cannot be had; the other slots fall
    // back to the system font when their face is missing.
    // The faces are looked for only in ENDPLATE_FONT_DIR when it is set.
    static std::unique_ptr<FontSet> open(const DisplayMode& display, std::string* error_message);
    // As open(), searching only `font_dir` when it is not empty, and saying
    // in `error` why it failed. Characters missing from a face are drawn
    // with the system font's.
    static std::unique_ptr<FontSet> open_from(const DisplayMode& display, const std::string& font_dir,
                                              FontError* error, std::string* error_message);

    // A font field's slot: -1 means the font selected last (the caller keeps
    // that), other numbers outside 0 to 15 mean slot 0.
    const Font& slot(int number) const;
    const Font& system() const { return slot(0); }
    static std::string_view slot_name(int number);

    explicit FontSet(std::array<std::shared_ptr<const Font>, slot_count> slots) : slots_(std::move(slots)) {}

private:
    std::array<std::shared_ptr<const Font>, slot_count> slots_;
};

}  // namespace endplate::platform
