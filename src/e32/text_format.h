#pragma once
// Small formatting helpers for messages and the dump.
#include <cstdint>
#include <cstdio>
#include <string>

namespace e32 {

// "0x0000ABCD": eight digits, as header fields are usually quoted.
inline std::string hex32(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// "0xABCD": as few digits as needed.
inline std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace e32
