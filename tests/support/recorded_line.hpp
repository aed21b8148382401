// An input line for the reader's tests: it records each piece it is handed
// and has the line drop all but the last `keep` bytes, or none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams/standard_input.hpp"

namespace sum64 {

class RecordedLine final : public InputLine {
public:
    struct Handing {
        std::string appended;
        bool ended;
        friend bool operator==(const Handing&, const Handing&) = default;
    };

    explicit RecordedLine(std::optional<std::size_t> keep = std::nullopt) : keep_(keep) {}

    std::size_t take(std::string_view appended, bool ended) override {
        handings.push_back({std::string(appended), ended});
        if (!keep_ || appended.size() <= *keep_) return 0;
        return appended.size() - *keep_;
    }

    std::string kept() const { return std::string(text.data(), text.size()); }

    std::vector<Handing> handings;

private:
    std::optional<std::size_t> keep_;
};

}  // namespace sum64
