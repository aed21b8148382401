#include "tests/support/damaged_elf_files.hpp"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

namespace sum64::test_support {
namespace {

using Header = ElfW(Ehdr);
using Section = ElfW(Shdr);
using CompressionHeader = ElfW(Chdr);

template <class Record>
Record record_at(const std::string& bytes, std::size_t offset) {
    Record record{};
    if (offset + sizeof record <= bytes.size()) std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

template <class Record>
std::string with_record(std::string bytes, std::size_t offset, const Record& record) {
    if (offset + sizeof record <= bytes.size()) std::memcpy(bytes.data() + offset, &record, sizeof record);
    return bytes;
}

struct Layout {
    Header header;
    std::vector<Section> sections;
    std::vector<std::string> names;
};

Layout layout_of(const std::string& bytes) {
    Layout layout{record_at<Header>(bytes, 0), {}, {}};
    for (std::size_t index = 0; index < layout.header.e_shnum; ++index) {
        layout.sections.push_back(record_at<Section>(bytes, layout.header.e_shoff + index * sizeof(Section)));
    }
    const Section& names = layout.sections.at(layout.header.e_shstrndx);
    for (const Section& section : layout.sections) {
        layout.names.emplace_back(bytes.c_str() + names.sh_offset + section.sh_name);
    }
    return layout;
}

std::size_t section_header_at(const Layout& layout, std::size_t index) {
    return layout.header.e_shoff + index * sizeof(Section);
}

// Every byte of [offset, offset + size) changed, the same way each time.
std::string spoiled(std::string bytes, std::size_t offset, std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    for (std::size_t at = offset; at < offset + size && at < bytes.size(); ++at) {
        bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + random() % 255));
    }
    return bytes;
}

}  // namespace

void for_each_damaged_form(const std::string& intact, const std::function<void(const DamagedFile&)>& take) {
    const Layout layout = layout_of(intact);
    const auto structure = [&take](std::string name, std::string bytes) {
        take({std::move(name), std::move(bytes), true});
    };
    const auto content = [&take](std::string name, std::string bytes) {
        take({std::move(name), std::move(bytes), false});
    };

    structure("empty", "");
    for (const std::size_t size :
         {std::size_t{4}, std::size_t{63}, std::size_t{1000}, intact.size() / 2, intact.size() - 1}) {
        structure("cut to " + std::to_string(size) + " bytes", intact.substr(0, size));
    }
    const auto header_with = [&](auto change) {
        Header header = layout.header;
        change(header);
        return with_record(intact, 0, header);
    };
    structure("section headers past the end", header_with([&](Header& h) { h.e_shoff = intact.size() + 1; }));
    structure("section headers at the last offset", header_with([](Header& h) { h.e_shoff = ~ElfW(Off){0} - 8; }));
    structure("0xffff sections", header_with([](Header& h) { h.e_shnum = 0xffff; }));
    structure("no section count", header_with([](Header& h) { h.e_shnum = 0; }));
    structure("name table index 0xfffe", header_with([](Header& h) { h.e_shstrndx = 0xfffe; }));
    structure("name table index past the last section", header_with([](Header& h) { h.e_shstrndx = h.e_shnum; }));
    structure("name table index 0", header_with([](Header& h) { h.e_shstrndx = 0; }));
    structure("section header size of another class",
              header_with([](Header& h) { h.e_shentsize = sizeof(Section) == 40 ? 64 : 40; }));
    structure("other byte order", header_with([](Header& h) { h.e_ident[EI_DATA] ^= 3; }));

    for (std::size_t index = 1; index < layout.sections.size(); ++index) {
        const Section& section = layout.sections[index];
        const std::string& name = layout.names[index];
        const auto section_with = [&](auto change) {
            Section changed = section;
            change(changed);
            return with_record(intact, section_header_at(layout, index), changed);
        };
        structure(name + " name past the name table", section_with([](Section& s) { s.sh_name = 0x7fffffff; }));
        if (section.sh_type == SHT_NOBITS) continue;
        structure(name + " past the end", section_with([&](Section& s) { s.sh_offset = intact.size() + 16; }));
        structure(name + " larger than the file", section_with([&](Section& s) { s.sh_size = intact.size(); }));
        structure(name + " at the last offset", section_with([](Section& s) { s.sh_offset = ~ElfW(Off){0} - 4; }));
        if (name.starts_with(".debug")) {
            structure(name + " without content", section_with([](Section& s) { s.sh_type = SHT_NOBITS; }));
            content(name + " spoiled",
                    spoiled(intact, section.sh_offset, section.sh_size, static_cast<unsigned>(index)));
            std::string zeroed = intact;
            zeroed.replace(section.sh_offset, section.sh_size, section.sh_size, '\0');
            content(name + " zeroed", zeroed);
        }
        if (section.sh_type == SHT_SYMTAB) {
            structure(name + " with string table 0", section_with([](Section& s) { s.sh_link = 0; }));
            structure(name + " with string table 0xffff", section_with([](Section& s) { s.sh_link = 0xffff; }));
            const Section& strings = layout.sections.at(section.sh_link);
            std::string unterminated = intact;
            unterminated[strings.sh_offset + strings.sh_size - 1] = 'x';
            structure(name + "'s strings without their last NUL", unterminated);
        }
        if (name == ".note.gnu.build-id") {
            std::string bytes = intact;
            const std::uint32_t huge = 0x7ffffff0;
            std::memcpy(bytes.data() + section.sh_offset + 4, &huge, 4);
            structure("build ID longer than its note", bytes);
        }
        if (name == ".gnu_debuglink") {
            structure("debug link without its CRC", section_with([](Section& s) { s.sh_size = 4; }));
        }
        if ((section.sh_flags & SHF_COMPRESSED) != 0) {
            const auto compressed_with = [&](auto change) {
                auto compression = record_at<CompressionHeader>(intact, section.sh_offset);
                change(compression);
                return with_record(intact, section.sh_offset, compression);
            };
            // A 32-bit file's header says at most 2^32 - 1 bytes.
            const auto claim = [](std::uint64_t size) {
                return [size](CompressionHeader& c) {
                    using Size = decltype(c.ch_size);
                    c.ch_size = static_cast<Size>(std::min<std::uint64_t>(size, std::numeric_limits<Size>::max()));
                };
            };
            structure(name + " claims 2^40 bytes", compressed_with(claim(1ull << 40)));
            structure(name + " claims 2^63 bytes", compressed_with(claim(1ull << 63)));
            content(name + " claims one byte", compressed_with([](CompressionHeader& c) { c.ch_size = 1; }));
            content(name + " claims twice its size", compressed_with([](CompressionHeader& c) { c.ch_size *= 2; }));
            structure(name + " compressed an unknown way",
                      compressed_with([](CompressionHeader& c) { c.ch_type = 77; }));
            content(name + " with a spoiled stream", spoiled(intact, section.sh_offset + sizeof(CompressionHeader) + 2,
                                                             16, static_cast<unsigned>(index)));
        }
    }
    content("every byte after the headers spoiled",
            spoiled(intact, sizeof(Header), layout.header.e_shoff - sizeof(Header), 7));
    structure("garbage of the same size", spoiled(intact, 0, intact.size(), 11));
}

std::string build_id_path(const std::string& elf) {
    const Layout layout = layout_of(elf);
    for (std::size_t index = 1; index < layout.sections.size(); ++index) {
        if (layout.names[index] != ".note.gnu.build-id") continue;
        const Section& note = layout.sections[index];
        const auto size = record_at<std::uint32_t>(elf, note.sh_offset + 4);
        std::string path = ".build-id/";
        for (std::size_t at = 0; at < size; ++at) {
            constexpr char digits[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(elf[note.sh_offset + 16 + at]);
            path += digits[byte >> 4];
            path += digits[byte & 15];
            if (at == 0) path += '/';
        }
        return path + ".debug";
    }
    return "";
}

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace sum64::test_support
