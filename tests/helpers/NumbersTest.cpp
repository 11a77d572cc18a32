#include "helpers/Errors.h"
#include "helpers/Numbers.h"
#include <gtest/gtest.h>
#include <nlohmann/detail/conversions/to_chars.hpp>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

using namespace kivo;

namespace {
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(Numbers, FloatToInvariantForms)
{
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1, "1"}, {100, "100"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {0.02, "0.02"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {123456.789, "123456.789"}, {0.00001, "0.00001"}, {0.000012345, "0.000012345"},
        {0.000001, "1E-6"}, {1.5e-7, "1.5E-7"}, {-1.5e-7, "-1.5E-7"}, {999999999999999, "999999999999999"},
        // rounding to 15 digits can carry into the next decade, which then needs the exponent
        {999999999999999.9, "1E15"}, {0.0000099999999999999999, "0.00001"}, {1e15, "1E15"},
        {1e20, "1E20"}, {1.25e100, "1.25E100"}, {DBL_MAX, "1.79769313486232E308"},
        {5e-324, "4.94065645841247E-324"}, {kInf, "INF"}, {-kInf, "-INF"}, {kNaN, "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToInvariant(c.x), c.text) << c.text;
    EXPECT_EQ(FloatToGeneral(1.5, ','), "1,5");
    EXPECT_EQ(FloatToGeneral(-1.5e-7, ','), "-1,5E-7");
    EXPECT_EQ(FloatToGeneral(1234567, ','), "1234567"); // never a thousands separator
}

TEST(Numbers, InvariantToFloatAcceptsAndRefuses)
{
    const struct {
        const char* text;
        double value;
    } good[] = {
        {"1.5", 1.5}, {" \t-2e3\r\n", -2000}, {"+.5", 0.5}, {"5.", 5}, {"1E-6", 1e-6}, {"1e+5", 1e5},
        {"0001.2500", 1.25}, {"-0", 0}, {"1e-400", 0}, {"4.94065645841247E-324", 5e-324},
        {"1.79769313486232E308", DBL_MAX}, {"INF", kInf}, {"-inf", -kInf},
    };
    for (const auto& c : good) {
        double v = 0;
        ASSERT_TRUE(TryInvariantToFloat(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(InvariantToFloat("NAN")));

    for (const char* bad : {"", "  ", "1,5", "1'000", "1 000", "abc", "1e", "e5", ".", "-", "+-1", "--1",
                            "0x10", "1.2.3", "1.5x", "1e400", "infinity", "1e5.0"}) {
        double v = 42;
        EXPECT_FALSE(TryInvariantToFloat(bad, v)) << bad;
        EXPECT_EQ(v, 42) << bad;
        EXPECT_EQ(InvariantToFloatDef(bad, -1), -1) << bad;
    }
    try {
        InvariantToFloat("1,5");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
    }
}

TEST(Numbers, InvariantTextReadsBackTo15Digits)
{
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::uniform_int_distribution<int> exponent(-310, 308);
    for (int i = 0; i < 20000; ++i) {
        const double x = (i % 2 ? -1 : 1) * mantissa(rng) * std::pow(10.0, exponent(rng));
        if (!std::isfinite(x))
            continue;
        const std::string text = FloatToInvariant(x);
        const double back = InvariantToFloat(text);
        EXPECT_EQ(FloatToInvariant(back), text) << text;
        if (std::fabs(x) > 1e-290) { // subnormals hold fewer than 15 digits
            EXPECT_LE(std::fabs(back - x), 5e-15 * std::fabs(x)) << text;
        }
    }
}

TEST(Numbers, InvariantTextIsThe15DigitRounding)
{
    // Short decimals as files carry them (a shortcut formats those) and any bit pattern
    // (16 and 17 digit values take the rounding path): the text must read back as the
    // value printf rounds to 15 significant digits.
    std::mt19937_64 rng(20261213);
    std::uniform_int_distribution<long long> decimal(1, 99999999);
    std::uniform_int_distribution<int> places(0, 9);
    for (int i = 0; i < 40000; ++i) {
        double x;
        if (i % 2 == 0) {
            x = static_cast<double>(decimal(rng)) / std::pow(10.0, places(rng));
        } else {
            const std::uint64_t bits = rng();
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x) || x == 0)
                continue;
        }
        char rounded[40];
        std::snprintf(rounded, sizeof rounded, "%.14e", x);
        EXPECT_EQ(InvariantToFloat(FloatToInvariant(x)), std::strtod(rounded, nullptr)) << rounded;
    }
}

// The digits come from a table the second time a value is asked for: the same digits as
// Grisu2's, also for values whose slot another value took in between.
TEST(Numbers, ShortestDigitsAsGrisu2FirstAndAgain)
{
    std::mt19937_64 rng(7);
    std::vector<double> values{0.1653, 5.0, 1e-300, 123456789012345678.0, 0.007857142857142858, DBL_MAX, DBL_MIN};
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t bits = rng() & 0x7FFFFFFFFFFFFFFFULL;
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x) && x >= DBL_MIN)
            values.push_back(i % 2 == 0 ? x : static_cast<double>(bits % 100000) / 1000);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const double x : values) {
            char expected[32], got[32];
            int expectedLength = 0, expectedExponent = 0, exponent = 0;
            nlohmann::detail::dtoa_impl::grisu2(expected, expectedLength, expectedExponent, x);
            for (int again = 0; again < 2; ++again) {
                const int length = ShortestDigits(x, got, exponent);
                ASSERT_EQ(std::string_view(got, static_cast<size_t>(length)),
                          std::string_view(expected, static_cast<size_t>(expectedLength)));
                ASSERT_EQ(exponent, expectedExponent);
            }
        }
}

TEST(Numbers, TolerantComparisons)
{
    EXPECT_TRUE(SameWithin(0.5, 1, 1.25));
    EXPECT_FALSE(SameWithin(0.5, 1, 1.5)); // the tolerance itself is not within
    EXPECT_TRUE(LessBeyond(0.5, 1, 2));
    EXPECT_FALSE(LessBeyond(0.5, 1, 1.5));
    EXPECT_TRUE(GreaterBeyond(0.5, 2, 1));
    EXPECT_FALSE(GreaterBeyond(0.5, 1.5, 1));
    EXPECT_TRUE(GreaterOrSame(0.5, 2, 1));
    EXPECT_TRUE(GreaterOrSame(0.5, 1, 1.25));
    EXPECT_FALSE(GreaterOrSame(0.5, 1, 1.5));
    EXPECT_FALSE(GreaterOrSame(0.5, 1.5, 1)); // exactly eps apart is neither beyond nor same
    EXPECT_EQ(SnapToZero(1e-9, 1e-10), 0);
    EXPECT_EQ(SnapToZero(1e-9, -1e-8), -1e-8);
    EXPECT_EQ(SafeDivide(1e-9, 7, 1e-10, 5), 7);
    EXPECT_EQ(SafeDivide(1e-9, 7, 2, 5), 2.5);
}

TEST(Numbers, Roundings)
{
    const struct {
        int n;
        double x, r;
    } cases[] = {
        {0, 2.5, 3}, {0, -2.5, -3},   // halves away from zero
        {2, 1.005, 1},                // 1.005 is 1.00499999... in binary
        {1, 0.15, 0.1},               // 0.1499999...: the extended product stays below the half
        {3, 1234.56789, 1234.568}, {-2, 1234, 1200}, {2, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.n, c.x), c.r) << c.n << " " << c.x;

    const struct {
        int n;
        double x, r;
    } sig[] = {
        {3, 1234.5, 1230}, {2, 125, 120}, {2, 135, 140}, {2, 99.5, 100}, {4, 123456, 123500},
        {3, -0.0012345, -0.00123}, {1, 0.95, 0.9}, {1, 2.5, 2}, {3, 0, 0}, {15, 1.0 / 3, 0.333333333333333},
    };
    for (const auto& c : sig)
        EXPECT_DOUBLE_EQ(RoundToSignificant(c.n, c.x), c.r) << c.n << " " << c.x;
}

TEST(Numbers, FormatDecAndFormatSig)
{
    EXPECT_EQ(FormatDec("-", 2, 1e-13), "-");
    EXPECT_EQ(FormatDec("-", 2, 3.14159), "3.14");
    EXPECT_EQ(FormatDec("-", 1, -0.04), "0"); // rounds to zero but is not below 1e-12
    EXPECT_EQ(FormatDec("", 3, 1234.5, ','), "1234,5");
    EXPECT_EQ(FormatSig(3, "-", 0), "-");
    EXPECT_EQ(FormatSig(3, "-", 1234.5), "1230");
    EXPECT_EQ(FormatSig(2, "", 0.000123456, ','), "0,00012");
    EXPECT_EQ(FormatSig(2, "", 1.5e-9), "1.5E-9");
}

TEST(Numbers, IntegersAndArrays)
{
    long long v = 0;
    for (const auto& [text, value] : {std::pair{" 42 ", 42LL}, {"-7", -7LL}, {"+7", 7LL}}) {
        ASSERT_TRUE(TryTextToInt(text, v)) << text;
        EXPECT_EQ(v, value);
    }
    for (const char* bad : {"", "4 2", "1.0", "+-1", "0x10", "99999999999999999999"})
        EXPECT_FALSE(TryTextToInt(bad, v)) << bad;

    const std::vector<double> a{1, 0.5, 1e-7};
    EXPECT_EQ(FloatArrayToText(a, -1, ";"), "1;0.5;1E-7");
    EXPECT_EQ(FloatArrayToText(a, 1, ", "), "0.5, 1E-7");
    EXPECT_EQ(FloatArrayToText(a, 5, ";"), "");
    const std::vector<double> b{9, 0.5, 1e-7};
    EXPECT_TRUE(SameFloatArrays(a, b, 1, 2));
    EXPECT_FALSE(SameFloatArrays(a, b, 0, 2));
    EXPECT_FALSE(SameFloatArrays(a, b, 1, 3)); // beyond the end
}

TEST(Numbers, ParseFloatItems)
{
    std::vector<double> a(2, -1);
    bool aborted = false;
    EXPECT_TRUE(ParseFloatItems(" 1, 2.5 ,3 ", 1, a, true, true, &aborted));
    EXPECT_EQ(a, (std::vector<double>{-1, 1, 2.5, 3}));
    EXPECT_FALSE(aborted);

    std::vector<double> b(4, -1);
    EXPECT_FALSE(ParseFloatItems("1,x,3", 0, b, false, true, &aborted));
    EXPECT_EQ(b, (std::vector<double>{1, -1, -1, -1})); // stops at the first bad piece
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(ParseFloatItems("1,,3", 0, b, false, false, &aborted));
    EXPECT_FALSE(aborted);

    // An empty text aborts only when text is required and aborting is asked for.
    for (const auto& [must, abort, expected] : {std::tuple{true, true, true}, {true, false, false}, {false, true, false}}) {
        EXPECT_FALSE(ParseFloatItems(" \t", 0, b, must, abort, &aborted));
        EXPECT_EQ(aborted, expected) << must << abort;
    }
}

TEST(Numbers, ParseFloatList)
{
    const double d = -9;
    const struct {
        const char* text;
        bool exact, ok;
        std::vector<double> months;   // elements 1..3
    } cases[] = {
        {"1 2 3", true, true, {1, 2, 3}},
        {" 1 , 2,3 ", true, true, {1, 2, 3}},
        {"\"1.5\" 2\t3", true, true, {1.5, 2, 3}},
        {"1 2", true, false, {d, d, d}},          // wrong count
        {"1 2", false, true, {1, 2, d}},
        {"1,,3", true, false, {d, d, d}},         // the empty item does not convert
        {"1,2,", true, false, {d, d, d}},         // nor does the one after a final comma
        {"1 x 3", false, false, {1, d, d}},
        {"1 x 3", true, false, {d, d, d}},        // exact restores every default
        {"1 2 3 4", false, false, {1, 2, 3}},     // an item beyond the last element
        {"", false, false, {d, d, d}},
    };
    for (const auto& c : cases) {
        std::vector<double> a{7};
        EXPECT_EQ(ParseFloatList(c.text, 1, a, c.exact, d, 3), c.ok) << c.text;
        ASSERT_EQ(a.size(), 4u);
        EXPECT_EQ(a[0], 7) << c.text;
        EXPECT_EQ(std::vector<double>(a.begin() + 1, a.end()), c.months) << c.text;
    }
}

namespace {

std::string Hex(const Extended80& e)
{
    static const char h[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : e) {
        if (!s.empty())
            s += ' ';
        s += h[b >> 4];
        s += h[b & 15];
    }
    return s;
}

Extended80 Bytes(std::uint64_t mantissa, std::uint16_t signExp)
{
    Extended80 e{};
    for (int i = 0; i < 8; ++i)
        e[static_cast<size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    e[8] = static_cast<std::uint8_t>(signExp);
    e[9] = static_cast<std::uint8_t>(signExp >> 8);
    return e;
}

} // namespace

TEST(Numbers, ExtendedKnownPatterns)
{
    const struct {
        double x;
        const char* bytes;
    } cases[] = {
        {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
        {-2.5, "00 00 00 00 00 00 00 A0 00 C0"},
        {0.1, "00 D0 CC CC CC CC CC CC FB 3F"},
        {1e-310, "00 00 58 31 87 5B 44 93 F9 3B"},   // a subnormal double is a normal extended
        {DBL_MAX, "00 F8 FF FF FF FF FF FF FE 43"},
        {kInf, "00 00 00 00 00 00 00 80 FF 7F"},
        {-kInf, "00 00 00 00 00 00 00 80 FF FF"},
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-0.0, "00 00 00 00 00 00 00 00 00 80"},
    };
    for (const auto& c : cases) {
        const Extended80 e = EncodeExtended(c.x);
        EXPECT_EQ(Hex(e), c.bytes) << c.x;
        const double back = DecodeExtended(e);
        EXPECT_EQ(back, c.x) << c.bytes;
        EXPECT_EQ(std::signbit(back), std::signbit(c.x)) << c.bytes;
    }
    EXPECT_EQ(Hex(EncodeExtended(kNaN)), "00 00 00 00 00 00 00 C0 FF 7F");
    EXPECT_TRUE(std::isnan(DecodeExtended(EncodeExtended(kNaN))));
}

TEST(Numbers, ExtendedDecodingRounds)
{
    const struct {
        std::uint64_t mantissa;
        std::uint16_t signExp;
        double x;
    } cases[] = {
        {0x8000000000000400, 0x3FFF, 1.0},                         // 1 + 2^-53: tie, to even
        {0x8000000000000401, 0x3FFF, 1.0 + DBL_EPSILON},           // just above the tie
        {0x8000000000000C00, 0x3FFF, 1.0 + 2 * DBL_EPSILON},       // tie, odd kept digit rounds up
        {0xFFFFFFFFFFFFFC00, 0x43FE, kInf},                        // carries beyond the largest double
        {0x8000000000000000, 0x7FFE, kInf},                        // far too large
        {0x8000000000000000, 0xB000, -0.0},                        // far too small: signed zero
        {0x8000000000000000, 0x3BCC, 0.0},                         // 2^-1074 / 2: tie, to even zero
        {0xC000000000000000, 0x3BCC, 5e-324},                      // 0.75 * 2^-1074 rounds up
        {0xFFFFFFFFFFFFFFFF, 0x3C00, DBL_MIN},                     // subnormal carrying into the normals
        {0x0000000000000001, 0x0000, 0.0},                         // extended denormal
    };
    for (const auto& c : cases) {
        const double x = DecodeExtended(Bytes(c.mantissa, c.signExp));
        EXPECT_EQ(x, c.x) << std::hex << c.mantissa << " " << c.signExp;
        EXPECT_EQ(std::signbit(x), std::signbit(c.x));
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// On x86 the hardware's long double is the 80-bit format: a free second opinion.
TEST(Numbers, ExtendedMatchesTheHostFormat)
{
    std::mt19937_64 rng(80);
    for (int i = 0; i < 100000; ++i) {
        double x;
        const std::uint64_t bits = rng();
        std::memcpy(&x, &bits, 8);
        if (std::isnan(x))
            continue;
        const long double ld = x;
        Extended80 host{};
        std::memcpy(host.data(), &ld, 10);
        ASSERT_EQ(Hex(EncodeExtended(x)), Hex(host)) << x;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(DecodeExtended(host)), bits);

        // Arbitrary extended values around the double range, denormals included.
        const auto exp = static_cast<std::uint16_t>((i % 97 == 0) ? 0 : 16383 - 1100 + rng() % 2200);
        std::uint64_t m = rng();
        if (exp != 0)
            m |= std::uint64_t(1) << 63;
        const Extended80 e = Bytes(m, static_cast<std::uint16_t>(exp | (i % 2 ? 0x8000 : 0)));
        long double v = 0;
        std::memcpy(&v, e.data(), 10);
        const double expected = static_cast<double>(v);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(DecodeExtended(e)), std::bit_cast<std::uint64_t>(expected))
            << Hex(e);
    }
}
#endif
