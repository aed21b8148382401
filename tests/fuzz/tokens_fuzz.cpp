// split_tokens and is_white_space against decoding the line and comparing
// each code point with the 25 of the white-space set; and the walk that
// converts the whole line against converting its tokens one by one. The
// line is made well-formed first, as the reader's check makes it for the
// program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/difference.hpp"
#include "tests/reference/tokens_reference.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"
#include "text/token_values.hpp"
#include "text/tokens.hpp"
#include "text/white_space.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using sum64::fuzz::require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any 32-bit value, beyond U+10FFFF too, and its low bits, which fall
    // among the code points.
    if (size >= 4) {
        std::uint32_t value;
        std::memcpy(&value, data, sizeof value);
        for (const char32_t code_point : {value, value & 0x1FFFFFu, value & 0xFFFFu}) {
            require(sum64::is_white_space(code_point) == sum64::reference::is_white_space(code_point),
                    "is_white_space");
        }
    }

    // Bytes that are no UTF-8 only reach the splitter from a direct caller:
    // it must still stay inside the line.
    for (const std::string_view token : sum64::split_tokens(bytes)) {
        require(!token.empty() && token.data() >= bytes.data() &&
                    token.data() + token.size() <= bytes.data() + bytes.size(),
                "a token outside the bytes");
    }

    const std::string line = sum64::reference::well_formed_part(bytes);
    const std::vector<std::string_view> expected = sum64::reference::split_tokens(line);
    std::size_t index = 0;
    for (const std::string_view token : sum64::split_tokens(line)) {
        require(index < expected.size(), "a token too many");
        // The same stretch of the line, not only the same bytes.
        require(token.data() == expected[index].data() && token.size() == expected[index].size(), "token");
        ++index;
    }
    require(index == expected.size(), "a token missing");

    // The whole line's values in one walk, as token by token, in every form
    // of the walk that this machine runs.
    for (const sum64::TextForm* form : sum64::available_forms()) {
        sum64::Numbers numbers;
        const auto appended = form->append_token_values(line, numbers);
        std::size_t converted = 0;
        for (const std::string_view token : sum64::split_tokens(line)) {
            const auto value = sum64::parse_integer_token(token);
            if (!value) {
                require(!appended && appended.error() == value.error(), "the failing token's error");
                break;
            }
            require(converted < numbers.size() && numbers[converted] == *value, "a value");
            ++converted;
        }
        require(converted == numbers.size(), "the number of values");
        if (converted == expected.size()) require(appended.has_value(), "a failure without a failing token");
    }
    return 0;
}
