// is_white_space against the 25 of the white-space set; and the walk that
// converts the whole line against the reference splitter's tokens,
// converted one by one. The line is made well-formed first, as the reader's
// check makes it for the program; the raw bytes go to the walk too.
#include <algorithm>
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

    // Bytes that are no UTF-8 only reach the walk from a direct caller: it
    // must still stay inside them, which the sanitizer sees, and every form
    // must take the same tokens of them.
    const auto forms = sum64::available_forms();
    sum64::Numbers first_values;
    const auto first_appended = append_token_values(*forms.front(), bytes, first_values);
    for (const sum64::TextForm* form : forms.subspan(1)) {
        sum64::Numbers numbers;
        const auto appended = append_token_values(*form, bytes, numbers);
        require(appended == first_appended, "the forms' outcomes on bytes that are no UTF-8");
        require(numbers.size() == first_values.size() &&
                    std::equal(numbers.data(), numbers.data() + numbers.size(), first_values.data()),
                "the forms' values on bytes that are no UTF-8");
    }

    const std::string line = sum64::reference::well_formed_part(bytes);
    const std::vector<std::string_view> expected = sum64::reference::split_tokens(line);

    // The whole line's values in one walk, as token by token, in every form
    // of the walk that this machine runs.
    for (const sum64::TextForm* form : sum64::available_forms()) {
        sum64::Numbers numbers;
        const auto appended = append_token_values(*form, line, numbers);
        std::size_t converted = 0;
        for (const std::string_view token : expected) {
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
