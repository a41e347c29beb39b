#pragma once

#include <cstddef>
#include <cstdint>

namespace endplate::uir {

// Decodes `data` as a picture's PCX image and checks what the decoder
// promises: an image it accepts has every row, within the size limit, in 16
// colours, and bytes after its data change nothing; one it refuses keeps
// only whole rows, and the rows of a shortened copy are the first rows of
// the whole. An accepted image written again by the encoder decodes to the
// same pixels, and writes to the same bytes once more. Aborts on a broken
// property; a sanitizer reports the rest.
void fuzz_pcx_image(const std::uint8_t* data, std::size_t size);

}  // namespace endplate::uir
