/*
 * Tests parseFieldValue. It accepts plain decimal, or hex after "0x" or "0X" in either letter
 * case, with any number of leading zeros, up to 0x7FFFFFFF. It refuses everything else by
 * returning an empty optional. Each case pairs a text with the optional it must return, and two
 * suites feed the same test: one with values that must parse, one with texts that must be refused.
 */
#include <gtest/gtest.h>

#include "petran/numbers.h"

namespace petran {
namespace {

// An empty expected means refused: EXPECT_EQ compares the optionals whole, so a refusal must come
// back empty and never as 0.
struct NumberCase {
    const char* text;
    std::optional<std::uint32_t> expected;
};

class FieldValueTest : public testing::TestWithParam<NumberCase> {};

TEST_P(FieldValueTest, ParsesOrRefuses)
{
    EXPECT_EQ(parseFieldValue(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

// "0100" gives 100: a leading zero does not switch to octal. 2147483647 and 0x7FFFFFFF are the
// largest values accepted.
INSTANTIATE_TEST_SUITE_P(Accepted, FieldValueTest,
                         testing::Values(NumberCase{"0", 0u}, NumberCase{"4000000", 4000000u}, NumberCase{"0100", 100u},
                                         NumberCase{"000000000000000000000000042", 42u},
                                         NumberCase{"2147483647", 0x7FFFFFFFu}, NumberCase{"0x7FFFFFFF", 0x7FFFFFFFu},
                                         NumberCase{"0x7fffffff", 0x7FFFFFFFu}, NumberCase{"0X1000", 0x1000u},
                                         NumberCase{"0x0000000000000010", 16u}, NumberCase{"0x0", 0u}));

// One past the limit (2147483648, 0x80000000) is refused. Values beyond 32 bits and beyond 64 bits
// are refused too, so they cannot wrap back into range. A sign, a space, a unit or an exponent
// anywhere in the text refuses it whole.
INSTANTIATE_TEST_SUITE_P(Refused, FieldValueTest,
                         testing::Values(NumberCase{"", std::nullopt}, NumberCase{"0x", std::nullopt},
                                         NumberCase{"-1", std::nullopt}, NumberCase{"+1", std::nullopt},
                                         NumberCase{" 1", std::nullopt}, NumberCase{"1 ", std::nullopt},
                                         NumberCase{"4MB", std::nullopt}, NumberCase{"1e6", std::nullopt},
                                         NumberCase{"1,000", std::nullopt}, NumberCase{"12abc", std::nullopt},
                                         NumberCase{"0x1g", std::nullopt}, NumberCase{"x10", std::nullopt},
                                         NumberCase{"0xx1", std::nullopt}, NumberCase{"2147483648", std::nullopt},
                                         NumberCase{"0x80000000", std::nullopt}, NumberCase{"4294967296", std::nullopt},
                                         NumberCase{"99999999999999999999999", std::nullopt},
                                         NumberCase{"0xFFFFFFFFFFFFFFFFF", std::nullopt},
                                         NumberCase{"\xd9\xa3", std::nullopt} /* an Arabic-Indic digit */));

} // namespace
} // namespace petran
