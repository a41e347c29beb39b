// libFuzzer entry point for the PCX decoder of pictures.

#include <cstddef>
#include <cstdint>

#include "fuzz/pcx_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    endplate::uir::fuzz_pcx_image(data, size);
    return 0;
}
