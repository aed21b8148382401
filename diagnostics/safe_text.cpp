// Layer diagnostics/.
#include "diagnostics/safe_text.hpp"

#include "text/utf8.hpp"

namespace sum64 {
namespace {

// The length that a lead byte announces; 0 for a byte that leads nothing.
std::size_t announced_length(unsigned char lead) noexcept {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

CharacterAt character_at(std::string_view text) noexcept {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = announced_length(lead);
    if (length == 0 || length > text.size() || !is_well_formed_utf8(text.substr(0, length))) return {1, false};
    const bool c0_control = lead < 0x20 || lead == 0x7F;
    // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
    const bool c1_control = lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    return {length, !c0_control && !c1_control};
}

}  // namespace sum64
