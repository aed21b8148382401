// Debug files that an attacker writes on purpose: sound ELF files of the
// running build (its build ID, and where a debug link asks for one, its CRC),
// whose DWARF asks the reader for more than any trace may spend. Each is made
// from the build's own debug file, whose sections it replaces.
#pragma once

#include <string>

namespace sum64::test_support {

enum class HostileShape {
    deep_nesting,               // DIEs nested 100,000 deep
    specification_loop,         // a function whose DW_AT_specification names itself
    specification_chain,        // a function named at the end of a chain of 100,000 references
    many_units,                 // 100,000 units over one address range
    many_functions,             // 2,000,000 functions at one address
    one_inflated_section,       // a zlib section that really inflates to 1 GiB
    several_inflated_sections,  // two of them
};

inline constexpr HostileShape every_hostile_shape[] = {
    HostileShape::deep_nesting,
    HostileShape::specification_loop,
    HostileShape::specification_chain,
    HostileShape::many_units,
    HostileShape::many_functions,
    HostileShape::one_inflated_section,
    HostileShape::several_inflated_sections,
};

const char* name_of(HostileShape shape);

// `intact`, a debug file of this machine's class, with its DWARF replaced by
// the shape's.
std::string hostile_debug_file(const std::string& intact, HostileShape shape);

// `elf` with the content of its section `name` replaced by `content`,
// appended to the file, and marked compressed or not.
std::string with_section_content(std::string elf, const std::string& name, const std::string& content, bool compressed);

}  // namespace sum64::test_support
