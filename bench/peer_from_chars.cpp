// A peer a user might write: the first line with std::getline, split at ASCII
// blanks, every token through std::from_chars, the sum of the first two.
// It checks neither UTF-8 nor the Unicode white-space set.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    std::getline(std::cin, line);
    std::vector<std::int64_t> numbers;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p != end) {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
        if (p == end) break;
        if (*p == '+') ++p;
        std::int64_t value;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc() || (next != end && *next != ' ' && *next != '\t' && *next != '\r')) return 1;
        numbers.push_back(value);
        p = next;
    }
    if (numbers.size() < 2) return 1;
    std::cout << numbers[0] + numbers[1] << '\n';
}
