// Layer diagnostics/.
// The gate's rules, over files as bytes and identities; the system's calls
// are in debug_files_posix.cpp.
#include "diagnostics/debug_files.hpp"

#include <algorithm>

namespace sum64 {
namespace {

// The tables of CRC-32 (the reflected polynomial 0xEDB88320), eight bytes a step.
constexpr auto crc_tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        tables[0][byte] = crc;
    }
    for (std::size_t table = 1; table < tables.size(); ++table) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            tables[table][byte] = (tables[table - 1][byte] >> 8) ^ tables[0][tables[table - 1][byte] & 0xFF];
        }
    }
    return tables;
}();

std::uint32_t add_to_crc(std::uint32_t crc, std::span<const unsigned char> bytes) noexcept {
    const auto& t = crc_tables;
    while (bytes.size() >= 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                         std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[4]] ^
              t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        bytes = bytes.subspan(8);
    }
    for (const unsigned char byte : bytes) crc = (crc >> 8) ^ t[0][(crc ^ byte) & 0xFF];
    return crc;
}

// A path assembled in place; nothing once it no longer fits.
class PathText {
public:
    explicit PathText(std::span<char> bytes) noexcept : bytes_(bytes) {}
    PathText& add(std::string_view piece) noexcept {
        fits_ = fits_ && piece.size() < bytes_.size() - length_;
        if (fits_) length_ += piece.copy(bytes_.data() + length_, piece.size());
        return *this;
    }
    // The path with its NUL; null when it did not fit.
    const char* path() noexcept {
        if (!fits_ || bytes_.empty()) return nullptr;
        bytes_[length_] = '\0';
        return bytes_.data();
    }

private:
    std::span<char> bytes_;
    std::size_t length_ = 0;
    bool fits_ = true;
};

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

std::optional<std::uint32_t> debug_link_crc_of(const ByteSource& file) noexcept {
    std::array<unsigned char, 16384> block;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint64_t offset = 0; offset < file.size();) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), file.size() - offset));
        if (!file.read_at(offset, block.data(), length)) return std::nullopt;
        crc = add_to_crc(crc, {block.data(), length});
        offset += length;
    }
    return ~crc;
}

std::optional<std::uint32_t> CrcCache::crc_of(const OpenedFile& file) noexcept {
    const FileIdentity identity = file.identity();
    for (const Entry& entry : entries_) {
        if (entry.identity.is_same_content(identity)) return entry.crc;
    }
    const std::optional<std::uint32_t> crc = debug_link_crc_of(file);
    if (crc) entries_[next_++ % entries_.size()] = {identity, *crc};
    return crc;
}

bool is_debug_file_of(const OpenedFile& file, const OpenedFile& module, CrcCache& crcs) noexcept {
    if (file.identity().is_same_file(module.identity())) return true;
    const std::optional<ElfFacts> module_facts = read_elf_facts(module);
    return module_facts && is_separate_debug_file_of(file, *module_facts, crcs);
}

bool is_separate_debug_file_of(const OpenedFile& file, const ElfFacts& module, CrcCache& crcs) noexcept {
    if (module.has_debug_information) return false;
    if (module.debug_link_name().empty()) return true;
    const std::optional<std::uint32_t> crc = crcs.crc_of(file);
    return crc && *crc == module.debug_link_crc;
}

const char* build_id_debug_path(const BuildId& id, std::span<char> path) noexcept {
    if (id.size < 2) return nullptr;
    PathText text(path);
    text.add(debug_root).add("/.build-id/");
    for (std::size_t i = 0; i < id.size; ++i) {
        if (i == 1) text.add("/");
        const char digits[] = {hex_digits[id.bytes[i] >> 4], hex_digits[id.bytes[i] & 15]};
        text.add({digits, 2});
    }
    return text.add(".debug").path();
}

const char* debug_link_path(std::size_t place, std::string_view program_path, std::string_view link_name,
                            std::span<char> path) noexcept {
    const std::string_view folder = program_path.substr(0, program_path.rfind('/') + 1);
    PathText text(path);
    if (place == 2) text.add(debug_root);
    text.add(folder);
    if (place == 1) text.add(".debug/");
    return text.add(link_name).path();
}

}  // namespace sum64
