// POSIX side of the stack trace: the C library's backtrace for the frames,
// and the program's own ELF symbol table for the names. The program is linked
// statically, so the dynamic symbol lookups know nothing of it; its file is
// read at trace time instead, through a few system calls and a small buffer
// on the stack.
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "diagnostics/stack_walk.hpp"

namespace sum64 {
namespace {

struct ProgramImage {
    std::uintptr_t address;       // the code address asked about
    std::uintptr_t load_bias = 0;
    bool holds_address = false;
};

// The first object the loader lists is the program itself.
int look_at_program(dl_phdr_info* info, std::size_t, void* context) noexcept {
    auto& image = *static_cast<ProgramImage*>(context);
    image.load_bias = info->dlpi_addr;
    for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && image.address >= start && image.address - start < segment.p_memsz) {
            image.holds_address = true;
        }
    }
    return 1;
}

// The program's own file, or -1 where the system names it nowhere: its
// frames then have no names.
int open_program_file() noexcept {
#ifdef __linux__
    return ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
#else
    return -1;
#endif
}

class ProgramFile {
public:
    ProgramFile() noexcept : fd_(open_program_file()) {}
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;
    ~ProgramFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool is_open() const noexcept { return fd_ >= 0; }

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

    // Up to `size` bytes at `offset`; the number read.
    std::size_t read_some_at(std::uint64_t offset, char* into, std::size_t size) const noexcept {
        const ssize_t got = ::pread(fd_, into, size, static_cast<off_t>(offset));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    int fd_;
};

struct SymbolSections {
    Elf64_Shdr symbols;
    Elf64_Shdr names;
};

bool find_symbol_sections(const ProgramFile& file, SymbolSections& found) noexcept {
    Elf64_Ehdr header;
    if (!file.read_at(0, &header, sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        return false;
    }
    std::array<Elf64_Shdr, 64> sections;
    for (std::size_t first = 0; first < header.e_shnum; first += sections.size()) {
        const std::size_t taken = std::min<std::size_t>(sections.size(), header.e_shnum - first);
        if (!file.read_at(header.e_shoff + first * sizeof(Elf64_Shdr), sections.data(), taken * sizeof(Elf64_Shdr))) {
            return false;
        }
        for (const Elf64_Shdr& section : std::span(sections.data(), taken)) {
            if (section.sh_type != SHT_SYMTAB) continue;
            found.symbols = section;
            return section.sh_entsize == sizeof(Elf64_Sym) && section.sh_link < header.e_shnum &&
                   file.read_at(header.e_shoff + section.sh_link * sizeof(Elf64_Shdr), &found.names,
                                sizeof found.names);
        }
    }
    return false;
}

// The name offset of the function symbol that covers `address`, or 0.
std::uint32_t covering_function(const ProgramFile& file, const Elf64_Shdr& symbols, std::uint64_t address) noexcept {
    std::array<Elf64_Sym, 128> chunk;
    const std::size_t count = symbols.sh_size / sizeof(Elf64_Sym);
    std::uint32_t best_name = 0;
    std::uint64_t best_start = 0;
    for (std::size_t first = 0; first < count; first += chunk.size()) {
        const std::size_t taken = std::min(chunk.size(), count - first);
        if (!file.read_at(symbols.sh_offset + first * sizeof(Elf64_Sym), chunk.data(), taken * sizeof(Elf64_Sym))) {
            return 0;
        }
        for (const Elf64_Sym& symbol : std::span(chunk.data(), taken)) {
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
            const bool covers = address >= symbol.st_value &&
                                (address - symbol.st_value < symbol.st_size ||
                                 (symbol.st_size == 0 && address == symbol.st_value));
            if (covers && symbol.st_name != 0 && symbol.st_value >= best_start) {
                best_start = symbol.st_value;
                best_name = symbol.st_name;
            }
        }
    }
    return best_name;
}

}  // namespace

std::size_t walk_stack(std::span<std::uintptr_t> addresses) noexcept {
    std::array<void*, 128> frames;
    const int found = ::backtrace(frames.data(), static_cast<int>(std::min(frames.size(), addresses.size())));
    const std::size_t count = found > 0 ? static_cast<std::size_t>(found) : 0;
    for (std::size_t i = 0; i < count; ++i) addresses[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
    return count;
}

std::string_view find_symbol(std::uintptr_t address, std::span<char> buffer) noexcept {
    ProgramImage image{address};
    ::dl_iterate_phdr(look_at_program, &image);
    if (!image.holds_address || buffer.empty()) return {};
    const ProgramFile file;
    SymbolSections sections;
    if (!file.is_open() || !find_symbol_sections(file, sections)) return {};
    const std::uint32_t name = covering_function(file, sections.symbols, address - image.load_bias);
    if (name == 0 || name >= sections.names.sh_size) return {};
    const std::size_t read = file.read_some_at(sections.names.sh_offset + name, buffer.data(), buffer.size() - 1);
    const std::size_t length = std::find(buffer.data(), buffer.data() + read, '\0') - buffer.data();
    buffer[length] = '\0';
    return {buffer.data(), length};
}

}  // namespace sum64
