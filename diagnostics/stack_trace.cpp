// Layer diagnostics/.
#include "diagnostics/stack_trace.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "base/number_text.hpp"
#include "diagnostics/line_text.hpp"
#include "diagnostics/stack_walk.hpp"
#include "streams/standard_streams.hpp"

// The compiler runtime's demangler in the form that writes through a
// callback and takes no heap memory; libstdc++ holds it under this name,
// which is the runtime's to reserve.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __gcclibcxx_demangle_callback(const char* mangled, void (*write)(const char*, std::size_t, void*),
                                             void* context);

namespace sum64 {
namespace {

constexpr std::size_t frame_limit = 100;
constexpr std::size_t address_digits = 2 * sizeof(std::uintptr_t);

bool write_line(LineText& line) noexcept { return write_to_standard_error(line.view_with_line_feed()).has_value(); }

void add_piece(const char* piece, std::size_t size, void* text) { static_cast<LineText*>(text)->add({piece, size}); }

// The readable form of a mangled name; the name as it is where it is none or
// the demangler fails.
void add_function_name(LineText& line, std::string_view symbol) noexcept {
    if (symbol.starts_with("_Z")) {
        std::array<char, 4096> mangled;
        if (symbol.size() < mangled.size()) {
            mangled[symbol.copy(mangled.data(), symbol.size())] = '\0';
            LineText readable;
            if (__gcclibcxx_demangle_callback(mangled.data(), add_piece, &readable) == 0) {
                line.add_from_debug_file(readable.view());
                return;
            }
        }
    }
    line.add_from_debug_file(symbol);
}

// The debug information names the program's files from the build's working
// folder, which the build maps to ".".
std::string_view repository_path(std::string_view file) noexcept {
    while (file.starts_with("./")) file.remove_prefix(2);
    return file;
}

// Writes the frames of one return address, numbering on from `next_index`.
class FrameWriter final : public CodeFrameTaker {
public:
    FrameWriter(std::size_t& next_index, std::uintptr_t address) noexcept
        : next_index_(next_index), address_(address) {}

    bool take(const CodeFrame& frame) noexcept override {
        ++taken_;
        LineText heading;
        add_heading(heading);
        if (!frame.name.empty()) {
            heading.add(" - ");
            add_function_name(heading, frame.name);
        }
        written_ = write_line(heading);
        if (written_ && !frame.file.empty()) {
            LineText position = position_line(repository_path(frame.file), frame.line);
            written_ = write_line(position);
        }
        return written_;
    }

    // The frame line alone, where nothing is known of the address.
    bool finish() noexcept {
        if (taken_ > 0) return written_;
        LineText heading;
        add_heading(heading);
        return write_line(heading);
    }

private:
    void add_heading(LineText& text) noexcept {
        const NumberText number = NumberText::decimal(next_index_++);
        text.pad_to(4 - std::min<std::size_t>(4, number.view().size()));
        text.add(number.view());
        text.add(": 0x");
        text.add(NumberText::hexadecimal(address_, address_digits).view());
    }

    std::size_t& next_index_;
    std::uintptr_t address_;
    std::size_t taken_ = 0;
    bool written_ = true;
};

// The program's own frames: from the failed check's to the caller of the
// entry. A bound that cannot be found leaves the frames on that side shown.
std::span<const std::uintptr_t> short_part(std::span<const std::uintptr_t> frames, const TraceBounds& bounds) {
    const auto check = std::find(frames.begin(), frames.end(), bounds.failing_check);
    if (check != frames.end()) frames = frames.subspan(static_cast<std::size_t>(check - frames.begin()));
    for (std::size_t index = 0; index + 1 < frames.size(); ++index) {
        if (function_start(frames[index]) == bounds.entry) return frames.first(index + 2);
    }
    return frames;
}

}  // namespace

void write_stack_trace(StackTraceSetting setting, const TraceBounds& bounds) {
    std::array<std::uintptr_t, frame_limit> frames;
    std::span<const std::uintptr_t> shown(frames.data(), walk_stack(frames));
    if (setting == StackTraceSetting::short_trace) shown = short_part(shown, bounds);
    if (!write_to_standard_error("stack backtrace:\n")) return;
    std::size_t next_index = 0;
    for (const std::uintptr_t address : shown) {
        FrameWriter writer(next_index, address);
        // A return address may be the first byte after its call's function.
        describe_code(address - 1, writer);
        if (!writer.finish()) return;
    }
    if (setting == StackTraceSetting::short_trace) {
        (void)write_to_standard_error(
            "note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame\n");
    }
}

}  // namespace sum64
