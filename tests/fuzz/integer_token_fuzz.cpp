// parse_integer_token against decimal arithmetic on the token's text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tests/fuzz/difference.hpp"
#include "tests/reference/integer_reference.hpp"
#include "text/integer_token.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using sum64::fuzz::require;
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    const auto parsed = sum64::parse_integer_token(token);
    const auto expected = sum64::reference::parse_integer_token(token);
    require(parsed.has_value() == expected.value.has_value(), "value or error");
    if (parsed) {
        require(*parsed == *expected.value, "value");
    } else {
        require(std::to_underlying(parsed.error().kind) == std::to_underlying(expected.kind), "kind");
    }
    return 0;
}
