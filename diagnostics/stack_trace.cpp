#include "diagnostics/stack_trace.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "base/number_text.hpp"
#include "diagnostics/stack_walk.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {
namespace {

constexpr std::size_t frame_limit = 100;
constexpr std::size_t address_digits = 2 * sizeof(std::uintptr_t);

// A line assembled in place, cut at its capacity.
class LineText {
public:
    void add(std::string_view piece) noexcept {
        const std::size_t room = bytes_.size() - length_;
        length_ += piece.copy(bytes_.data() + length_, std::min(room, piece.size()));
    }
    void pad_to(std::size_t column) noexcept {
        while (length_ < column && length_ < bytes_.size()) bytes_[length_++] = ' ';
    }
    std::string_view view() const noexcept { return {bytes_.data(), length_}; }

private:
    std::array<char, 1024> bytes_;
    std::size_t length_ = 0;
};

// The readable form of a mangled name; the raw name where it is none or the
// demangler fails.
void add_function_name(LineText& line, std::string_view symbol) noexcept {
    if (symbol.starts_with("_Z")) {
        int status = 0;
        char* const readable = abi::__cxa_demangle(symbol.data(), nullptr, nullptr, &status);
        if (readable != nullptr) {
            line.add(readable);
            std::free(readable);
            return;
        }
    }
    line.add(symbol);
}

bool write_frame(std::size_t index, std::uintptr_t address) {
    const NumberText number = NumberText::decimal(index);
    LineText line;
    line.pad_to(4 - std::min<std::size_t>(4, number.view().size()));
    line.add(number.view());
    line.add(": 0x");
    line.add(NumberText::hexadecimal(address, address_digits).view());
    // A return address may be the first byte after its call's function.
    std::array<char, 512> symbol_bytes;
    const std::string_view symbol = find_symbol(address - 1, symbol_bytes);
    if (!symbol.empty()) {
        line.add(" - ");
        add_function_name(line, symbol);
    }
    line.add("\n");
    return write_to_standard_error(line.view()).has_value();
}

}  // namespace

void write_stack_trace(StackTraceStyle style, std::uintptr_t failing_check) {
    std::array<std::uintptr_t, frame_limit> frames;
    std::span<const std::uintptr_t> shown(frames.data(), walk_stack(frames));
    if (style == StackTraceStyle::short_trace) {
        const auto check = std::find(shown.begin(), shown.end(), failing_check);
        if (check != shown.end()) shown = shown.subspan(static_cast<std::size_t>(check - shown.begin()));
    }
    if (!write_to_standard_error("stack backtrace:\n")) return;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (!write_frame(index, shown[index])) return;
    }
    if (style == StackTraceStyle::short_trace) {
        (void)write_to_standard_error(
            "note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame\n");
    }
}

}  // namespace sum64
