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

// The framebuffer at 4:3, centred in an output of the given size. Where
// twice its size or more fits, it is shown at the largest whole scale that
// fits, the sharpest picture; otherwise (a 1366 x 768 screen holds 1 x but
// not 2 x) it is scaled to fill the output, up or down. The window opens at
// the size this gives for the usable desktop, so a whole scale is the rule
// on screens large enough for it.
Viewport fit_viewport(int framebuffer_width, int output_width, int output_height);

// An output of `output_extent` pixels shown in a window `window_extent`
// screen units across (more pixels than units on a high-DPI desktop): the
// output pixel under the window position `window_position`.
int window_to_output(int window_position, int window_extent, int output_extent);

struct FramebufferPoint {
    int x = 0;
    int y = 0;
};

// The framebuffer pixel under an output pixel, clamped to the framebuffer
// when the point lies on the border around it.
FramebufferPoint to_framebuffer(const Viewport& viewport, int framebuffer_width, int framebuffer_height,
                                int output_x, int output_y);

}  // namespace endplate::platform
