#include "tests/support/hostile_debug_files.hpp"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sum64::test_support {
namespace {

using Header = ElfW(Ehdr);
using Section = ElfW(Shdr);
using CompressionHeader = ElfW(Chdr);

// The DWARF numbers the shapes use.
enum : unsigned {
    tag_compile_unit = 0x11,
    tag_subprogram = 0x2e,
    tag_lexical_block = 0x0b,
    tag_variable = 0x34,
    at_name = 0x03,
    at_stmt_list = 0x10,
    at_low_pc = 0x11,
    at_high_pc = 0x12,
    at_specification = 0x47,
    form_addr = 0x01,
    form_string = 0x08,
    form_ref4 = 0x13,
    form_sec_offset = 0x17,
    form_data = sizeof(void*) == 8 ? 0x07u : 0x06u,  // data8 or data4: a length as wide as an address
};

constexpr std::size_t unit_header_size = 11;  // DWARF 4, 32-bit: length, version, abbreviations, address size
constexpr std::size_t nesting_depth = 100'000;
constexpr std::size_t chain_length = 100'000;
constexpr std::size_t unit_count = 100'000;
constexpr std::size_t function_count = 2'000'000;
constexpr std::uint64_t inflated_size = std::uint64_t{1} << 30;

class Bytes {
public:
    Bytes& byte(unsigned value) {
        text_.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& uleb(std::uint64_t value) {
        do {
            const unsigned low = value & 0x7F;
            value >>= 7;
            byte(low | (value != 0 ? 0x80 : 0));
        } while (value != 0);
        return *this;
    }
    Bytes& word(std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) byte(static_cast<unsigned>(value >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& address(std::uint64_t value) { return word(value, sizeof(void*)); }
    Bytes& text(std::string_view value) {
        text_.append(value);
        return byte(0);
    }
    std::size_t size() const { return text_.size(); }
    void put_word_at(std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) text_[at + i] = static_cast<char>(value >> (8 * i));
    }
    const std::string& bytes() const { return text_; }

private:
    std::string text_;
};

// An abbreviation: its code, tag, whether it has children, and its attributes.
void abbreviation(Bytes& table, unsigned code, unsigned tag, bool children,
                  std::initializer_list<std::pair<unsigned, unsigned>> attributes) {
    table.uleb(code).uleb(tag).byte(children ? 1 : 0);
    for (const auto& [attribute, form] : attributes) table.uleb(attribute).uleb(form);
    table.uleb(0).uleb(0);
}

// The abbreviations every shape draws on.
enum : unsigned { unit_without_range = 1, block, unit_over_everything, named_function, function_of_itself, reference };

std::string abbreviations() {
    Bytes table;
    abbreviation(table, unit_without_range, tag_compile_unit, true, {});
    abbreviation(table, block, tag_lexical_block, true, {});
    abbreviation(
        table, unit_over_everything, tag_compile_unit, true,
        {{at_name, form_string}, {at_stmt_list, form_sec_offset}, {at_low_pc, form_addr}, {at_high_pc, form_data}});
    abbreviation(table, named_function, tag_subprogram, false,
                 {{at_name, form_string}, {at_low_pc, form_addr}, {at_high_pc, form_data}});
    abbreviation(table, function_of_itself, tag_subprogram, false,
                 {{at_low_pc, form_addr}, {at_high_pc, form_data}, {at_specification, form_ref4}});
    abbreviation(table, reference, tag_variable, false, {{at_specification, form_ref4}});
    table.uleb(0);
    return table.bytes();
}

// Half of the address space from address 0: every code address of the
// program, wherever it is loaded.
constexpr std::uint64_t everything = (std::uint64_t{1} << (8 * sizeof(void*) - 1)) - 1;

// A unit of DWARF 4 whose DIEs `write_dies` writes; its length is set after.
template <class WriteDies>
void add_unit(Bytes& info, WriteDies write_dies) {
    const std::size_t start = info.size();
    info.word(0, 4).word(4, 2).word(0, 4).byte(sizeof(void*));
    write_dies(info, start);
    info.put_word_at(start, static_cast<std::uint32_t>(info.size() - start - 4));
}

void open_unit_over_everything(Bytes& info) {
    info.uleb(unit_over_everything).text("hostile.c").word(0, 4).address(0).word(everything, sizeof(void*));
}

std::string information(HostileShape shape) {
    Bytes info;
    switch (shape) {
    case HostileShape::deep_nesting:
        add_unit(info, [](Bytes& dies, std::size_t) {
            dies.uleb(unit_without_range);
            for (std::size_t level = 0; level < nesting_depth; ++level) dies.uleb(block);
            for (std::size_t level = 0; level <= nesting_depth; ++level) dies.byte(0);
        });
        break;
    case HostileShape::specification_loop:
        add_unit(info, [](Bytes& dies, std::size_t start) {
            open_unit_over_everything(dies);
            const std::size_t self = dies.size() - start;
            dies.uleb(function_of_itself).address(0).word(everything, sizeof(void*)).word(self, 4);
            dies.byte(0);
        });
        break;
    case HostileShape::specification_chain:
        add_unit(info, [](Bytes& dies, std::size_t start) {
            open_unit_over_everything(dies);
            // Each link is a function (abbreviation, address, length, reference) or a
            // variable (abbreviation, reference) that names the next.
            const std::size_t function_size = 1 + 2 * sizeof(void*) + 4;
            std::size_t next = dies.size() - start + function_size;
            dies.uleb(function_of_itself).address(0).word(everything, sizeof(void*)).word(next, 4);
            for (std::size_t link = 0; link < chain_length; ++link) {
                next += 5;
                dies.uleb(reference).word(next, 4);
            }
            dies.uleb(named_function).text("end_of_the_chain").address(0).word(1, sizeof(void*));
            dies.byte(0);
        });
        break;
    case HostileShape::many_units:
        for (std::size_t unit = 0; unit < unit_count; ++unit) {
            add_unit(info, [](Bytes& dies, std::size_t) {
                open_unit_over_everything(dies);
                dies.byte(0);
            });
        }
        break;
    case HostileShape::many_functions:
        add_unit(info, [](Bytes& dies, std::size_t) {
            open_unit_over_everything(dies);
            for (std::size_t function = 0; function < function_count; ++function) {
                dies.uleb(named_function).text("f").address(0).word(everything, sizeof(void*));
            }
            dies.byte(0);
        });
        break;
    default: throw std::logic_error("not a shape of DWARF");
    }
    return info.bytes();
}

// A zlib stream of `size` zero bytes, as small as fixed Huffman codes make
// it: one literal, then copies of 258 bytes from one byte back.
class BitStream {
public:
    // A Huffman code, written from its most significant bit.
    void code(unsigned value, int length) {
        for (int bit = length - 1; bit >= 0; --bit) put((value >> bit) & 1);
    }
    void bits(unsigned value, int length) {
        for (int bit = 0; bit < length; ++bit) put((value >> bit) & 1);
    }
    std::string finish() {
        if (used_ > 0) bytes_.push_back(static_cast<char>(current_));
        return bytes_;
    }

private:
    void put(unsigned bit) {
        current_ |= bit << used_;
        if (++used_ == 8) {
            bytes_.push_back(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    std::string bytes_;
    unsigned current_ = 0;
    int used_ = 0;
};

std::string zlib_zeros(std::uint64_t size) {
    BitStream deflate;
    deflate.bits(1, 1);  // the last block
    deflate.bits(1, 2);  // of fixed Huffman codes
    const auto literal_zero = [&] { deflate.code(0x30, 8); };
    literal_zero();
    std::uint64_t left = size - 1;
    for (; left >= 258; left -= 258) {
        deflate.code(0xC5, 8);  // length 258 (symbol 285)
        deflate.code(0, 5);     // distance 1
    }
    for (; left > 0; --left) literal_zero();
    deflate.code(0, 7);  // end of block
    std::string stream = "\x78\x01" + deflate.finish();
    // Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
    const std::uint32_t adler = static_cast<std::uint32_t>(size % 65521) << 16 | 1;
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<char>(adler >> shift));
    return stream;
}

std::string compressed_zeros(std::uint64_t size) {
    CompressionHeader header{};
    header.ch_type = ELFCOMPRESS_ZLIB;
    header.ch_size = static_cast<decltype(header.ch_size)>(size);  // at most 1 GiB, as a 32-bit size says too
    header.ch_addralign = 1;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + zlib_zeros(size);
}

}  // namespace

const char* name_of(HostileShape shape) {
    constexpr const char* names[] = {"DeepNesting",   "SpecificationLoop",  "SpecificationChain",     "ManyUnits",
                                     "ManyFunctions", "OneInflatedSection", "SeveralInflatedSections"};
    return names[static_cast<int>(shape)];
}

std::string with_section_content(std::string elf, const std::string& name, const std::string& content,
                                 bool compressed) {
    Header header;
    std::memcpy(&header, elf.data(), sizeof header);
    Section names;
    std::memcpy(&names, elf.data() + header.e_shoff + header.e_shstrndx * sizeof(Section), sizeof names);
    for (std::size_t index = 0; index < header.e_shnum; ++index) {
        const std::size_t at = header.e_shoff + index * sizeof(Section);
        Section section;
        std::memcpy(&section, elf.data() + at, sizeof section);
        if (name != elf.c_str() + names.sh_offset + section.sh_name) continue;
        elf.resize((elf.size() + 7) / 8 * 8, '\0');
        section.sh_type = SHT_PROGBITS;
        section.sh_offset = elf.size();
        section.sh_size = content.size();
        section.sh_flags = compressed ? section.sh_flags | SHF_COMPRESSED : section.sh_flags & ~SHF_COMPRESSED;
        elf += content;
        std::memcpy(elf.data() + at, &section, sizeof section);
        return elf;
    }
    throw std::invalid_argument("no section " + name);
}

std::string hostile_debug_file(const std::string& intact, HostileShape shape) {
    switch (shape) {
    case HostileShape::one_inflated_section:
        return with_section_content(intact, ".debug_info", compressed_zeros(inflated_size), true);
    case HostileShape::several_inflated_sections:
        return with_section_content(with_section_content(intact, ".debug_info", compressed_zeros(inflated_size), true),
                                    ".debug_str", compressed_zeros(inflated_size), true);
    default:
        return with_section_content(with_section_content(intact, ".debug_abbrev", abbreviations(), false),
                                    ".debug_info", information(shape), false);
    }
}

}  // namespace sum64::test_support
