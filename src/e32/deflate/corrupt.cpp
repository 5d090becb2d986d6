/*
 * Builds the decoder's one error, with "ends before its end-of-data mark" as one of its details.
 */
#include "e32/deflate/corrupt.h"

#include "e32/deflate/bit_reader.h"
#include "e32/error.h"

namespace e32::deflate {

void throwCorrupt(const std::string& detail)
{
    throw FormatError("the deflate-compressed data is corrupt: " + detail);
}

void throwStreamEndsEarly()
{
    throwCorrupt("it ends before its end-of-data mark");
}

} // namespace e32::deflate
