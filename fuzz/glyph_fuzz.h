#pragma once

#include <cstddef>
#include <cstdint>

namespace endplate::platform {

// Reads `data` as a glyph file (as the glyph cache and the baked-file
// reader do), both as it is and with its checksum made right, so that
// damage reaches the fields behind the checksum; checks that whatever
// reads writes back to bytes that read and write to the same bytes again,
// and reads the data as the key's source lines too. Aborts on a broken
// property; a sanitizer reports the rest.
void fuzz_glyph_file(const std::uint8_t* data, std::size_t size);

}  // namespace endplate::platform
