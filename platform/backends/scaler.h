#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/backends/viewport.h"
#include "platform/drawing/geometry.h"

namespace endplate::platform {

// Where one output pixel along an axis takes its colour from: source pixel
// `first`, mixed with first + 1 when `weight` (out of 256, for `first`) is
// below 256.
struct Tap {
    int first = 0;
    int weight = 256;

    int last() const { return weight < 256 ? first + 1 : first; }
    bool operator==(const Tap&) const = default;
};

// How `output_size` pixels show `source_size` ones along an axis. Nearest:
// each output pixel takes the source pixel under its centre. Sharp (only
// when enlarging; shrinking takes the nearest): each output pixel takes the
// source pixel it lies in, and one that straddles the edge of two mixes them
// by how much of each it covers, so every source pixel keeps its width and
// an edge is softened over one output pixel at most.
std::vector<Tap> scale_taps(int source_size, int output_size, bool sharp);

// Draws a framebuffer of palette indices, scaled into a viewport, onto
// 32-bit pixels (the palette's values, 0xAARRGGBB). At a whole scale across
// the picture is scaled by its nearest pixel, exactly as a whole scale
// should look (the 350- and 348-line displays, stretched to 4:3, repeat
// some rows once more than others); at any other scale sharply, since
// nearest pixels would make one column of a letter twice as wide as the
// next, and linear mixing would blur every one-pixel line of a 16-colour
// picture into two grey ones.
class Scaler {
public:
    void configure(int framebuffer_width, int framebuffer_height, const Viewport& viewport);
    const Viewport& viewport() const { return viewport_; }
    bool sharp() const { return sharp_; }

    // The output pixels, in output coordinates, whose colour depends on
    // `area` of the framebuffer; empty when none does.
    Rect output_area(const Rect& area) const;

    // Writes the output pixels of `area` (output coordinates, clipped to the
    // viewport) from `framebuffer` through `palette` into `pixels`, which
    // holds the whole output, `pitch` pixels a row.
    void draw(std::span<const std::uint8_t> framebuffer, const std::array<std::uint32_t, 16>& palette,
              const Rect& area, std::uint32_t* pixels, int pitch);

private:
    // One framebuffer row scaled across, for output columns left..right.
    void scale_row(std::span<const std::uint8_t> framebuffer, const std::array<std::uint32_t, 16>& palette,
                   int source_row, int left, int right, std::vector<std::uint32_t>& out) const;

    int framebuffer_width_ = 0;
    int framebuffer_height_ = 0;
    Viewport viewport_;
    bool sharp_ = false;
    std::vector<Tap> columns_;  // per viewport column
    std::vector<Tap> rows_;     // per viewport row
    std::vector<std::uint32_t> upper_;
    std::vector<std::uint32_t> lower_;
};

}  // namespace endplate::platform
