// Layer diagnostics/.
#include "diagnostics/debug_files.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "diagnostics/elf_facts.hpp"

namespace sum64 {
namespace {

constexpr std::string_view debug_root = "/usr/lib/debug";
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
class CheckedFile final : public ByteSource {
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
    bool is_file(const struct stat& other) const noexcept {
        return status_.st_dev == other.st_dev && status_.st_ino == other.st_ino;
    }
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

    // The CRC-32 of the whole file, as a debug link holds it.
    std::optional<std::uint32_t> crc() const noexcept;
    const struct stat& status() const noexcept { return status_; }

private:
    int fd_ = -1;
    struct stat status_ {};
};

// The tables of CRC-32 (the reflected polynomial 0xEDB88320), eight bytes a step.
constexpr auto crc_tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        tables[0][byte] = crc;
    }
    for (std::size_t table = 1; table < tables.size(); ++table) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            tables[table][byte] = (tables[table - 1][byte] >> 8) ^ tables[0][tables[table - 1][byte] & 0xFF];
        }
    }
    return tables;
}();

std::uint32_t add_to_crc(std::uint32_t crc, std::span<const unsigned char> bytes) noexcept {
    const auto& t = crc_tables;
    while (bytes.size() >= 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                         std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[4]] ^
              t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        bytes = bytes.subspan(8);
    }
    for (const unsigned char byte : bytes) crc = (crc >> 8) ^ t[0][(crc ^ byte) & 0xFF];
    return crc;
}

std::optional<std::uint32_t> CheckedFile::crc() const noexcept {
    std::array<unsigned char, 16384> block;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint64_t offset = 0; offset < size();) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size() - offset));
        if (!read_at(offset, block.data(), length)) return std::nullopt;
        crc = add_to_crc(crc, {block.data(), length});
        offset += length;
    }
    return ~crc;
}

// The CRCs already taken: one trace asks for the same debug file's up to
// three times (the reader's state, our look-up, the state of its symbols),
// and each is a pass over the whole file. A file is known by its identity,
// size and time of change; the trace runs one report at a time.
class CrcsTaken {
public:
    std::optional<std::uint32_t> crc_of(const CheckedFile& file) noexcept {
        for (const Entry& entry : entries_) {
            if (entry.is(file.status())) return entry.crc;
        }
        const std::optional<std::uint32_t> crc = file.crc();
        if (crc) entries_[next_++ % entries_.size()] = {file.status(), *crc};
        return crc;
    }

private:
    struct Entry {
        struct stat status {};
        std::uint32_t crc = 0;
        bool is(const struct stat& other) const noexcept {
            return status.st_ino != 0 && status.st_dev == other.st_dev && status.st_ino == other.st_ino &&
                   status.st_size == other.st_size && status.st_mtim.tv_sec == other.st_mtim.tv_sec &&
                   status.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
        }
    };
    std::array<Entry, 4> entries_{};
    std::size_t next_ = 0;
};

constinit CrcsTaken crcs_taken;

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

// Whether a separate file holds the debug information of the module in
// `module_file`: only for a module without its own, and with the CRC that
// the module's debug link asks for.
bool is_separate_debug_file_of(const CheckedFile& file, const CheckedFile& module) noexcept {
    const std::optional<ElfFacts> module_facts = read_elf_facts(module);
    if (!module_facts || module_facts->has_debug_information) return false;
    if (module_facts->debug_link_name().empty()) return true;
    const std::optional<std::uint32_t> crc = crcs_taken.crc_of(file);
    return crc && *crc == module_facts->debug_link_crc;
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
    // Whether the path fits and names a file that the trace may read.
    bool is_trusted_debug_file() noexcept {
        if (!fits_ || bytes_.empty()) return false;
        bytes_[length_] = '\0';
        const int fd = open_trusted_debug_file(bytes_.data());
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

private:
    std::span<char> bytes_;
    std::size_t length_ = 0;
    bool fits_ = true;
};

constexpr char hex_digits[] = "0123456789abcdef";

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
    if (!module.is_open()) return -1;
    if (!file.is_file(module.status()) && !is_separate_debug_file_of(file, module)) return -1;
    return file.release();
}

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
    if (by_build_id.add(".debug").is_trusted_debug_file()) return true;

    const char* const program_file_name = running_program_file();
    const CheckedFile program_file(program_file_name);
    const std::optional<ElfFacts> program = read_elf_facts(program_file);
    if (!program_file.is_open() || !program || program->debug_link_name().empty()) return false;
    std::array<char, 4096> program_path;
    const ssize_t length = ::readlink(program_file_name, program_path.data(), program_path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program_path.size()) return false;
    const std::string_view program_path_view(program_path.data(), static_cast<std::size_t>(length));
    const std::string_view folder = program_path_view.substr(0, program_path_view.rfind('/') + 1);
    for (const auto& [root, subfolder] :
         {std::pair{std::string_view(), std::string_view()}, std::pair{std::string_view(), std::string_view(".debug/")},
          std::pair{debug_root, std::string_view()}}) {
        PathText candidate(path);
        if (candidate.add(root).add(folder).add(subfolder).add(program->debug_link_name()).is_trusted_debug_file()) {
            return true;
        }
    }
    return false;
}

}  // namespace sum64
