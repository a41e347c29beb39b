// libFuzzer entry point for the hardcopy profile reader.

#include <cstddef>
#include <cstdint>

#include "fuzz/profile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    endplate::platform::fuzz_hardcopy_profile(data, size);
    return 0;
}
