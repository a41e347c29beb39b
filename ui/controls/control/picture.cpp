// The picture: its rectangle from the image's size, and the image read and
// decoded at each full drawing.

#include "ui/controls/control/picture.h"

#include <algorithm>
#include <span>
#include <vector>

#include "ui/resource/pcx.h"
#include "ui/resource/regular_file.h"

namespace endplate::ui {

void lay_out(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::PictureAttributes& pic) {
    lay_out_label(c, env);
    const int x = c.control_x, y = c.control_y;
    c.control_rect = to_rect16({x, y, x + pic.image_width - 1, y + pic.image_height - 1});
}

// The image is read from the file on every drawing, by the kit's rule for
// files: a regular file only, and no more than the picture's stored length.
void draw(const ControlEnv& env, uir::ControlRecord& c, ControlState&, uir::PictureAttributes& pic,
          const DrawPass& pass) {
    draw_label(pass, env, c);
    if (!pass.full) return;
    const std::size_t length = std::min<std::size_t>(pic.image_length, uir::resource_file_limit);
    auto read = uir::read_regular_file_part(pic.image_path, pic.image_position, length);
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
    if (bytes == nullptr) return;
    uir::PcxImage image;
    uir::decode_pcx(*bytes, image);
    for (int row = 0; row < image.rows_decoded; ++row) {
        const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.width;
        pass.painter.blit_row(c.control_x, c.control_y + row,
                              std::span<const std::uint8_t>(&*begin, static_cast<std::size_t>(image.width)));
    }
}

}  // namespace endplate::ui
