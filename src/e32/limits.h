#pragma once
// How large a file the library takes on at all: a bound checked before a file is read whole.
#include <cstddef>

namespace e32 {

// Files larger than this are refused before they are read whole.
inline constexpr std::size_t kMaxImageFileSize = 64u * 1024u * 1024u;

} // namespace e32
