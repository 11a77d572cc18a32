// The tagged value stream: every type byte, the smallest integer forms, and damaged data.
#include "helpers/Errors.h"
#include "materials/MatDBStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kivo {
namespace {

struct TIntCase {
    long long value;
    TValueType type;
    std::size_t size; // type byte included
};

TEST(MatDBStream, IntegersTakeTheSmallestForm)
{
    const TIntCase cases[] = {
        {0, TValueType::Int8, 2},           {127, TValueType::Int8, 2},
        {-128, TValueType::Int8, 2},        {128, TValueType::Int16, 3},
        {-32768, TValueType::Int16, 3},     {32768, TValueType::Int32, 5},
        {-2147483648LL, TValueType::Int32, 5}, {2147483648LL, TValueType::Int64, 9},
        {-1099511627776LL, TValueType::Int64, 9},
    };
    for (const auto& c : cases) {
        std::string bytes;
        TValueWriter(bytes).WriteInteger(c.value);
        ASSERT_EQ(bytes.size(), c.size) << c.value;
        EXPECT_EQ(static_cast<TValueType>(bytes[0]), c.type) << c.value;
        TValueReader r(bytes);
        EXPECT_EQ(r.ReadInt64(), c.value);
        EXPECT_TRUE(r.AtEnd());
    }
    // Little-endian payload.
    std::string bytes;
    TValueWriter(bytes).WriteInteger(300);
    EXPECT_EQ(bytes, std::string("\x03\x2C\x01", 3));
}

TEST(MatDBStream, EveryTypeRoundTrips)
{
    const std::string longText(300, 'x');
    const std::string wide = "Ω \xF0\x9F\x98\x80 é"; // BMP, astral plane (surrogate pair), Latin-1
    std::string bytes;
    TValueWriter w(bytes);
    w.WriteBoolean(false);
    w.WriteBoolean(true);
    w.WriteFloat(0.1);
    w.WriteDate(44927.75);
    w.WriteString("short");
    w.WriteString(longText);
    w.WriteWideString(wide);
    w.WriteInteger(-5);

    TValueReader r(bytes);
    EXPECT_EQ(r.NextType(), TValueType::False);
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(r.NextType(), TValueType::True);
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.NextType(), TValueType::Extended);
    EXPECT_EQ(r.ReadFloat(), 0.1);
    EXPECT_EQ(r.NextType(), TValueType::Date);
    EXPECT_EQ(r.ReadDate(), 44927.75);
    EXPECT_EQ(r.NextType(), TValueType::String);
    EXPECT_EQ(r.ReadString(), "short");
    EXPECT_EQ(r.NextType(), TValueType::LString);
    EXPECT_EQ(r.ReadString(), longText);
    EXPECT_EQ(r.NextType(), TValueType::WString);
    EXPECT_EQ(r.ReadString(), wide);
    EXPECT_EQ(r.ReadFloat(), -5.0); // a float reader takes any integer form
    EXPECT_TRUE(r.AtEnd());

    // Passing over the values lands where reading them does.
    TValueReader s(bytes);
    for (int i = 0; i < 8; ++i)
        s.SkipValue();
    EXPECT_EQ(s.Position(), bytes.size());
}

TEST(MatDBStream, ExtendedPayloadIsTheStandardLayout)
{
    std::string bytes;
    TValueWriter(bytes).WriteFloat(1.0);
    // 1.0: mantissa 0x8000000000000000, exponent 0x3FFF.
    EXPECT_EQ(bytes, std::string("\x05\0\0\0\0\0\0\0\x80\xFF\x3F", 11));
}

TEST(MatDBStream, DamagedDataThrows)
{
    std::string bytes;
    TValueWriter w(bytes);
    w.WriteString("abc");
    w.WriteInteger(70000);

    TValueReader wrongType(bytes);
    EXPECT_THROW(wrongType.ReadInteger(), EStreamError);

    TValueReader truncated(std::string_view(bytes).substr(0, 3));
    EXPECT_THROW(truncated.ReadString(), EStreamError);

    std::string big;
    TValueWriter(big).WriteInteger(1LL << 40);
    TValueReader tooWide(big);
    EXPECT_THROW(tooWide.ReadInteger(), EStreamError);

    TValueReader empty("");
    EXPECT_THROW(empty.ReadBoolean(), EStreamError);

    TValueReader cutShort(std::string_view(bytes).substr(0, 3));
    EXPECT_THROW(cutShort.SkipValue(), EStreamError);
    TValueReader unknownType("\x07");
    EXPECT_THROW(unknownType.SkipValue(), EStreamError);
}

} // namespace
} // namespace kivo
