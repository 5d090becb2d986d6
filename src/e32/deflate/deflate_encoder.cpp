#include "e32/deflate/deflate.h"
#include "e32/error.h"
namespace e32 {
std::vector<std::uint8_t> deflateEncode(std::span<const std::uint8_t>) { throw UnsupportedError("the deflate method is not supported yet"); }
}
