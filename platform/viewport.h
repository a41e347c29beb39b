#pragma once

namespace endplate::platform {

// Where the framebuffer lands in a window, in the window's pixels. Every
// display is shown at the 4:3 shape of the screen it stands for, so the
// 640 x 350 and 720 x 348 framebuffers get taller pixels than wide.
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Viewport&) const = default;
};

// The largest whole factor k for which the framebuffer, k x its width across
// and shown at 4:3, fits in `available_width` x `available_height`; at least 1.
int window_scale(int framebuffer_width, int available_width, int available_height);

// The framebuffer at 4:3, centred in an output of the given size: the
// largest whole scale that fits, or scaled down to fit when not even 1 does.
Viewport fit_viewport(int framebuffer_width, int output_width, int output_height);

struct FramebufferPoint {
    int x = 0;
    int y = 0;
};

// The framebuffer pixel under an output pixel, clamped to the framebuffer
// when the point lies on the border around it.
FramebufferPoint to_framebuffer(const Viewport& viewport, int framebuffer_width, int framebuffer_height,
                                int output_x, int output_y);

}  // namespace endplate::platform
