#include "tests/support/end_to_end_cases.hpp"

#include <cstdio>

namespace sum64::end_to_end {
namespace {

constexpr std::string_view run_file = "sum/main.cpp";
constexpr std::string_view invalid_utf8 =
    ": StreamError { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }";

std::string index_message(int length, int index) {
    return "index out of bounds: the len is " + std::to_string(length) + " but the index is " + std::to_string(index);
}

Case sum(std::string name, std::string input, std::string output) {
    return {std::move(name), std::move(input), std::move(output), "", 0};
}

Case failure(std::string name, std::string input, std::string_view message) {
    return {std::move(name), std::move(input), "", report(run_file, message), 101};
}

Case bad_token(std::string name, std::string input, std::string_view kind) {
    return failure(std::move(name), std::move(input),
                   "请输入有效整数: IntegerParseError { kind: " + std::string(kind) + " }");
}

// A line of `length` bytes: 3, 4, then zeros spaced by U+3000 so that the
// three-byte white space falls across the reader's 12288-byte refills.
std::string long_line(std::size_t length) {
    std::string line = "3 4";
    while (line.size() + 5 <= length)
        line +=
            "\xE3\x80\x80"
            "0";
    while (line.size() + 1 < length) line += ' ';
    line += '\n';
    return line;
}

std::vector<Case> make_cases() {
    std::vector<Case> cases = {
        sum("line feed", "3 4\n", "7\n"),
        sum("no line feed", "3 4", "7\n"),
        sum("carriage return", "3 4\r\n", "7\n"),
        sum("negative", "-5 3\n", "-2\n"),
        sum("plus signs", "+5 +6\n", "11\n"),
        sum("zeros", "0 0\n", "0\n"),
        sum("negative zero", "-0 0\n", "0\n"),
        sum("third token unused", "1 2 3\n", "3\n"),
        sum("largest", "9223372036854775807 0\n", "9223372036854775807\n"),
        sum("smallest sum", "-9223372036854775807 -1\n", "-9223372036854775808\n"),
        sum("extremes", "9223372036854775807 -9223372036854775808\n", "-1\n"),
        sum("leading zeros", "0000000000000000000009223372036854775807 -007\n", "9223372036854775800\n"),
        sum("second line unread", "3 4\nnot a number \xFF\n", "7\n"),
        sum("unicode white space",
            "\xE3\x80\x80"
            "12\xC2\xA0"
            "34\t56 \r\n",
            "46\n"),
        sum("next line and separators",
            "1\xC2\x85"
            "2\xE2\x80\xA8"
            "3\xE2\x81\x9F"
            "4\n",
            "3\n"),
        sum("vertical tab and form feed",
            "1\x0B"
            "2\x0C"
            "3\n",
            "3\n"),
        sum("mixed white space run", "1   \t\t2\n", "3\n"),
        sum("ogham and hair space",
            "\xE1\x9A\x80"
            "5\xE2\x80\x8A"
            "6\xE2\x80\xAF\n",
            "11\n"),
        sum("500000-byte line", long_line(500000), "7\n"),
        sum("long line without line feed", long_line(100000).substr(0, 99999), "7\n"),
        // A valid token of any length: a megabyte of leading zeros, across
        // many refills.
        sum("megabyte of leading zeros", "1 " + std::string(1 << 20, '0') + "41\n", "42\n"),
        sum("nineteen digits across refills", "1" + std::string(12280, ' ') + "1234567890123456789\n",
            "1234567890123456790\n"),

        failure("empty input", "", index_message(0, 0)),
        failure("lone line feed", "\n", index_message(0, 0)),
        failure("white space only", " \t\xE3\x80\x80\r\n", index_message(0, 0)),
        failure("one token", "5\n", index_message(1, 1)),
        failure("one token per line", "1\n2\n", index_message(1, 1)),
        failure("positive overflow", "9223372036854775807 1\n", "attempt to add with overflow"),
        failure("negative overflow", "-9223372036854775808 -1\n", "attempt to add with overflow"),
        failure("lone 0xFF", "\xFF\n", invalid_utf8),
        failure("overlong slash", "1 \xC0\xAF\n", invalid_utf8),
        failure("encoded surrogate", "\xED\xA0\x80 1 2\n", invalid_utf8),
        failure("truncated at the end", "1 2 \xE3\x80", invalid_utf8),
        failure("above U+10FFFF", "1 2 \xF4\x90\x80\x80\n", invalid_utf8),
        // Inside a long line, and across the reader's 12288-byte refills.
        failure("surrogate deep in a long line", long_line(100000).insert(50003, "\xED\xA0\x80"), invalid_utf8),
        failure("overlong form across refills", "3 4" + std::string(12284, ' ') + "\xE0\x9F\xBF 5\n", invalid_utf8),
        failure("long line ending inside a character", long_line(30000).substr(0, 29999) + "\xF0\x9F\x98",
                invalid_utf8),

        // The whole line is checked, whatever its tokens: a malformed byte
        // wins over a bad token before it.
        failure("bad token, then a malformed byte refills later",
                "1 x 2" + long_line(40000).substr(0, 39999) + "\xFF\n", invalid_utf8),
        failure("megabyte token, then a malformed byte", "1 " + std::string(1 << 20, '0') + "\xC0\xAF\n", invalid_utf8),

        bad_token("third token bad", "1 2 x\n", "InvalidDigit"),
        // The first bad token's error, however far the line goes on.
        bad_token("bad token, then another refills later",
                  "1 2 x" + long_line(40000).substr(0, 39999) + " 99999999999999999999\n", "InvalidDigit"),
        bad_token("megabyte token, then a letter", "1 " + std::string(1 << 20, '0') + "x 2\n", "InvalidDigit"),
        bad_token("third token too large", "1 2 99999999999999999999\n", "PosOverflow"),
        bad_token("too small", "-99999999999999999999 1\n", "NegOverflow"),
        bad_token("zero width space joins",
                  "1\xE2\x80\x8B"
                  "2 3\n",
                  "InvalidDigit"),
        bad_token("byte order mark joins",
                  "\xEF\xBB\xBF"
                  "1 2\n",
                  "InvalidDigit"),
        bad_token("information separator joins",
                  "1\x1C"
                  "2 3\n",
                  "InvalidDigit"),
        bad_token("full-width digits", "\xEF\xBC\x91 \xEF\xBC\x92\n", "InvalidDigit"),
        bad_token("lone sign", "+ 1\n", "InvalidDigit"),
        bad_token("double sign", "--1 1\n", "InvalidDigit"),
        bad_token("hex prefix", "0x10 1\n", "InvalidDigit"),
        bad_token("NUL inside",
                  std::string("1\0"
                              "2 3\n",
                              6),
                  "InvalidDigit"),
        bad_token("overflow before a letter", "9223372036854775808x 1\n", "PosOverflow"),
        bad_token("letter where overflow begins", "922337203685477580x 1\n", "InvalidDigit"),
    };
    return cases;
}

}  // namespace

const std::vector<Case>& portable_cases() {
    static const std::vector<Case> cases = make_cases();
    return cases;
}

std::string report_lines(std::string_view file, std::string_view message) {
    return "\nthread 'main' failed at " + std::string(file) + ":#:#:\n" + std::string(message) + "\n";
}

std::string report(std::string_view file, std::string_view message) {
    return report_lines(file, message) + std::string(hint_line);
}

bool matches_pattern(std::string_view pattern, std::string_view actual) {
    std::size_t at = 0;
    for (const char expected : pattern) {
        if (expected != '#') {
            if (at == actual.size() || actual[at] != expected) return false;
            ++at;
            continue;
        }
        const std::size_t digits_start = at;
        while (at < actual.size() && actual[at] >= '0' && actual[at] <= '9') ++at;
        if (at == digits_start) return false;
    }
    return at == actual.size();
}

std::string printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace sum64::end_to_end
