// Single pages: the published examples, corrupt pages, and the fast encoder against the plain one.
#include "e32/bytepair/bytepair.h"
#include "e32/error.h"
#include "reference_page_encoder.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <string>

namespace bytepair_test {
namespace {

Bytes repeat(const std::string& text, int times, const std::string& tail = "")
{
    Bytes bytes;
    for (int i = 0; i < times; ++i)
        bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(BytePairPage, DecodesHandMadePageWithNestedEscapedAndMarkerBytes)
{
    const Bytes page = fromHex("02 7f 80 41 42 81 80 80 81 81 43 7f 80 7f 7f 44");
    EXPECT_EQ(hex(e32::bytePairDecodePage(page, 12)), "41 42 41 42 41 42 41 42 43 80 7f 44");
}

TEST(BytePairPage, EncodesPublishedExampleExactly)
{
    const Bytes input = repeat("ABCD", 8, "XYZ");
    const std::string expected = "04 00 01 43 44 02 41 42 03 02 01 04 03 03 04 04 04 04 58 59 5a";
    EXPECT_EQ(hex(e32::bytePairEncodePage(input)), expected);
    EXPECT_EQ(hex(referenceEncodePage(input)), expected);
}

// A chain of 254 tokens, each one level deeper: the deepest nesting a page can hold without a
// loop (with 255 tokens every value but the marker is a token, so some token must loop).
TEST(BytePairPage, DecodesDeepestPossibleNesting)
{
    Bytes page = {254, 0x00};
    Bytes bitmap(32, 0xFF);
    bitmap[0] = 0xFE;  // not 0, the marker
    bitmap[31] = 0x7F; // not 0xFF, the literal
    page.insert(page.end(), bitmap.begin(), bitmap.end());
    page.insert(page.end(), {0xFF, 0xFF}); // token 1 -> FF FF
    for (unsigned token = 2; token <= 254; ++token)
        page.insert(page.end(), {static_cast<std::uint8_t>(token - 1), 0xFF});
    page.push_back(254);
    EXPECT_EQ(e32::bytePairDecodePage(page, 255), Bytes(255, 0xFF));
}

// A chain of 159 tokens, each its predecessor plus one more byte, so the expansions add up to
// 12,879 bytes: more than a decoder can sensibly expand ahead, so some are made only where they
// are met. The stream uses the longest twice, then two shorter ones it already contains.
TEST(BytePairPage, DecodesLongChainOfTokensReusedInsideEachOther)
{
    constexpr unsigned kTokens = 159; // values 1..159; 0 is the marker, A0..FE plain
    const auto plainFor = [](unsigned token) { return static_cast<std::uint8_t>(0xA0 + token % 0x5F); };
    Bytes page = {kTokens, 0x00};
    Bytes bitmap(32, 0);
    for (unsigned token = 1; token <= kTokens; ++token)
        bitmap[token >> 3] = static_cast<std::uint8_t>(bitmap[token >> 3] | 1 << (token & 7));
    page.insert(page.end(), bitmap.begin(), bitmap.end());
    std::vector<Bytes> text(kTokens + 1);
    for (unsigned token = 1; token <= kTokens; ++token) {
        if (token == 1) {
            page.insert(page.end(), {0xA0, plainFor(1)});
            text[1] = {0xA0, plainFor(1)};
        } else {
            page.insert(page.end(), {static_cast<std::uint8_t>(token - 1), plainFor(token)});
            text[token] = text[token - 1];
            text[token].push_back(plainFor(token));
        }
    }
    Bytes expected;
    for (const unsigned used : {kTokens, kTokens, 140u, 130u, 3u}) {
        page.push_back(static_cast<std::uint8_t>(used));
        expected.insert(expected.end(), text[used].begin(), text[used].end());
    }
    EXPECT_EQ(hex(e32::bytePairDecodePage(page, expected.size())), hex(expected));
}

struct CorruptPage {
    const char* name;
    Bytes page;
    std::size_t expectedSize;
    const char* complaint;
};

// A page in the bitmap form: count, marker, the bitmap of `tokens`, then `rest`.
Bytes bitmapPage(unsigned count, std::uint8_t marker, std::initializer_list<unsigned> tokens, const Bytes& rest)
{
    Bytes page = {static_cast<std::uint8_t>(count), marker};
    Bytes bitmap(32, 0);
    for (const unsigned token : tokens)
        bitmap[token >> 3] = static_cast<std::uint8_t>(bitmap[token >> 3] | 1 << (token & 7));
    page.insert(page.end(), bitmap.begin(), bitmap.end());
    page.insert(page.end(), rest.begin(), rest.end());
    return page;
}

std::initializer_list<unsigned> kTokens0To31 = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Tokens 0x80.. each doubling the one before, twenty times over: the last expands to a million bytes.
Bytes hugeToken()
{
    Bytes page = {20, 0x7F};
    for (unsigned i = 0; i < 20; ++i) {
        const auto token = static_cast<std::uint8_t>(0x80 + i);
        const auto part = static_cast<std::uint8_t>(i == 0 ? 0x41 : token - 1);
        page.insert(page.end(), {token, part, part});
    }
    page.push_back(0x93);
    return page;
}

class BytePairCorruptPage : public testing::TestWithParam<CorruptPage> {};

TEST_P(BytePairCorruptPage, IsRefusedWithAReason)
{
    const CorruptPage& c = GetParam();
    try {
        e32::bytePairDecodePage(c.page, c.expectedSize);
        FAIL() << "accepted";
    } catch (const e32::FormatError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("the bytepair-compressed data is corrupt: the page"), std::string::npos) << message;
        EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BytePairCorruptPage,
    testing::Values(CorruptPage{"Empty", {}, 1, "is empty"},
                    CorruptPage{"RawTooShort", fromHex("00 41 42"), 3, "holds 2 bytes where 3"},
                    CorruptPage{"RawTooLong", fromHex("00 41 42 43"), 2, "holds 3 bytes where 2"},
                    CorruptPage{"RawIntoEmpty", fromHex("00 41"), 0, "holds 1 bytes where 0"},
                    CorruptPage{"NoMarker", fromHex("01"), 1, "ends inside its token table"},
                    CorruptPage{"TriplesCutShort", fromHex("02 7f 80 41 42 81 80"), 1, "ends inside its token table"},
                    CorruptPage{"BitmapCutShort", fromHex("20 7f 00 00"), 1, "ends inside its token table"},
                    CorruptPage{"BitmapCountMismatch", bitmapPage(33, 0x7F, kTokens0To31, Bytes(66, 0x41)), 1,
                                "lists 32 tokens in its bitmap but counts 33"},
                    CorruptPage{"PairsCutShort", bitmapPage(32, 0x7F, kTokens0To31, Bytes(63, 0x41)), 1,
                                "ends inside its token table"},
                    CorruptPage{"TokenIsMarker", fromHex("01 7f 7f 41 42 41"), 1, "uses its escape marker as a token"},
                    CorruptPage{"MarkerInBitmap", bitmapPage(32, 0x00, kTokens0To31, Bytes(65, 0x41)), 1,
                                "uses its escape marker as a token"},
                    CorruptPage{"TokenTwice", fromHex("02 7f 80 41 42 80 43 44 80"), 2, "defines a token twice"},
                    CorruptPage{"FirstIsMarker", fromHex("01 7f 80 7f 42 80"), 2, "made of its escape marker"},
                    CorruptPage{"SecondIsMarker", fromHex("01 7f 80 41 7f 80"), 2, "made of its escape marker"},
                    CorruptPage{"SelfLoop", fromHex("01 7f 80 80 41 41"), 1, "expands into itself"},
                    CorruptPage{"LoopOfTwo", fromHex("02 7f 80 81 41 81 41 80 41"), 1, "expands into itself"},
                    CorruptPage{"UnusedLoopingToken", fromHex("02 7f 80 41 42 81 81 81 80"), 2, "expands into itself"},
                    CorruptPage{"MarkerAtEnd", fromHex("01 7f 80 41 42 80 7f"), 3, "ends with its escape marker"},
                    CorruptPage{"TokenOverflows", fromHex("01 7f 80 41 42 43 80"), 2, "decodes to more than 2 bytes"},
                    CorruptPage{"LiteralOverflows", fromHex("01 7f 80 41 42 80 43"), 2, "decodes to more than 2 bytes"},
                    CorruptPage{"EscapeOverflows", fromHex("01 7f 80 41 42 80 7f 80"), 2,
                                "decodes to more than 2 bytes"},
                    CorruptPage{"HugeExpansion", hugeToken(), 4096, "decodes to more than 4096 bytes"},
                    CorruptPage{"TooShort", fromHex("01 7f 80 41 42 80"), 4, "decodes to 2 bytes where 4"},
                    CorruptPage{"NothingCoded", fromHex("01 7f 80 41 42"), 1, "decodes to 0 bytes where 1"}),
    [](const testing::TestParamInfo<CorruptPage>& param) { return std::string(param.param.name); });

// Inputs that stress the encoder's bookkeeping: long runs (the every-other-pair rule), many ties,
// the marker occurring in the page, pairs next to earlier replacements, running out of values.
struct EncoderCase {
    const char* name;
    Bytes page;
};

std::vector<EncoderCase> encoderCases()
{
    std::vector<EncoderCase> cases;
    for (const unsigned alphabet : {2u, 3u, 4u, 6u, 16u}) {
        for (const std::uint32_t seed : {1u, 2u, 3u}) {
            const std::size_t size = 200 + seed * 1250;
            cases.push_back({"random", randomBytes(size, seed * 97 + alphabet, alphabet)});
        }
    }
    Bytes runs;
    for (int length = 1; runs.size() < 4096; ++length) {
        const auto value = static_cast<std::uint8_t>(length % 3 == 0 ? 'a' : length % 3 == 1 ? 'b' : 0);
        runs.insert(runs.end(), static_cast<std::size_t>(length % 11 + 1), value);
    }
    runs.resize(4096);
    cases.push_back({"runs", runs});
    cases.push_back({"zeros", Bytes(4096, 0)});
    cases.push_back({"oddZeros", Bytes(4095, 0)});
    cases.push_back({"abab", repeat("AB", 2048)});
    cases.push_back({"abcabd", repeat("ABCABD", 600)});
    cases.push_back({"published", repeat("ABCD", 8, "XYZ")});
    // After "AB" becomes a token, the new run of tokens must count "TT" five times, one more
    // than the "XY" that would otherwise win on lighter components.
    cases.push_back({"tokenRunGrows", repeat("AB", 10, "XYXYXYXY")});
    // After "AB" becomes a token, each "AAAA" before it keeps one "AA" only, so "CD" must win.
    Bytes runBeforePair = repeat("AAAAB", 6);
    for (const Bytes& piece : {repeat("AB", 8), repeat("CD", 9)})
        runBeforePair.insert(runBeforePair.end(), piece.begin(), piece.end());
    cases.push_back({"runBeforePairShrinks", runBeforePair});
    Bytes everyValue;
    for (int round = 0; round < 16; ++round)
        for (int value = 0; value < 256; ++value)
            everyValue.push_back(static_cast<std::uint8_t>(round % 2 ? value : 255 - value));
    cases.push_back({"everyValueTwiceOver", everyValue});
    // Every value present, with short repeats: the marker must be escaped throughout.
    Bytes markerHeavy = randomBytes(4096, 7, 256);
    for (std::size_t i = 0; i + 8 < markerHeavy.size(); i += 16)
        std::copy_n(markerHeavy.begin(), 8, markerHeavy.begin() + static_cast<std::ptrdiff_t>(i));
    cases.push_back({"everyValueRepeating", markerHeavy});
    // Few distinct values over many pages' worth of patterns: exhausts the unused values.
    Bytes mixed;
    for (int i = 0; mixed.size() < 4096; ++i) {
        const Bytes piece = randomBytes(static_cast<std::size_t>(3 + i % 5), static_cast<std::uint32_t>(i % 40), 200);
        mixed.insert(mixed.end(), piece.begin(), piece.end());
    }
    mixed.resize(4096);
    cases.push_back({"manyPatterns", mixed});
    if (const auto body = uncompressedBody("elf2e32_next/libcrypto-2.4.5.sym.dll")) {
        for (const std::size_t page : {0u, 17u, 120u, 200u})
            if ((page + 1) * 4096 <= body->code.size())
                cases.push_back(
                    {"realCode", Bytes(body->code.begin() + static_cast<std::ptrdiff_t>(page * 4096),
                                       body->code.begin() + static_cast<std::ptrdiff_t>(page * 4096 + 4096))});
        if (body->rest.size() >= 4096)
            cases.push_back({"realData", Bytes(body->rest.end() - 4096, body->rest.end())});
    }
    return cases;
}

TEST(BytePairPage, FastEncoderMatchesPlainEncoderAndRoundTrips)
{
    for (const EncoderCase& c : encoderCases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.page.size()) + " bytes");
        const Bytes fast = e32::bytePairEncodePage(c.page);
        EXPECT_EQ(fast, referenceEncodePage(c.page));
        EXPECT_LE(fast.size(), c.page.size() + 1);
        EXPECT_EQ(e32::bytePairDecodePage(fast, c.page.size()), c.page);
    }
}

} // namespace
} // namespace bytepair_test
