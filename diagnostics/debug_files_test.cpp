// Layer diagnostics/.
// The gate's rules over files in memory: which file may stand for which
// module, where a debug file is looked for, and the CRC with its cache.
#include "diagnostics/debug_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/damaged_elf_files.hpp"

namespace sum64 {
namespace {

// Bytes in memory with the identity a system would give them; counts the
// passes over its bytes, and fails every read from `failing_at` on.
class FileInMemory final : public OpenedFile {
public:
    FileInMemory(std::string bytes, FileIdentity identity) : bytes_(std::move(bytes)), identity_(identity) {
        identity_.size = bytes_.size();
    }
    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool read_at(std::uint64_t offset, void* into, std::size_t size) const noexcept override {
        if (offset == 0) ++passes;
        if (offset > bytes_.size() || size > bytes_.size() - offset || offset + size > failing_at) return false;
        std::memcpy(into, bytes_.data() + offset, size);
        return true;
    }
    FileIdentity identity() const noexcept override { return identity_; }

    mutable std::size_t passes = 0;
    std::uint64_t failing_at = UINT64_MAX;

private:
    std::string bytes_;
    FileIdentity identity_;
};

// One bit at a time, as the polynomial is defined.
std::uint32_t plain_crc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string bytes_of_size(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 8));
    return bytes;
}

TEST(DebugLinkCrc, IsTheCrc32OfTheWholeFile) {
    EXPECT_EQ(debug_link_crc_of(FileInMemory("123456789", {})), 0xCBF43926u);
    EXPECT_EQ(debug_link_crc_of(FileInMemory("", {})), 0u);
    // Around the eight-byte steps and the 16 KiB blocks.
    for (const std::size_t size : {1u, 7u, 8u, 9u, 16383u, 16384u, 16385u, 3 * 16384u + 5}) {
        const std::string bytes = bytes_of_size(size);
        EXPECT_EQ(debug_link_crc_of(FileInMemory(bytes, {})), plain_crc(bytes)) << size;
    }
}

TEST(DebugLinkCrc, FailedReadGivesNoCrc) {
    FileInMemory file(bytes_of_size(40000), {});
    file.failing_at = 20000;
    EXPECT_FALSE(debug_link_crc_of(file).has_value());
}

constexpr FileIdentity some_file = {8, 1234, 0, 1700000000, 5};

TEST(CrcCache, TakesAFilesCrcOnceWhileItsContentIsTheSame) {
    CrcCache crcs;
    const FileInMemory file(bytes_of_size(100), some_file);
    EXPECT_EQ(crcs.crc_of(file), plain_crc(bytes_of_size(100)));
    EXPECT_EQ(crcs.crc_of(file), plain_crc(bytes_of_size(100)));
    EXPECT_EQ(file.passes, 1u);

    // Another size, another time of change, another file: taken again.
    FileIdentity changed = some_file;
    changed.changed_nanoseconds = 6;
    FileIdentity other = some_file;
    other.inode = 1235;
    FileIdentity elsewhere = some_file;
    elsewhere.device = 9;
    for (const FileIdentity& identity : {changed, other, elsewhere}) {
        const FileInMemory again(bytes_of_size(100), identity);
        EXPECT_EQ(crcs.crc_of(again), plain_crc(bytes_of_size(100)));
        EXPECT_EQ(again.passes, 1u);
    }
    const FileInMemory longer(bytes_of_size(101), some_file);
    EXPECT_EQ(crcs.crc_of(longer), plain_crc(bytes_of_size(101)));
    EXPECT_EQ(longer.passes, 1u);
}

TEST(CrcCache, KeepsNeitherAFailureNorAFileWithoutAnIdentity) {
    CrcCache crcs;
    FileInMemory failing(bytes_of_size(100), some_file);
    failing.failing_at = 50;
    EXPECT_FALSE(crcs.crc_of(failing).has_value());
    const FileInMemory intact(bytes_of_size(100), some_file);
    EXPECT_TRUE(crcs.crc_of(intact).has_value());
    EXPECT_EQ(intact.passes, 1u);

    const FileInMemory unknown(bytes_of_size(100), {});
    (void)crcs.crc_of(unknown);
    (void)crcs.crc_of(unknown);
    EXPECT_EQ(unknown.passes, 2u);
}

TEST(CrcCache, ForgetsTheOldestOfMoreThanFour) {
    CrcCache crcs;
    std::vector<FileInMemory> files;
    for (std::uint64_t inode = 1; inode <= 5; ++inode) files.emplace_back(bytes_of_size(10), FileIdentity{1, inode});
    for (const FileInMemory& file : files) (void)crcs.crc_of(file);
    for (std::size_t i = 1; i < files.size(); ++i) (void)crcs.crc_of(files[i]);
    (void)crcs.crc_of(files[0]);
    EXPECT_EQ(files[0].passes, 2u);
    for (std::size_t i = 1; i < files.size(); ++i) EXPECT_EQ(files[i].passes, 1u) << i;
}

ElfFacts module_facts(bool has_debug_information, std::string_view link, std::uint32_t crc) {
    ElfFacts facts;
    facts.has_debug_information = has_debug_information;
    link.copy(facts.debug_link.data(), link.size());
    facts.debug_link_crc = crc;
    return facts;
}

TEST(DebugFileRules, ASeparateFileStandsOnlyForAModuleWithoutItsOwnAndWithItsCrc) {
    const std::string bytes = bytes_of_size(1000);
    const std::uint32_t crc = plain_crc(bytes);
    const struct {
        std::string_view name;
        ElfFacts module;
        bool taken;
    } cases[] = {
        {"a module with debug information of its own", module_facts(true, "", 0), false},
        {"the same, with a link and its CRC", module_facts(true, "sum64.debug", crc), false},
        {"a module without a debug link", module_facts(false, "", 0), true},
        {"the CRC its link asks for", module_facts(false, "sum64.debug", crc), true},
        {"another CRC", module_facts(false, "sum64.debug", crc ^ 1), false},
    };
    for (const auto& c : cases) {
        CrcCache crcs;
        EXPECT_EQ(is_separate_debug_file_of(FileInMemory(bytes, some_file), c.module, crcs), c.taken) << c.name;
    }
    CrcCache crcs;
    FileInMemory unreadable(bytes, some_file);
    unreadable.failing_at = 10;
    EXPECT_FALSE(is_separate_debug_file_of(unreadable, module_facts(false, "sum64.debug", crc), crcs));
}

TEST(DebugFileRules, AModulesOwnFileIsTakenAndAnotherNeedsTheModulesFacts) {
    const std::string program = test_support::file_bytes(SUM64_PROGRAM);
    ASSERT_FALSE(program.empty());
    CrcCache crcs;
    FileIdentity same_file = some_file;
    same_file.changed_seconds = 1;  // one file, whatever its times
    EXPECT_TRUE(is_debug_file_of(FileInMemory("x", some_file), FileInMemory("not ELF", same_file), crcs));
    FileIdentity other = some_file;
    other.inode = 99;
    // The program has debug information of its own: no other file stands for it.
    EXPECT_FALSE(is_debug_file_of(FileInMemory(program, other), FileInMemory(program, some_file), crcs));
    // A module whose facts cannot be read has no separate debug file.
    EXPECT_FALSE(is_debug_file_of(FileInMemory(program, other), FileInMemory("not ELF", some_file), crcs));
}

TEST(DebugFileRules, BuildIdPathIsTheDebuggersOne) {
    BuildId id;
    for (const unsigned byte : {0xABu, 0x01u, 0xF0u, 0x9Cu}) id.bytes[id.size++] = static_cast<unsigned char>(byte);
    std::array<char, 64> path;
    const char* found = build_id_debug_path(id, path);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "/usr/lib/debug/.build-id/ab/01f09c.debug");
    const std::size_t length = std::strlen(found);
    // Exactly the room for it and its NUL, and one byte less.
    EXPECT_NE(build_id_debug_path(id, std::span(path).first(length + 1)), nullptr);
    EXPECT_EQ(build_id_debug_path(id, std::span(path).first(length)), nullptr);
    id.size = 1;
    EXPECT_EQ(build_id_debug_path(id, path), nullptr);
}

TEST(DebugFileRules, DebugLinkPlacesInTheDebuggersOrder) {
    std::array<char, 128> path;
    const char* const expected[debug_link_places] = {"/opt/tools/sum64.debug", "/opt/tools/.debug/sum64.debug",
                                                     "/usr/lib/debug/opt/tools/sum64.debug"};
    for (std::size_t place = 0; place < debug_link_places; ++place) {
        const char* found = debug_link_path(place, "/opt/tools/sum64", "sum64.debug", path);
        ASSERT_NE(found, nullptr) << place;
        EXPECT_STREQ(found, expected[place]);
        EXPECT_EQ(debug_link_path(place, "/opt/tools/sum64", "sum64.debug", std::span(path).first(std::strlen(found))),
                  nullptr);
    }
    EXPECT_STREQ(debug_link_path(2, "/sum64", "sum64.debug", path), "/usr/lib/debug/sum64.debug");
}

}  // namespace
}  // namespace sum64
