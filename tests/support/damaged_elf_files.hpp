// Damaged forms of an intact ELF file of this machine's class: cut, with
// headers and sections that lie about where they are or how large, with
// compressed sections that lie about their size, and with content spoiled.
// Each form names its damage.
#pragma once

#include <functional>
#include <string>

namespace sum64::test_support {

struct DamagedFile {
    std::string name;
    std::string bytes;
    // Whether anything that says where the reader must look, or how much it
    // must take, is damaged. A form that only spoils content inside intact
    // sections is not: only its CRC can tell it from the intact file.
    bool structure_damaged;
};

// Hands each damaged form of `intact` to `take`, one at a time.
void for_each_damaged_form(const std::string& intact, const std::function<void(const DamagedFile&)>& take);

// Where a debugger looks for the debug file of an ELF file by its build ID,
// below /usr/lib/debug: ".build-id/xx/yyyy.debug"; empty without a build ID.
std::string build_id_path(const std::string& elf);

// The bytes of a file; empty where it cannot be read.
std::string file_bytes(const std::string& path);

}  // namespace sum64::test_support
