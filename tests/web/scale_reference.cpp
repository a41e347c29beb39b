// The desktop window's picture for the page's tests: a framebuffer's
// colours scaled into the room of an output the way the window fits and
// scales it, from the window's own code.
//
//   endplate-scale-reference IN.rgba WIDTH HEIGHT ROOM_WIDTH ROOM_HEIGHT OUT.rgba
//
// IN holds WIDTH x HEIGHT pixels of 4 bytes (R, G, B, A) in 16 colours or
// fewer; OUT receives the viewport's pixels alike, and the viewport's width
// and height are written to standard output.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/backends/scaler.h"
#include "platform/backends/viewport.h"

int main(int argc, char** argv) {
    using namespace endplate::platform;
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s IN.rgba WIDTH HEIGHT ROOM_WIDTH ROOM_HEIGHT OUT.rgba\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> rgba{std::istreambuf_iterator<char>(in), {}};
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        std::fprintf(stderr, "%s does not hold %d x %d pixels\n", argv[1], width, height);
        return 1;
    }
    // The colours as palette indices; the palette holds 0xAARRGGBB.
    std::array<std::uint32_t, 16> palette{};
    int colours = 0;
    std::vector<std::uint8_t> framebuffer(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < framebuffer.size(); ++i) {
        const std::uint32_t c = 0xFF000000u | (static_cast<std::uint32_t>(rgba[i * 4]) << 16) |
                                (static_cast<std::uint32_t>(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
        int k = 0;
        while (k < colours && palette[static_cast<std::size_t>(k)] != c) ++k;
        if (k == colours) {
            if (colours == 16) {
                std::fprintf(stderr, "%s has more than 16 colours\n", argv[1]);
                return 1;
            }
            palette[static_cast<std::size_t>(colours++)] = c;
        }
        framebuffer[i] = static_cast<std::uint8_t>(k);
    }
    Viewport v = fit_viewport(width, std::atoi(argv[4]), std::atoi(argv[5]));
    v.x = v.y = 0;
    Scaler scaler;
    scaler.configure(width, height, v);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(v.width) * v.height);
    scaler.draw(framebuffer, palette, {0, 0, v.width - 1, v.height - 1}, out.data(), v.width);
    std::ofstream file(argv[6], std::ios::binary);
    for (const std::uint32_t c : out) {
        const char bytes[4] = {static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                               static_cast<char>(c & 0xFF), static_cast<char>(0xFF)};
        file.write(bytes, 4);
    }
    std::printf("%d %d\n", v.width, v.height);
    return file ? 0 : 1;
}
