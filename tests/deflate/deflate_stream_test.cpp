// The deflate codec on small, hand-made streams: the known encodings, round trips of awkward
// inputs, and the ways a stream can be corrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "e32/deflate/bit_writer.h"
#include "e32/deflate/canonical_code.h"
#include "e32/deflate/code_length_table.h"
#include "e32/deflate/deflate.h"
#include "e32/deflate/huffman_lengths.h"
#include "e32/error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace e32::deflate;

// Copies the characters as raw bytes, with no terminator.
Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Writes a stream symbol by symbol from chosen code lengths, so that a test can say exactly
// which (possibly invalid) stream it feeds the decoder.
class StreamBuilder {
public:
    // table_ holds the literal/length lengths first and the distance lengths after them. Each half
    // gets its own canonical codes, and the two code lists are joined in the same order, so an
    // index into table_ also indexes codes_. The table is written first, so the symbols put later
    // follow it in the stream.
    StreamBuilder(const std::map<int, int>& literalLengths, const std::map<int, int>& distanceLengths)
    {
        for (auto [symbol, length] : literalLengths)
            table_[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(length);
        for (auto [symbol, length] : distanceLengths)
            table_[static_cast<std::size_t>(kLiteralLengthSymbols + symbol)] = static_cast<std::uint8_t>(length);
        const std::span<const std::uint8_t> all(table_);
        codes_ = canonicalCodes(all.first(kLiteralLengthSymbols));
        const std::vector<std::uint32_t> distanceCodes = canonicalCodes(all.subspan(kLiteralLengthSymbols));
        codes_.insert(codes_.end(), distanceCodes.begin(), distanceCodes.end());
        writeCodeLengths(writer_, table_);
    }
    StreamBuilder& symbol(int s) { return put(static_cast<std::size_t>(s)); }
    // Distance symbols are offset into the second half of the joined table.
    StreamBuilder& distance(int s) { return put(static_cast<std::size_t>(kLiteralLengthSymbols + s)); }
    StreamBuilder& bits(std::uint32_t value, unsigned count)
    {
        writer_.put(value, count);
        return *this;
    }
    Bytes finish()
    {
        // Pads the last byte with 1 bits. The no_end_symbol case depends on this padding.
        writer_.finishWithOnes();
        return out_;
    }

private:
    StreamBuilder& put(std::size_t index)
    {
        writer_.put(codes_[index], table_[index]);
        return *this;
    }
    // Zero-initialised, so a symbol named in neither map gets length 0 and has no code.
    CodeLengths table_{};
    std::vector<std::uint32_t> codes_;
    Bytes out_;
    // Declared after out_ so that out_ exists before writer_ is built on it. finish returns a copy
    // of out_.
    BitWriter writer_{out_};
};

TEST(DeflateKnownStreams, AbabEncodesAsTheSdkTools)
{
    // The exact bytes the SDK tools give for this input. The test checks both directions and
    // checks that decoding consumes all ten bytes.
    const Bytes expected = {0x00, 0x85, 0x18, 0x00, 0x0B, 0x00, 0x5A, 0x90, 0x80, 0xCF};
    EXPECT_EQ(e32::deflateEncode(bytesOf("ABABABAB")), expected);
    const e32::DeflateDecoded decoded = e32::deflateDecode(expected, 8);
    EXPECT_EQ(decoded.data, bytesOf("ABABABAB"));
    EXPECT_EQ(decoded.consumed, expected.size());
}

TEST(DeflateKnownStreams, AbabCodeLengthTable)
{
    // The worked example's table: four 2-bit literal/length codes and one 1-bit distance code.
    const Bytes stream = {0x00, 0x85, 0x18, 0x00, 0x0B, 0x00, 0x5A, 0x90, 0x80, 0xCF};
    BitReader reader(stream);
    const CodeLengths lengths = readCodeLengths(reader);
    CodeLengths expected{};
    // 65 and 66 are 'A' and 'B'. 284 closes every hand-built stream in this file. Index 286
    // carries the 1-bit distance code.
    expected[65] = expected[66] = expected[259] = expected[284] = 2;
    expected[286] = 1;
    EXPECT_EQ(lengths, expected);
    // The table alone takes 69 bits, so the symbols start partway through the ninth byte.
    EXPECT_EQ(reader.bitsConsumed(), 69u);
}

TEST(DeflateKnownStreams, RunOfZerosKeepsTheEqualLengthQuirk)
{
    const Bytes zeros(4096, 0);
    const Bytes encoded = e32::deflateEncode(zeros);
    // The encoded size is pinned exactly, so any change in how the encoder handles this input
    // shows up here.
    EXPECT_EQ(encoded.size(), 487u);
    EXPECT_EQ(e32::deflateDecode(encoded, zeros.size()).data, zeros);
}

// For a given seed this gives the same bytes on every run. alphabet 4 limits the values to 0 to 3.
Bytes randomBytes(std::size_t n, unsigned seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(pick(rng));
    return b;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<RoundTripCase> roundTripCases()
{
    std::vector<RoundTripCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one_byte", {0x7F}});
    cases.push_back({"two_bytes", {0x00, 0xFF}});
    cases.push_back({"three_equal_bytes", {5, 5, 5}});
    cases.push_back({"four_equal_bytes", {5, 5, 5, 5}});
    // One byte more than 4096, the longest match distance named in repeat_at_4096.
    cases.push_back({"zeros_4097", Bytes(4097, 0)});
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    cases.push_back({"every_byte_value", all});
    cases.push_back({"random", randomBytes(100000, 1)});
    cases.push_back({"small_alphabet", randomBytes(200000, 2, 4)});
    // Compresses so well that the decoder must grow its output several times.
    Bytes runs;
    for (int i = 0; runs.size() < 300000; ++i)
        runs.insert(runs.end(), static_cast<std::size_t>(1000 + i * 37 % 3000), static_cast<std::uint8_t>(i));
    cases.push_back({"long_runs", runs});
    // A block repeated exactly one window later: matches at the longest distance, 4096.
    Bytes far = randomBytes(4096, 3);
    far.insert(far.end(), far.begin(), far.end());
    cases.push_back({"repeat_at_4096", far});
    // Just out of reach: repeated 4097 bytes later.
    Bytes beyond = randomBytes(4097, 4);
    beyond.insert(beyond.end(), beyond.begin(), beyond.begin() + 300);
    cases.push_back({"repeat_at_4097", beyond});
    // Long matches up to the 258-byte limit, interleaved with short overlapping ones.
    Bytes text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(static_cast<std::uint8_t>("abcabcabdabc"[i % 12] + (i % 700 == 0)));
    cases.push_back({"periodic_text", text});
    return cases;
}

class DeflateRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(DeflateRoundTrip, DecodesBackToTheInput)
{
    // The decoder is given the true length, so it must stop exactly there and report the whole
    // encoding as consumed.
    const Bytes& data = GetParam().data;
    const Bytes encoded = e32::deflateEncode(data);
    const e32::DeflateDecoded decoded = e32::deflateDecode(encoded, data.size());
    EXPECT_EQ(decoded.data, data);
    EXPECT_EQ(decoded.consumed, encoded.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeflateRoundTrip, testing::ValuesIn(roundTripCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DeflateHuffmanLengths, FlattensCodesLongerThan27Bits)
{
    // Fibonacci counts make the most lopsided tree: 40 symbols would need 39-bit codes.
    std::vector<std::uint32_t> frequencies(40);
    // The counts run 1, 1, 2, 3, 5 and so on up to the 40th Fibonacci number, which fits well
    // inside 32 bits.
    frequencies[0] = frequencies[1] = 1;
    for (std::size_t i = 2; i < frequencies.size(); ++i)
        frequencies[i] = frequencies[i - 1] + frequencies[i - 2];
    const std::vector<std::uint8_t> lengths = huffmanCodeLengths(frequencies);
    // 27 is the deepest code the decoder reads, as ReadsCodesOfUpTo27Bits shows. The flattened
    // lengths must still form a valid code, and each symbol must keep a code because no frequency
    // is zero.
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 27);
    EXPECT_TRUE(isValidCodeLengthSet(lengths));
    EXPECT_TRUE(std::none_of(lengths.begin(), lengths.end(), [](std::uint8_t l) { return l == 0; }));
}

TEST(DeflateDecoder, ReadsCodesOfUpTo27Bits)
{
    // Lengths 1, 2, …, 27, 27: the deepest code the format allows, beyond any look-up table.
    std::map<int, int> literal;
    // Symbols 0 to 26 give a Kraft sum of 1/2 + 1/4 + ... + 1/2^27, and 284 adds another 1/2^27.
    // The total is exactly 1, so the code is complete.
    for (int s = 0; s < 27; ++s)
        literal[s] = s + 1;
    literal[284] = 27;
    // Symbols 26 and 284 both have 27-bit codes, so the stream begins and ends with the deepest
    // codes. 284 closes the data after four literals.
    const Bytes stream = StreamBuilder(literal, {}).symbol(26).symbol(0).symbol(13).symbol(26).symbol(284).finish();
    const e32::DeflateDecoded decoded = e32::deflateDecode(stream, 4);
    EXPECT_EQ(decoded.data, (Bytes{26, 0, 13, 26}));
    EXPECT_EQ(decoded.consumed, stream.size());
}

TEST(DeflateDecoder, LoneSymbolCodeAcceptsEitherBit)
{
    // A lone distance symbol has the code 0; a stream with 1 in its place is accepted as well.
    const std::map<int, int> literal = {{'x', 2}, {256, 2}, {284, 1}}; // match of 3 bytes
    // 'x' is a literal and 256 a match taken here as 3 bytes. Then comes the 1-bit code of
    // distance symbol 0, which copies from 1 byte back, so "x" plus three copies gives "xxxx".
    const Bytes zeroBit = StreamBuilder(literal, {{0, 1}}).symbol('x').symbol(256).bits(0, 1).symbol(284).finish();
    const Bytes oneBit = StreamBuilder(literal, {{0, 1}}).symbol('x').symbol(256).bits(1, 1).symbol(284).finish();
    EXPECT_EQ(e32::deflateDecode(zeroBit, 4).data, bytesOf("xxxx"));
    EXPECT_EQ(e32::deflateDecode(oneBit, 4).data, bytesOf("xxxx"));
}

TEST(DeflateDecoder, ReportsWhereTheStreamEnds)
{
    // 19 is the length of "hello, hello, hello". The three trailing bytes must not be counted as
    // consumed.
    Bytes stream = e32::deflateEncode(bytesOf("hello, hello, hello"));
    const std::size_t length = stream.size();
    stream.insert(stream.end(), {0xAA, 0xBB, 0xCC});
    EXPECT_EQ(e32::deflateDecode(stream, 19).consumed, length);
}

struct CorruptCase {
    const char* name;
    Bytes stream;
    std::size_t expectedSize;
    const char* messagePart;
    friend void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<CorruptCase> corruptCases()
{
    const Bytes sample = bytesOf("the quick brown fox jumps over the lazy dog; the quick brown fox");
    const Bytes good = e32::deflateEncode(sample);
    const std::map<int, int> literalsWithMatch = {{'a', 2}, {256, 2}, {284, 1}};
    std::vector<CorruptCase> cases;
    cases.push_back({"empty_input", {}, 0, "ends before"});
    // With two bytes cut off, the decoder runs out of bits before it reaches the declared size.
    cases.push_back({"truncated", Bytes(good.begin(), good.end() - 2), sample.size(), "ends before"});
    cases.push_back({"table_only", Bytes(good.begin(), good.begin() + 8), sample.size(), "ends before"});
    // The same valid stream with a declared size one off each way. One byte less must fail as more
    // output than expected, and one byte more must fail as a short result.
    cases.push_back({"longer_than_expected", good, sample.size() - 1, "more than"});
    cases.push_back({"shorter_than_expected", good, sample.size() + 1, "instead of"});
    // The declared size is just above 1032 bytes per stream byte.
    cases.push_back({"cannot_hold_declared_size", good, good.size() * 1032 + 1, "cannot hold"});
    // In Kraft terms, 1/2 + 1/4 leaves this code incomplete. The next case oversubscribes its code
    // with three 1-bit codes, and the one after gives a lone symbol a 2-bit code.
    cases.push_back({"incomplete_literal_code", StreamBuilder({{'a', 1}, {284, 2}}, {}).symbol(284).finish(), 0,
                     "literal/length code lengths"});
    cases.push_back({"oversubscribed_literal_code",
                     StreamBuilder({{'a', 1}, {'b', 1}, {284, 1}}, {}).symbol(284).finish(), 0,
                     "literal/length code lengths"});
    cases.push_back({"lone_literal_code_too_long", StreamBuilder({{284, 2}}, {}).symbol(284).finish(), 0,
                     "literal/length code lengths"});
    // The literal/length lengths are valid here, but the distance lengths 1 and 2 sum to only 3/4.
    cases.push_back({"incomplete_distance_code",
                     StreamBuilder({{'a', 1}, {284, 1}}, {{0, 1}, {1, 2}}).symbol(284).finish(), 0,
                     "distance code lengths"});
    // Every length is zero, so no literal/length symbol has a code.
    cases.push_back({"no_literal_code", StreamBuilder({}, {}).finish(), 0, "stands for no symbol"});
    // 256 starts a match, but the distance table is empty.
    cases.push_back({"match_without_distance_code",
                     StreamBuilder(literalsWithMatch, {}).symbol('a').symbol(256).symbol(284).finish(), 4,
                     "no distance code"});
    // Distance symbol 1 reaches 2 bytes back, but only 'a' has been written.
    cases.push_back(
        {"match_before_the_output",
         StreamBuilder(literalsWithMatch, {{1, 1}}).symbol('a').symbol(256).distance(1).symbol(284).finish(), 4,
         "reaches 2 bytes back"});
    // A 3-byte match after 'a' makes 4 bytes where only 3 were declared.
    cases.push_back(
        {"match_past_the_end",
         StreamBuilder(literalsWithMatch, {{0, 1}}).symbol('a').symbol(256).distance(0).symbol(284).finish(), 3,
         "more than"});
    // The end symbol has the code 0, so the 1-bit padding reads as more literals.
    cases.push_back({"no_end_symbol",
                     StreamBuilder({{284, 1}, {'a', 2}, {'b', 2}}, {}).symbol('a').symbol('a').finish(), 100,
                     "ends before"});
    return cases;
}

class DeflateCorruptStream : public testing::TestWithParam<CorruptCase> {};

TEST_P(DeflateCorruptStream, IsRefused)
{
    const CorruptCase& c = GetParam();
    try {
        // A normal return counts as a failure. Only FormatError is caught, so any other exception
        // fails the test through gtest.
        e32::deflateDecode(c.stream, c.expectedSize);
        FAIL() << "decoded without an error";
    } catch (const e32::FormatError& e) {
        // Every message must carry the shared prefix as well as the case's own part, such as "ends
        // before".
        EXPECT_NE(std::string(e.what()).find("the deflate-compressed data is corrupt: "), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DeflateCorruptStream, testing::ValuesIn(corruptCases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
