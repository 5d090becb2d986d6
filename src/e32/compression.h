#pragma once
// The compression methods by name and by their iCompressionType value.
#include <cstdint>
#include <optional>
#include <string>

namespace e32 {

enum class Compression { None, Deflate, BytePair };

std::uint32_t compressionTypeValue(Compression method);
std::optional<Compression> compressionFromTypeValue(std::uint32_t value);
// "none", "deflate", "bytepair", or "unknown".
std::string compressionName(std::uint32_t typeValue);

} // namespace e32
