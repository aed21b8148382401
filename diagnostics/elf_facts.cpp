// Layer diagnostics/.
#include "diagnostics/elf_facts.hpp"

// The format's own definitions; the file reads ELF on whatever system it is
// built for, and takes files of that machine's class and byte order only.
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace sum64 {
namespace {

constexpr bool is_64_bit = sizeof(void*) == 8;
using Header = std::conditional_t<is_64_bit, Elf64_Ehdr, Elf32_Ehdr>;
using Section = std::conditional_t<is_64_bit, Elf64_Shdr, Elf32_Shdr>;
using CompressionHeader = std::conditional_t<is_64_bit, Elf64_Chdr, Elf32_Chdr>;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char own_byte_order = ELFDATA2LSB;
#else
constexpr unsigned char own_byte_order = ELFDATA2MSB;
#endif
constexpr unsigned char own_class = is_64_bit ? ELFCLASS64 : ELFCLASS32;

// Whether [offset, offset + size) lies inside the file, without overflow.
bool inside(const ByteSource& file, std::uint64_t offset, std::uint64_t size) noexcept {
    return offset <= file.size() && size <= file.size() - offset;
}

class SectionTable {
public:
    SectionTable(const ByteSource& file, const Header& header) noexcept : file_(file), header_(header) {}

    bool read(std::size_t index, Section& section) const noexcept {
        return file_.read_at(header_.e_shoff + index * sizeof(Section), &section, sizeof section);
    }

private:
    const ByteSource& file_;
    const Header& header_;
};

// A table of NUL-terminated strings whose last byte is a NUL, so that no
// string read from it runs past its end.
bool is_string_table(const ByteSource& file, const Section& section) noexcept {
    char last = 1;
    return section.sh_type == SHT_STRTAB && section.sh_size > 0 && inside(file, section.sh_offset, section.sh_size) &&
           file.read_at(section.sh_offset + section.sh_size - 1, &last, 1) && last == '\0';
}

// The section names, held whole: a program's are a few hundred bytes.
class SectionNames {
public:
    bool read(const ByteSource& file, const Section& section) noexcept {
        size_ = section.sh_size;
        return is_string_table(file, section) && size_ <= bytes_.size() &&
               file.read_at(section.sh_offset, bytes_.data(), size_);
    }
    // The name at `offset`; nothing when it lies outside the table.
    std::optional<std::string_view> at(std::size_t offset) const noexcept {
        if (offset >= size_) return std::nullopt;
        return std::string_view(bytes_.data() + offset);  // the table ends in a NUL
    }

private:
    std::array<char, 4096> bytes_;
    std::size_t size_ = 0;
};

// What the gate takes from a section that the reader reads.
enum class SectionFact {
    none,
    build_id,
    debug_link,
    debug_information,
    refused,  // compressed mini debug information, which the gate does not check
};

// The sections that the reader finds by their names, whatever their type;
// a name takes the first row that it matches.
enum class Match { whole, prefix };
struct ReadSection {
    std::string_view name;
    Match match;
    SectionFact fact;
};
constexpr ReadSection sections_read_by_name[] = {
    {".note.gnu.build-id", Match::whole, SectionFact::build_id},
    {".gnu_debuglink", Match::whole, SectionFact::debug_link},
    {".gnu_debugdata", Match::whole, SectionFact::refused},
    {".gnu_debug", Match::prefix, SectionFact::none},  // the alternate link among them
    {".debug_info", Match::whole, SectionFact::debug_information},
    {".zdebug_info", Match::whole, SectionFact::debug_information},
    {".debug_", Match::prefix, SectionFact::none},
    {".zdebug_", Match::prefix, SectionFact::none},
};

// The row of a section that the reader reads; null for any other.
const ReadSection* read_by_name(std::string_view name) noexcept {
    for (const ReadSection& row : sections_read_by_name) {
        if (row.match == Match::whole ? name == row.name : name.starts_with(row.name)) return &row;
    }
    return nullptr;
}

// A compressed section's claimed size is reasonable and of a form the reader knows.
bool has_sound_compression(const ByteSource& file, const Section& section) noexcept {
    if ((section.sh_flags & SHF_COMPRESSED) == 0) return true;
    CompressionHeader compression;
    return section.sh_size >= sizeof compression && file.read_at(section.sh_offset, &compression, sizeof compression) &&
           compression.ch_type == ELFCOMPRESS_ZLIB && compression.ch_size <= largest_debug_section;
}

// An old-style compressed section: "ZLIB", then its size before
// compression, eight bytes, most significant first.
bool has_sound_old_compression(const ByteSource& file, const Section& section) noexcept {
    unsigned char header[12];
    if (section.sh_size < sizeof header || !file.read_at(section.sh_offset, header, sizeof header) ||
        std::memcmp(header, "ZLIB", 4) != 0) {
        return false;
    }
    std::uint64_t size = 0;
    for (std::size_t at = 4; at < sizeof header; ++at) size = size << 8 | header[at];
    return size <= largest_debug_section;
}

// The build ID note, whole and inside its section.
bool read_build_id(const ByteSource& file, const Section& section, BuildId& id) noexcept {
    std::array<unsigned char, 512> notes;
    if (section.sh_size > notes.size() || !file.read_at(section.sh_offset, notes.data(), section.sh_size)) return false;
    id = find_build_id({notes.data(), section.sh_size}, section.sh_addralign == 8 ? 8 : 4);
    return id.size > 0;
}

// The debug link: a NUL-terminated name, then at the next multiple of four
// the CRC of the debug file, both inside the section.
bool read_debug_link(const ByteSource& file, const Section& section, ElfFacts& facts) noexcept {
    std::array<char, 256 + 8> bytes{};
    // Bounded first: a 64-bit file's size is wider than a 32-bit size_t.
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(section.sh_size, bytes.size()));
    if (!file.read_at(section.sh_offset, bytes.data(), size)) return false;
    const auto name_length =
        static_cast<std::size_t>(std::find(bytes.data(), bytes.data() + size, '\0') - bytes.data());
    const std::size_t crc_at = (name_length + 4) / 4 * 4;
    if (name_length == 0 || name_length >= facts.debug_link.size() || crc_at + 4 > size) return false;
    std::memcpy(facts.debug_link.data(), bytes.data(), name_length);
    std::memcpy(&facts.debug_link_crc, bytes.data() + crc_at, 4);
    return true;
}

// Every section: its name inside the name table, its content inside the
// file, its compression sound; and the facts of the sections that name them.
bool read_sections(const ByteSource& file, const SectionTable& table, std::size_t count, const SectionNames& names,
                   ElfFacts& facts) noexcept {
    bool has_build_id_section = false;
    for (std::size_t index = 1; index < count; ++index) {
        Section section;
        if (!table.read(index, section)) return false;
        const std::optional<std::string_view> name = names.at(section.sh_name);
        if (!name) return false;
        // A section that the reader reads without content is damage.
        const ReadSection* const read = read_by_name(*name);
        if (section.sh_type == SHT_NOBITS) {
            if (read != nullptr) return false;
            continue;
        }
        if (!inside(file, section.sh_offset, section.sh_size)) return false;
        if (read != nullptr && !has_sound_compression(file, section)) return false;
        if (name->starts_with(".zdebug") && !has_sound_old_compression(file, section)) return false;
        if (section.sh_type == SHT_SYMTAB || section.sh_type == SHT_DYNSYM) {
            Section strings;
            if (section.sh_link == 0 || section.sh_link >= count || !table.read(section.sh_link, strings) ||
                !is_string_table(file, strings)) {
                return false;
            }
        }
        switch (read == nullptr ? SectionFact::none : read->fact) {
        case SectionFact::none: break;
        case SectionFact::refused: return false;
        case SectionFact::build_id:
            if (has_build_id_section || !read_build_id(file, section, facts.build_id)) return false;
            has_build_id_section = true;
            break;
        case SectionFact::debug_link:
            if (facts.debug_link[0] != '\0' || !read_debug_link(file, section, facts)) return false;
            break;
        case SectionFact::debug_information:
            facts.has_debug_information = facts.has_debug_information || section.sh_size > 0;
            break;
        }
    }
    return true;
}

}  // namespace

BuildId find_build_id(std::span<const unsigned char> notes, std::size_t alignment) noexcept {
    const auto padded = [alignment](std::size_t size) { return (size + alignment - 1) / alignment * alignment; };
    BuildId id;
    while (notes.size() >= 12) {
        std::uint32_t fields[3];  // the name's size, the content's size, the type
        std::memcpy(fields, notes.data(), sizeof fields);
        if (fields[0] > notes.size() || fields[1] > notes.size()) break;  // and the padding cannot overflow
        const std::size_t content_at = 12 + padded(fields[0]);
        if (content_at > notes.size() || fields[1] > notes.size() - content_at) break;
        if (fields[2] == NT_GNU_BUILD_ID && fields[0] == 4 && std::memcmp(notes.data() + 12, "GNU", 4) == 0 &&
            fields[1] <= id.bytes.size()) {
            std::memcpy(id.bytes.data(), notes.data() + content_at, fields[1]);
            id.size = fields[1];
            break;
        }
        notes = notes.subspan(std::min(notes.size(), content_at + padded(fields[1])));
    }
    return id;
}

std::optional<ElfFacts> read_elf_facts(const ByteSource& file) noexcept {
    Header header;
    if (!file.read_at(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != own_class || header.e_ident[EI_DATA] != own_byte_order ||
        header.e_ident[EI_VERSION] != EV_CURRENT || header.e_shentsize != sizeof(Section)) {
        return std::nullopt;
    }
    // No extended numbering: the reader's handling of it is not bounded.
    const std::size_t count = header.e_shnum;
    if (count == 0 || count >= SHN_LORESERVE || header.e_shstrndx == 0 || header.e_shstrndx >= count ||
        !inside(file, header.e_shoff, count * sizeof(Section))) {
        return std::nullopt;
    }
    const SectionTable table(file, header);
    Section names_section;
    SectionNames names;
    if (!table.read(header.e_shstrndx, names_section) || !names.read(file, names_section)) return std::nullopt;
    ElfFacts facts;
    if (!read_sections(file, table, count, names, facts)) return std::nullopt;
    return facts;
}

}  // namespace sum64
