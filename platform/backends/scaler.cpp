#include "platform/backends/scaler.h"

#include <algorithm>
#include <cstring>

namespace endplate::platform {

namespace {

// a * weight + b * (256 - weight), per 8-bit channel; both are opaque.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight) {
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t v = 256 - w;
    const std::uint32_t red_blue = (((a & 0xFF00FFu) * w + (b & 0xFF00FFu) * v) >> 8) & 0xFF00FFu;
    const std::uint32_t green = (((a & 0x00FF00u) * w + (b & 0x00FF00u) * v) >> 8) & 0x00FF00u;
    return 0xFF000000u | red_blue | green;
}

// The output indices [first, last] whose taps read a source index in
// [low, high]; first > last when none does. Taps never go back, so both
// ends are found by bisection.
std::pair<int, int> tapped_by(const std::vector<Tap>& taps, int low, int high) {
    const auto begin = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.last() < low; });
    const auto end = std::partition_point(begin, taps.end(), [&](const Tap& t) { return t.first <= high; });
    return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin()) - 1};
}

}  // namespace

std::vector<Tap> scale_taps(int source_size, int output_size, bool sharp) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(0, output_size)));
    if (source_size <= 0 || output_size <= 0) return taps;
    const long long source = source_size;
    const long long output = output_size;
    for (long long j = 0; j < output; ++j) {
        Tap& t = taps[static_cast<std::size_t>(j)];
        if (!sharp || output < source) {
            t.first = static_cast<int>(((2 * j + 1) * source) / (2 * output));
            continue;
        }
        // Output pixel j covers [j, j + 1) * source / output in source
        // pixels; in units of 1 / output of a source pixel that is
        // [start, start + source), and source pixel `first` ends at `edge`.
        const long long start = j * source;
        const long long first = start / output;
        const long long edge = (first + 1) * output;
        t.first = static_cast<int>(first);
        if (start + source <= edge) continue;
        const long long weight = ((edge - start) * 256 + source / 2) / source;
        if (weight <= 0) {
            t.first += 1;
        } else if (weight < 256) {
            t.weight = static_cast<int>(weight);
        }
    }
    return taps;
}

void Scaler::configure(int framebuffer_width, int framebuffer_height, const Viewport& viewport) {
    framebuffer_width_ = framebuffer_width;
    framebuffer_height_ = framebuffer_height;
    viewport_ = viewport;
    sharp_ = framebuffer_width > 0 && viewport.width % framebuffer_width != 0;
    columns_ = scale_taps(framebuffer_width, viewport.width, sharp_);
    rows_ = scale_taps(framebuffer_height, viewport.height, sharp_);
    upper_.assign(columns_.size(), 0);
    lower_.assign(columns_.size(), 0);
}

Rect Scaler::output_area(const Rect& area) const {
    const Rect a = intersect(area, {0, 0, framebuffer_width_ - 1, framebuffer_height_ - 1});
    if (a.empty()) return {};
    const auto [left, right] = tapped_by(columns_, a.left, a.right);
    const auto [top, bottom] = tapped_by(rows_, a.top, a.bottom);
    return Rect{left, top, right, bottom}.moved(viewport_.x, viewport_.y);
}

void Scaler::scale_row(std::span<const std::uint8_t> framebuffer, const std::array<std::uint32_t, 16>& palette,
                       int source_row, int left, int right, std::vector<std::uint32_t>& out) const {
    const std::uint8_t* row = framebuffer.data() + static_cast<std::size_t>(source_row) * framebuffer_width_;
    for (int x = left; x <= right; ++x) {
        const Tap t = columns_[static_cast<std::size_t>(x)];
        const std::uint32_t c = palette[row[t.first] & 15];
        out[static_cast<std::size_t>(x)] = t.weight < 256 ? mix(c, palette[row[t.first + 1] & 15], t.weight) : c;
    }
}

void Scaler::draw(std::span<const std::uint8_t> framebuffer, const std::array<std::uint32_t, 16>& palette,
                  const Rect& area, std::uint32_t* pixels, int pitch) {
    if (framebuffer.size() < static_cast<std::size_t>(framebuffer_width_) * framebuffer_height_) return;
    const Rect shown{viewport_.x, viewport_.y, viewport_.x + viewport_.width - 1, viewport_.y + viewport_.height - 1};
    const Rect inside = intersect(area, shown);
    if (inside.empty()) return;
    // Viewport columns and rows.
    const int left = inside.left - viewport_.x;
    const int right = inside.right - viewport_.x;
    const std::size_t count = static_cast<std::size_t>(right - left + 1);
    // Neighbouring output rows mostly show the same framebuffer rows, so the
    // last two rows scaled across are kept.
    int upper_row = -1;
    int lower_row = -1;
    for (int y = inside.top - viewport_.y; y <= inside.bottom - viewport_.y; ++y) {
        const Tap t = rows_[static_cast<std::size_t>(y)];
        if (upper_row != t.first) {
            if (lower_row == t.first) {
                std::swap(upper_, lower_);
                std::swap(upper_row, lower_row);
            } else {
                scale_row(framebuffer, palette, t.first, left, right, upper_);
                upper_row = t.first;
            }
        }
        std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y + viewport_.y) * pitch + inside.left;
        if (t.weight == 256) {
            std::memcpy(out, upper_.data() + left, count * sizeof(std::uint32_t));
            continue;
        }
        if (lower_row != t.first + 1) {
            scale_row(framebuffer, palette, t.first + 1, left, right, lower_);
            lower_row = t.first + 1;
        }
        for (std::size_t i = 0; i < count; ++i) out[i] = mix(upper_[left + i], lower_[left + i], t.weight);
    }
}

}  // namespace endplate::platform
