#include "tests/support/token_outcome.hpp"

#include "tests/reference/tokens_reference.hpp"

namespace sum64::test_support {

TokenOutcome token_by_token(std::string_view line) {
    TokenOutcome outcome;
    for (const std::string_view token : reference::split_tokens(line)) {
        const auto value = parse_integer_token(token);
        if (!value) {
            outcome.error = value.error();
            break;
        }
        outcome.values.push_back(*value);
    }
    return outcome;
}

const std::vector<std::string>& white_space_samples() {
    static const std::vector<std::string> samples = {" ",
                                                     "\t",
                                                     "\n",
                                                     "\r\n",
                                                     "  ",
                                                     "\xE3\x80\x80",
                                                     "\xC2\xA0",
                                                     "\xE2\x80\xA8",
                                                     "\xC2\x85",
                                                     "\xE1\x9A\x80",
                                                     " \xE2\x80\x8A "};
    return samples;
}

}  // namespace sum64::test_support
