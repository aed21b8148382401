// Bytes in memory as the file that the checked ELF reading reads.
#pragma once

#include <cstring>
#include <string_view>

#include "diagnostics/elf_facts.hpp"

namespace sum64::test_support {

class BytesSource final : public ByteSource {
public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool read_at(std::uint64_t offset, void* into, std::size_t size) const noexcept override {
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        std::memcpy(into, bytes_.data() + offset, size);
        return true;
    }

private:
    std::string_view bytes_;
};

}  // namespace sum64::test_support
