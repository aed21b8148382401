// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/separate_debug_file.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sum64 {
namespace {

constexpr std::string_view debug_root = "/usr/lib/debug";
constexpr std::size_t longest_build_id = 64;

struct BuildId {
    std::array<unsigned char, longest_build_id> bytes{};
    std::size_t size = 0;

    bool operator==(const BuildId& other) const noexcept {
        return size == other.size && std::equal(bytes.begin(), bytes.begin() + size, other.bytes.begin());
    }
};

// The build ID among the notes of `bytes`, if there is one.
void find_build_id(std::span<const unsigned char> bytes, std::size_t alignment, BuildId& id) noexcept {
    const auto padded = [alignment](std::size_t size) { return (size + alignment - 1) / alignment * alignment; };
    while (bytes.size() >= 12) {
        std::uint32_t fields[3];  // the name's size, the content's size, the type
        std::memcpy(fields, bytes.data(), sizeof fields);
        if (fields[0] > bytes.size() || fields[1] > bytes.size()) return;  // and the padding cannot overflow
        const std::size_t name_at = 12;
        const std::size_t content_at = name_at + padded(fields[0]);
        if (content_at > bytes.size() || fields[1] > bytes.size() - content_at) return;
        if (fields[2] == NT_GNU_BUILD_ID && fields[0] == 4 && std::memcmp(bytes.data() + name_at, "GNU", 4) == 0 &&
            fields[1] <= id.bytes.size()) {
            std::memcpy(id.bytes.data(), bytes.data() + content_at, fields[1]);
            id.size = fields[1];
            return;
        }
        bytes = bytes.subspan(std::min(bytes.size(), content_at + padded(fields[1])));
    }
}

// The running program's build ID, from its notes in memory.
int take_program_build_id(dl_phdr_info* info, std::size_t, void* data) noexcept {
    for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* const notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        find_build_id({notes, segment.p_memsz}, segment.p_align == 8 ? 8 : 4, *static_cast<BuildId*>(data));
    }
    return 1;  // the first object the loader lists is the program itself
}

class File {
public:
    explicit File(const char* path) noexcept : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }

    // The whole run of bytes at `offset`, or false.
    bool read_at(std::uint64_t offset, void* into, std::size_t size) const noexcept {
        auto* bytes = static_cast<char*>(into);
        while (size > 0) {
            const ssize_t got = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
            if (got <= 0) return false;
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

// What a debugger looks for in a file's sections: its build ID and the name
// in its debug link.
struct SectionFacts {
    BuildId build_id;
    std::array<char, 256> debug_link{};  // NUL-terminated; empty without a link
};

template <class Header, class Section>
bool read_sections(const File& file, SectionFacts& facts) noexcept {
    Header header;
    if (!file.read_at(0, &header, sizeof header) || header.e_shentsize != sizeof(Section) ||
        header.e_shstrndx >= header.e_shnum) {
        return false;
    }
    Section names;
    if (!file.read_at(header.e_shoff + header.e_shstrndx * sizeof(Section), &names, sizeof names)) return false;
    for (std::size_t index = 0; index < header.e_shnum; ++index) {
        Section section;
        if (!file.read_at(header.e_shoff + index * sizeof(Section), &section, sizeof section)) return false;
        std::array<unsigned char, 512> bytes;
        // A 64-bit file's sizes are wider than a 32-bit machine's size_t: each
        // is bounded before it is narrowed.
        if (section.sh_type == SHT_NOTE && section.sh_size <= bytes.size()) {
            const auto size = static_cast<std::size_t>(section.sh_size);
            if (file.read_at(section.sh_offset, bytes.data(), size)) {
                find_build_id({bytes.data(), size}, section.sh_addralign == 8 ? 8 : 4, facts.build_id);
            }
        }
        constexpr std::string_view link_name = ".gnu_debuglink";
        std::array<char, link_name.size() + 1> name{};
        const bool is_link = section.sh_type == SHT_PROGBITS && section.sh_name < names.sh_size &&
                             names.sh_size - section.sh_name >= name.size() &&
                             file.read_at(names.sh_offset + section.sh_name, name.data(), name.size()) &&
                             std::string_view(name.data(), link_name.size()) == link_name && name.back() == '\0';
        if (is_link) {
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(section.sh_size, facts.debug_link.size() - 1));
            if (!file.read_at(section.sh_offset, facts.debug_link.data(), size)) return false;
            facts.debug_link[size] = '\0';
        }
    }
    return true;
}

bool read_section_facts(const char* path, SectionFacts& facts) noexcept {
    const File file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.read_at(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
    if (ident[EI_CLASS] == ELFCLASS64) return read_sections<Elf64_Ehdr, Elf64_Shdr>(file, facts);
    if (ident[EI_CLASS] == ELFCLASS32) return read_sections<Elf32_Ehdr, Elf32_Shdr>(file, facts);
    return false;
}

// A path assembled in place; false once it no longer fits.
class PathText {
public:
    explicit PathText(std::span<char> bytes) noexcept : bytes_(bytes) {}
    PathText& add(std::string_view piece) noexcept {
        fits_ = fits_ && piece.size() < bytes_.size() - length_;
        if (fits_) length_ += piece.copy(bytes_.data() + length_, piece.size());
        return *this;
    }
    // Whether the path fits and names a readable file with this build ID.
    bool is_debug_file_of(const BuildId& id) noexcept {
        if (!fits_ || bytes_.empty()) return false;
        bytes_[length_] = '\0';
        SectionFacts facts;
        return ::access(bytes_.data(), R_OK) == 0 && read_section_facts(bytes_.data(), facts) && facts.build_id == id;
    }

private:
    std::span<char> bytes_;
    std::size_t length_ = 0;
    bool fits_ = true;
};

constexpr char hex_digits[] = "0123456789abcdef";

// The running program's own file, where the system names it; elsewhere no
// debug link is followed, and the build ID alone finds the debug file.
const char* running_program_file() noexcept {
#if defined(__linux__)
    return "/proc/self/exe";
#else
    return nullptr;
#endif
}

}  // namespace

bool find_separate_debug_file(std::span<char> path) noexcept {
    BuildId id;
    (void)::dl_iterate_phdr(take_program_build_id, &id);
    if (id.size < 2) return false;

    PathText by_build_id(path);
    by_build_id.add(debug_root).add("/.build-id/");
    for (std::size_t i = 0; i < id.size; ++i) {
        if (i == 1) by_build_id.add("/");
        const char digits[] = {hex_digits[id.bytes[i] >> 4], hex_digits[id.bytes[i] & 15]};
        by_build_id.add({digits, 2});
    }
    if (by_build_id.add(".debug").is_debug_file_of(id)) return true;

    const char* const program_file_name = running_program_file();
    SectionFacts program;
    if (program_file_name == nullptr || !read_section_facts(program_file_name, program) ||
        program.debug_link[0] == '\0') {
        return false;
    }
    const std::string_view link(program.debug_link.data());
    std::array<char, 4096> program_path;
    const ssize_t length = ::readlink(program_file_name, program_path.data(), program_path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program_path.size()) return false;
    const std::string_view program_file(program_path.data(), static_cast<std::size_t>(length));
    const std::string_view folder = program_file.substr(0, program_file.rfind('/') + 1);
    for (const auto& [root, subfolder] :
         {std::pair{std::string_view(), std::string_view()}, std::pair{std::string_view(), std::string_view(".debug/")},
          std::pair{debug_root, std::string_view()}}) {
        PathText candidate(path);
        if (candidate.add(root).add(folder).add(subfolder).add(link).is_debug_file_of(id)) return true;
    }
    return false;
}

}  // namespace sum64
