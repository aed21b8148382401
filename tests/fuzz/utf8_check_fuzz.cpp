// The reader's UTF-8 check against the byte-by-byte grammar of RFC 3629.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/utf8.hpp"
#include "tests/fuzz/difference.hpp"
#include "tests/reference/utf8_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sum64::fuzz::require(sum64::is_well_formed_utf8(bytes) == sum64::reference::is_well_formed_utf8(bytes),
                         "is_well_formed_utf8");
    return 0;
}
