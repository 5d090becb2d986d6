#include "e32/bytepair/bytepair.h"
#include "e32/error.h"
namespace e32 {
std::vector<std::uint8_t> bytePairEncodePage(std::span<const std::uint8_t>) { throw UnsupportedError("the bytepair method is not supported yet"); }
std::vector<std::uint8_t> bytePairEncodeBlock(std::span<const std::uint8_t>) { throw UnsupportedError("the bytepair method is not supported yet"); }
}
