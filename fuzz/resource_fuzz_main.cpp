// libFuzzer entry point for the resource file reader.

#include <cstddef>
#include <cstdint>

#include "fuzz/resource_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    endplate::uir::fuzz_resource_file(data, size);
    return 0;
}
