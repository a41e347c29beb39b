#pragma once

#include <cstddef>
#include <cstdint>

namespace endplate::platform {

// Reads `data` as a hardcopy profile and checks what the reader promises:
// an error names a line of the text, on one line; a profile it accepts has
// its page, margins and device in range, and renders as a PostScript page
// without a number that is not finite; a blank line before the text changes
// nothing but the line of an error. Aborts on a broken property; a
// sanitizer reports the rest.
void fuzz_hardcopy_profile(const std::uint8_t* data, std::size_t size);

}  // namespace endplate::platform
