#include "platform/backends/viewport.h"

#include <algorithm>

namespace endplate::platform {

namespace {

// The height of a picture `width` pixels across at 4:3.
int shown_height(int width) { return width * 3 / 4; }

int largest_scale(int framebuffer_width, int width, int height) {
    if (framebuffer_width <= 0) return 0;
    return std::min(width / framebuffer_width, height * 4 / (3 * framebuffer_width));
}

}  // namespace

Viewport fit_viewport(int framebuffer_width, int output_width, int output_height) {
    const int k = largest_scale(framebuffer_width, output_width, output_height);
    Viewport v;
    if (k >= 2) {
        v.width = k * framebuffer_width;
        v.height = shown_height(v.width);
    } else {
        v.width = std::max(1, std::min(output_width, output_height * 4 / 3));
        v.height = std::max(1, shown_height(v.width));
    }
    v.x = (output_width - v.width) / 2;
    v.y = (output_height - v.height) / 2;
    return v;
}

int window_to_output(int window_position, int window_extent, int output_extent) {
    if (window_extent <= 0 || output_extent == window_extent) return window_position;
    return static_cast<int>(static_cast<long long>(window_position) * output_extent / window_extent);
}

FramebufferPoint to_framebuffer(const Viewport& viewport, int framebuffer_width, int framebuffer_height,
                                int output_x, int output_y) {
    auto map = [](int p, int origin, int extent, int size) {
        if (extent <= 0) return 0;
        const long long offset = static_cast<long long>(p - origin) * size;
        const long long q = offset >= 0 ? offset / extent : -1;
        return static_cast<int>(std::clamp<long long>(q, 0, size - 1));
    };
    return {map(output_x, viewport.x, viewport.width, framebuffer_width),
            map(output_y, viewport.y, viewport.height, framebuffer_height)};
}

}  // namespace endplate::platform
