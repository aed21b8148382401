// The CRC-32 that a debug link holds, and how anyone can give a file any CRC
// by appending four bytes: a CRC tells an accident, never a forgery.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sum64::test_support {

// The CRC-32 of the reflected polynomial 0xEDB88320, as a debug link holds it.
std::uint32_t crc32_of(std::string_view bytes);

// `bytes` with four bytes appended that give it the CRC `wanted`.
std::string with_crc(std::string bytes, std::uint32_t wanted);

}  // namespace sum64::test_support
