// Layer diagnostics/.
// POSIX side of the gate: files opened and checked with the system's calls,
// the loaded modules from the loader's list; the rules are debug_files.cpp's.
#include "diagnostics/debug_files.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace sum64 {
namespace {

// Far above any debug file of ours or of a system library; a larger one,
// such as a huge sparse file, is not read at all.
constexpr std::uint64_t largest_debug_file = largest_debug_section;

// The running program's own file, where the system names it; elsewhere no
// debug link is followed, and the build ID alone finds the debug file.
const char* running_program_file() noexcept {
#if defined(__linux__)
    return "/proc/self/exe";
#else
    return nullptr;
#endif
}

// A regular file, opened for reading without blocking and checked before
// anything is read from it.
class CheckedFile final : public OpenedFile {
public:
    explicit CheckedFile(const char* path) noexcept {
        if (path == nullptr || path[0] != '/') return;  // a relative name depends on the current folder
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return;
        if (::fstat(fd, &status_) != 0 || !S_ISREG(status_.st_mode) || status_.st_size < 0 ||
            static_cast<std::uint64_t>(status_.st_size) > largest_debug_file) {
            ::close(fd);
            return;
        }
        fd_ = fd;
    }
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool is_open() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }

    std::uint64_t size() const noexcept override { return static_cast<std::uint64_t>(status_.st_size); }
    bool read_at(std::uint64_t offset, void* into, std::size_t size) const noexcept override {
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
    FileIdentity identity() const noexcept override {
        return {static_cast<std::uint64_t>(status_.st_dev), static_cast<std::uint64_t>(status_.st_ino),
                static_cast<std::uint64_t>(status_.st_size), static_cast<std::int64_t>(status_.st_mtim.tv_sec),
                static_cast<std::int64_t>(status_.st_mtim.tv_nsec)};
    }

private:
    int fd_ = -1;
    struct stat status_ {};
};

constinit CrcCache crcs_taken;

BuildId build_id_in_memory(const dl_phdr_info& info) noexcept {
    BuildId id;
    for (std::size_t i = 0; i < info.dlpi_phnum && id.size == 0; ++i) {
        const auto& segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* const notes = reinterpret_cast<const unsigned char*>(info.dlpi_addr + segment.p_vaddr);
        id = find_build_id({notes, segment.p_memsz}, segment.p_align == 8 ? 8 : 4);
    }
    return id;
}

// The file of the loaded module with a build ID: the program's own, or a
// shared library that the loader names by an absolute path.
struct ModuleSearch {
    const BuildId* wanted;
    const char* file = nullptr;
};

int take_module_file(dl_phdr_info* info, std::size_t, void* data) noexcept {
    auto& search = *static_cast<ModuleSearch*>(data);
    const bool is_program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    const char* const file = is_program ? running_program_file() : info->dlpi_name;
    if (file == nullptr || file[0] != '/' || !(build_id_in_memory(*info) == *search.wanted)) return 0;
    search.file = file;
    return 1;
}

const char* module_file_of(const BuildId& id) noexcept {
    ModuleSearch search{&id};
    (void)::dl_iterate_phdr(take_module_file, &search);
    return search.file;
}

// Whether the path names a file that the trace may read.
bool is_trusted_debug_file(const char* path) noexcept {
    if (path == nullptr) return false;
    const int fd = open_trusted_debug_file(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int take_program_build_id(dl_phdr_info* info, std::size_t, void* data) noexcept {
    *static_cast<BuildId*>(data) = build_id_in_memory(*info);
    return 1;  // the first object the loader lists is the program itself
}

}  // namespace

int open_trusted_debug_file(const char* path) noexcept {
    CheckedFile file(path);
    const std::optional<ElfFacts> facts = read_elf_facts(file);
    if (!file.is_open() || !facts || facts->build_id.size == 0) return -1;
    // Both are opened, so that both name the same file however the system
    // resolves the module's name.
    const CheckedFile module(module_file_of(facts->build_id));
    if (!module.is_open() || !is_debug_file_of(file, module, crcs_taken)) return -1;
    return file.release();
}

bool find_separate_debug_file(std::span<char> path) noexcept {
    BuildId id;
    (void)::dl_iterate_phdr(take_program_build_id, &id);
    if (id.size < 2) return false;
    if (is_trusted_debug_file(build_id_debug_path(id, path))) return true;

    const char* const program_file_name = running_program_file();
    const CheckedFile program_file(program_file_name);
    const std::optional<ElfFacts> program = read_elf_facts(program_file);
    if (!program_file.is_open() || !program || program->debug_link_name().empty()) return false;
    std::array<char, 4096> program_path;
    const ssize_t length = ::readlink(program_file_name, program_path.data(), program_path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program_path.size()) return false;
    const std::string_view program_path_view(program_path.data(), static_cast<std::size_t>(length));
    for (std::size_t place = 0; place < debug_link_places; ++place) {
        if (is_trusted_debug_file(debug_link_path(place, program_path_view, program->debug_link_name(), path))) {
            return true;
        }
    }
    return false;
}

}  // namespace sum64
