#include "e32/deflate/deflate.h"
#include "e32/error.h"
namespace e32 {
DeflateDecoded deflateDecode(std::span<const std::uint8_t>, std::size_t) { throw UnsupportedError("the deflate method is not supported yet"); }
}
