#pragma once

#include <cstddef>
#include <cstdint>

namespace endplate::uir {

// Decodes every panel and menu bar that `data` names, as the kit would load
// them, and the whole file as the description tools read it; checks that a
// file read whole writes back to bytes that read and write to the same
// bytes again. Aborts on a broken property; a sanitizer reports the rest.
void fuzz_resource_file(const std::uint8_t* data, std::size_t size);

}  // namespace endplate::uir
