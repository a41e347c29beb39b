// libFuzzer entry point for the glyph file reader of the glyph cache and
// of builds without FreeType.

#include <cstddef>
#include <cstdint>

#include "fuzz/glyph_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    endplate::platform::fuzz_glyph_file(data, size);
    return 0;
}
