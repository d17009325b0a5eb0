// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Xid.h"

#include <gtest/gtest.h>

#include <set>

namespace quorlane {
namespace {

struct ValidationCase {
    const char *name;
    std::string text;
    bool valid;
};

void PrintTo(const ValidationCase &c, std::ostream *os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<ValidationCase> &param) { return param.param.name; }

class ValidateXIDTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateXIDTest, AcceptsExactlyTwelveUpperCaseHexCharacters)
{
    const auto &c = GetParam();
    if (c.valid) {
        EXPECT_NO_THROW(ValidateXID(c.text));
        return;
    }
    try {
        ValidateXID(c.text);
        FAIL() << "no error for \"" << c.text << "\"";
    } catch (const EXidError &e) {
        EXPECT_STREQ(e.what(), "XID must be a 12 hexadecimal character string!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidateXIDTest,
    ::testing::Values(ValidationCase{"Empty", "", false}, ValidationCase{"Eleven", "0123456789A", false},
                      ValidationCase{"Thirteen", "0123456789ABC", false},
                      ValidationCase{"LowerCase", "0123456789ab", false},
                      ValidationCase{"LetterAfterF", "0123456789AG", false},
                      ValidationCase{"IncompleteFieldWithSpaces", "ABC         ", false},
                      ValidationCase{"EmbeddedNul", std::string("0123456789A\0", 12), false},
                      ValidationCase{"NonAsciiByte", "0123456789A\xC9", false},
                      ValidationCase{"CharacterJustBelowDigits", "0123456789A/", false},
                      ValidationCase{"CharacterJustAboveNine", "0123456789A:", false},
                      ValidationCase{"CharacterJustBelowA", "0123456789A@", false},
                      ValidationCase{"Valid", "0123456789AB", true}, ValidationCase{"AllDigits", "000000000000", true},
                      ValidationCase{"AllF", "FFFFFFFFFFFF", true}),
    CaseName);

TEST(XidSeedTest, IsMillisecondsSinceMidnight)
{
    EXPECT_EQ(XidSeed({0, 0, 0, 0}), 0u);
    EXPECT_EQ(XidSeed({12, 34, 56, 789}), ((12u * 60 + 34) * 60 + 56) * 1000 + 789);
    EXPECT_EQ(XidSeed({23, 59, 59, 999}), 86399999u);
}

TEST(XidJoinTest, PadsAToEightAndBToFourDigits)
{
    EXPECT_EQ(JoinXidDraws(0, 0), "000000000000");
    EXPECT_EQ(JoinXidDraws(0x1A, 0xB), "0000001A000B");
    EXPECT_EQ(JoinXidDraws(0x7FFFFFFE, 0xFFFF), "7FFFFFFEFFFF");
    // B at or above 65,536 writes more than four digits; the field keeps its leading four.
    EXPECT_EQ(JoinXidDraws(0x12345678, 0x10000), "1234567810000");
    EXPECT_EQ(FirstXidPositions(JoinXidDraws(0x12345678, 0x7FFFFFFE)), "123456787FFF");
    EXPECT_EQ(FirstXidPositions("ABC"), "ABC");
}

// Reference values computed independently from the MT19937 definition (the
// engine's 10000th output for seed 5489 is 4123659995, as the standard fixes).
struct GoldenSeed {
    std::uint32_t seed;
    std::string joined;
};

TEST(XidGenerationTest, GoldenSeedsGiveTheSameTextEverywhere)
{
    const GoldenSeed goldens[] = {
        {0, "463F85564BE25517"},
        {1, "3560FA127FA3C075"},
        {43200000, "7FCE43AEEC79B5B"},
        {86399999, "05FB363E64364602"},
    };
    for (const auto &golden : goldens)
        EXPECT_EQ(GenerateXidText(golden.seed), golden.joined) << "seed " << golden.seed;
}

TEST(XidGenerationTest, EveryGeneratedXidIsValidAndStartsWithZeroToSeven)
{
    std::set<std::string> distinct;
    for (std::uint32_t seed = 0; seed < 86400000; seed += 86399) {
        const std::string xid = FirstXidPositions(GenerateXidText(seed));
        ASSERT_NO_THROW(ValidateXID(xid)) << xid;
        ASSERT_GE(xid[0], '0');
        ASSERT_LE(xid[0], '7');
        distinct.insert(xid);
    }
    EXPECT_GT(distinct.size(), 990u); // about a thousand seeds, practically no repeats
}

TEST(XidGenerationTest, SameSeedGivesSameXid)
{
    EXPECT_EQ(GenerateXidText(45296789), GenerateXidText(45296789));
    EXPECT_NE(GenerateXidText(45296789), GenerateXidText(45296790));
}

TEST(XidGeneratorTest, DrawsStayBelowTheRangeAndReachItsTop)
{
    XidGenerator generator(7);
    std::uint32_t highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t draw = generator.Draw();
        ASSERT_LT(draw, XidGenerator::kRange);
        highest = std::max(highest, draw);
    }
    EXPECT_GT(highest, XidGenerator::kRange - XidGenerator::kRange / 1000);
}

} // namespace
} // namespace quorlane
