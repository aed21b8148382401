// Layer diagnostics/.
#include "diagnostics/elf_facts.hpp"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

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

}  // namespace
}  // namespace sum64
