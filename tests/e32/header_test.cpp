#include "fixture.h"

#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/header_parser.h"

#include <gtest/gtest.h>

namespace e32 {
namespace {

TEST(Header, ParseAndBuildGiveBackTheSameBytes)
{
    test::Fixture fixture;
    // Bytes after the export description are kept as found, even when they are not zero.
    fixture.header.exportDescArea = {0x00};
    std::vector<std::uint8_t> file = fixture.bytes();
    file[0x9B] = 0x7E;
    const std::span<const std::uint8_t> header = std::span(file).first(0x9C);
    EXPECT_EQ(buildHeader(parseHeader(file)), std::vector<std::uint8_t>(header.begin(), header.end()));
}

TEST(Header, FieldsAreReadFromTheirOffsets)
{
    // Every byte of the fixed header distinct, so a field read from a wrong offset shows.
    std::vector<std::uint8_t> file(0x9C);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i);
    file[0x64] = 0x9C; // iCodeOffset
    file[0x65] = file[0x66] = file[0x67] = 0;
    const ImageHeader h = parseHeader(file);
    EXPECT_EQ(h.uid1, 0x03020100u);
    EXPECT_EQ(h.headerCrc, 0x17161514u);
    EXPECT_EQ(h.toolsVersion.major, 0x20);
    EXPECT_EQ(h.toolsVersion.minor, 0x21);
    EXPECT_EQ(h.toolsVersion.build, 0x2322);
    EXPECT_EQ(h.flags, 0x2F2E2D2Cu);
    EXPECT_EQ(h.heapSizeMin, 0x3B3A3938);
    EXPECT_EQ(h.heapSizeMax, 0x3F3E3D3C);
    EXPECT_EQ(h.dataRelocOffset, 0x77767574u);
    EXPECT_EQ(h.processPriority, 0x7978);
    EXPECT_EQ(h.cpuIdentifier, 0x7B7A);
    EXPECT_EQ(h.uncompressedSize, 0x7F7E7D7Cu);
    EXPECT_EQ(h.capabilities[1], 0x8F8E8D8Cu);
    EXPECT_EQ(h.exceptionDescriptor, 0x93929190u);
    EXPECT_EQ(h.exportDescSize, 0x9998);
    EXPECT_EQ(h.exportDescType, 0x9A);
    EXPECT_EQ(h.exportDescArea, std::vector<std::uint8_t>{0x9B});
    EXPECT_EQ(buildHeader(h), file);
}

TEST(Header, ParserRefusesWhatCannotHoldAHeader)
{
    std::vector<std::uint8_t> file = test::Fixture().bytes();
    EXPECT_THROW(parseHeader(std::span(file).first(0x9B)), FormatError);
    file[0x65] = 0x10; // iCodeOffset 0x109C, past the end of the file
    EXPECT_THROW(parseHeader(file), FormatError);
}

} // namespace
} // namespace e32
