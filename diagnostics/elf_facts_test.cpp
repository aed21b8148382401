// Layer diagnostics/.
#include "diagnostics/elf_facts.hpp"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "tests/support/bytes_source.hpp"
#include "tests/support/damaged_elf_files.hpp"

namespace sum64 {
namespace {

using test_support::BytesSource;

const std::string& program_bytes() {
    static const std::string bytes = test_support::file_bytes(SUM64_PROGRAM);
    return bytes;
}

// The build ID that the loader sees in the running test program, against
// the one read from its file.
int take_build_id(dl_phdr_info* info, std::size_t, void* data) {
    for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        std::uint32_t fields[3];
        std::memcpy(fields, notes, sizeof fields);
        if (fields[2] != NT_GNU_BUILD_ID) continue;
        auto& id = *static_cast<BuildId*>(data);
        id.size = fields[1];
        std::memcpy(id.bytes.data(), notes + 16, id.size);
    }
    return 1;
}

TEST(ElfFacts, ReadsTheBuildIdAndTheDebugInformationOfAnIntactFile) {
    const std::string own = test_support::file_bytes("/proc/self/exe");
    const std::optional<ElfFacts> facts = read_elf_facts(BytesSource(own));
    ASSERT_TRUE(facts.has_value());
    BuildId loaded;
    (void)dl_iterate_phdr(take_build_id, &loaded);
    EXPECT_GT(loaded.size, 0u);
    EXPECT_TRUE(facts->build_id == loaded);
    EXPECT_TRUE(facts->has_debug_information);
    EXPECT_EQ(facts->debug_link_name(), "");
}

// Every damage to what tells the reader where to look or how much to take
// is refused; damage inside intact sections is the CRC's to find.
TEST(ElfFacts, RefusesEveryDamagedStructure) {
    ASSERT_TRUE(read_elf_facts(BytesSource(program_bytes())).has_value());
    std::size_t forms = 0;
    test_support::for_each_damaged_form(program_bytes(), [&](const test_support::DamagedFile& form) {
        ++forms;
        const std::optional<ElfFacts> facts = read_elf_facts(BytesSource(form.bytes));
        if (form.structure_damaged) {
            EXPECT_FALSE(facts.has_value()) << form.name;
        }
    });
    EXPECT_GT(forms, 100u);
}

using Header = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using Section = std::conditional_t<sizeof(void*) == 8, Elf64_Shdr, Elf32_Shdr>;

// The program with the first section of `type` renamed `name`: a name table
// of its own with the name added, at the file's end.
std::string with_section_renamed(std::string bytes, std::uint32_t type, const std::string& name) {
    Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto section_at = [&](std::size_t index) { return header.e_shoff + index * sizeof(Section); };
    Section names;
    std::memcpy(&names, bytes.data() + section_at(header.e_shstrndx), sizeof names);
    std::string table = bytes.substr(names.sh_offset, names.sh_size);
    const std::size_t name_at = table.size();
    table += name;
    table += '\0';
    for (std::size_t index = 1; index < header.e_shnum; ++index) {
        Section section;
        std::memcpy(&section, bytes.data() + section_at(index), sizeof section);
        if (section.sh_type != type || index == header.e_shstrndx) continue;
        section.sh_name = static_cast<std::uint32_t>(name_at);
        std::memcpy(bytes.data() + section_at(index), &section, sizeof section);
        break;
    }
    names.sh_offset = bytes.size();
    names.sh_size = table.size();
    std::memcpy(bytes.data() + section_at(header.e_shstrndx), &names, sizeof names);
    return bytes + table;
}

// The sections that the reader finds by name: one of them without content
// is damage, any other name is not; mini debug information is refused, and
// a section named as an old-style compressed one must have its header.
TEST(ElfFacts, SectionsReadByNameAreThoseOfTheTable) {
    const struct {
        std::string name;
        std::uint32_t type;  // the type of the section renamed
        bool taken;
    } cases[] = {
        {".debug_info", SHT_NOBITS, false},
        {".debug_loclists", SHT_NOBITS, false},
        {".zdebug_line", SHT_NOBITS, false},
        {".gnu_debugaltlink", SHT_NOBITS, false},
        {".gnu_debuglink", SHT_NOBITS, false},
        {".note.gnu.build-id", SHT_NOBITS, false},
        {".debug", SHT_NOBITS, true},
        {".debuginfo", SHT_NOBITS, true},
        {".zdebug", SHT_NOBITS, true},
        {".gnu_debu", SHT_NOBITS, true},
        {".note.gnu.property", SHT_NOBITS, true},
        {".debug_macro", SHT_PROGBITS, true},
        {".gnu_debugdata", SHT_PROGBITS, false},
        {".zdebug_macro", SHT_PROGBITS, false},  // no "ZLIB" header
        {".zdebugx", SHT_PROGBITS, false},
    };
    ASSERT_TRUE(read_elf_facts(BytesSource(with_section_renamed(program_bytes(), SHT_NOBITS, ".bss"))).has_value());
    ASSERT_TRUE(read_elf_facts(BytesSource(with_section_renamed(program_bytes(), SHT_PROGBITS, ".x"))).has_value());
    for (const auto& c : cases) {
        const std::string bytes = with_section_renamed(program_bytes(), c.type, c.name);
        EXPECT_EQ(read_elf_facts(BytesSource(bytes)).has_value(), c.taken) << c.name;
    }
}

}  // namespace
}  // namespace sum64
