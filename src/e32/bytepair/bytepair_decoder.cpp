#include "e32/bytepair/bytepair.h"
#include "e32/error.h"
namespace e32 {
std::vector<std::uint8_t> bytePairDecodePage(std::span<const std::uint8_t>, std::size_t) { throw UnsupportedError("the bytepair method is not supported yet"); }
BytePairDecoded bytePairDecodeBlock(std::span<const std::uint8_t>, std::size_t) { throw UnsupportedError("the bytepair method is not supported yet"); }
}
