// The reader's UTF-8 check against the byte-by-byte grammar of RFC 3629, on
// the whole input and on the same bytes in pieces, as refills bring them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/difference.hpp"
#include "tests/reference/utf8_reference.hpp"
#include "text/forms.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool well_formed = sum64::reference::is_well_formed_utf8(bytes);
    sum64::fuzz::require(sum64::is_well_formed_utf8(bytes) == well_formed, "is_well_formed_utf8");
    if (size == 0) return 0;
    // The first byte sets the pieces' length: short ones for the automaton,
    // long ones for the lanes, and characters cut anywhere between them.
    const std::size_t length = std::size_t{data[0]} + 1;
    sum64::Utf8Check check;
    for (std::size_t at = 0; at < size; at += length) check.add(bytes.substr(at, length));
    sum64::fuzz::require(check.well_formed() == well_formed, "Utf8Check in pieces");
    // Every form of the lanes that this machine runs, on the same bytes: a
    // fault exactly where the bytes are not the start of a well-formed text.
    if (bytes.size() >= static_cast<std::size_t>(sum64::utf8_lanes_from)) {
        const bool fault = !sum64::reference::is_well_formed_utf8_start(bytes);
        for (const sum64::TextForm* form : sum64::available_forms()) {
            sum64::fuzz::require(form->has_utf8_fault(data, data + size) == fault, "a form of the lanes");
        }
    }
    return 0;
}
