#pragma once
// The e32 tests use the shared image fixture (tests/support) under their own namespace.
#include "support/files.h"
#include "support/image_fixture.h"

#include <filesystem>

namespace e32::test {

using quarnel::test::changedOnlyWithin;
using quarnel::test::differingOffsets;
using quarnel::test::Fixture;
using quarnel::test::ImageKind;
using quarnel::test::eka1Image;
using quarnel::test::Eka1Kind;

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    return quarnel::test::readBytes(path);
}

} // namespace e32::test
