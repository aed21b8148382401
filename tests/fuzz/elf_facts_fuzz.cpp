// The checked reading of ELF files that the stack trace's reader maps:
// whatever the bytes, a file is taken only when its section headers and every
// section with content lie inside it, as a plain second reading of the
// headers checks here, and its facts are well-formed.
//
// The seeds in corpus/elf_facts are small objects of our own, made with
//   printf 'int seed(int x) { return x + 1; }\n' | gcc -O1 -g -c -x c - -o object
// then with a build ID note (objcopy --add-section .note.gnu.build-id=NOTE)
// and a debug link (objcopy --add-gnu-debuglink=object), and those sections
// compressed (objcopy --compress-debug-sections=zlib-gabi).
#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "diagnostics/elf_facts.hpp"
#include "tests/fuzz/difference.hpp"
#include "tests/support/bytes_source.hpp"

namespace {

bool inside(std::size_t file_size, std::uint64_t offset, std::uint64_t size) {
    return offset <= file_size && size <= file_size - offset;
}

// Every section header, and every section that is not NOBITS, inside the bytes.
bool sections_inside(std::string_view bytes) {
    ElfW(Ehdr) header;
    if (bytes.size() < sizeof header) return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (!inside(bytes.size(), header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)))) return false;
    for (std::size_t index = 1; index < header.e_shnum; ++index) {
        ElfW(Shdr) section;
        std::memcpy(&section, bytes.data() + header.e_shoff + index * sizeof section, sizeof section);
        if (section.sh_type != SHT_NOBITS && !inside(bytes.size(), section.sh_offset, section.sh_size)) return false;
    }
    return header.e_shstrndx < header.e_shnum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<sum64::ElfFacts> facts = sum64::read_elf_facts(sum64::test_support::BytesSource(bytes));
    if (!facts) return 0;
    sum64::fuzz::require(sections_inside(bytes), "a file taken with a section outside it");
    sum64::fuzz::require(facts->build_id.size <= facts->build_id.bytes.size(), "a build ID longer than its room");
    sum64::fuzz::require(facts->debug_link.back() == '\0', "a debug link without its NUL");
    return 0;
}
