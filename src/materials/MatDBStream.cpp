/*
 * Writes and reads a tagged binary value stream in which each value is one type byte followed by a
 * little-endian payload. TValueWriter appends to fOut, choosing the narrowest integer width and
 * the short or long string form by size. TValueReader walks fData with the position fPos and
 * checks every take against the bytes left. Any shortfall, wrong type or bad count throws
 * EStreamError with the offset. A read that finds an unexpected type byte steps fPos back first,
 * so the reported offset is that of the type byte.
 */
#include "materials/MatDBStream.h"

#include "helpers/Errors.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/MatDBText.h"

#include <cstring>
#include <limits>

namespace kivo {

void TValueWriter::PutLE(std::uint64_t v, int bytes)
{
    // Least significant byte first: v = 0x1234 with bytes 2 appends 0x34, then 0x12; bits above
    // the given width are dropped.
    for (int i = 0; i < bytes; ++i)
        fOut.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void TValueWriter::WriteInteger(long long v)
{
    // The cast keeps the two's complement bits, so -2 written with one byte is 0xFE, and ReadInt64
    // turns it back into -2 through its int8 cast.
    const auto u = static_cast<std::uint64_t>(v);
    if (v >= -128 && v <= 127) {
        Put(TValueType::Int8);
        PutLE(u, 1);
    } else if (v >= -32768 && v <= 32767) {
        Put(TValueType::Int16);
        PutLE(u, 2);
    } else if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        Put(TValueType::Int32);
        PutLE(u, 4);
    } else {
        Put(TValueType::Int64);
        PutLE(u, 8);
    }
}

void TValueWriter::WriteBoolean(bool v)
{
    Put(v ? TValueType::True : TValueType::False);
}

void TValueWriter::WriteFloat(double v)
{
    Put(TValueType::Extended);
    const Extended80 e = EncodeExtended(v);
    fOut.append(reinterpret_cast<const char*>(e.data()), e.size());
}

void TValueWriter::WriteDate(double v)
{
    Put(TValueType::Date);
    // The double's raw 8 bytes are written as they are; ReadFloat copies them back the same way.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutLE(bits, 8);
}

void TValueWriter::WriteString(std::string_view s)
{
    // A length up to 255 fits the one-byte count of String, and a longer one takes LString's
    // four-byte count; the bytes are appended unconverted.
    if (s.size() <= 255) {
        Put(TValueType::String);
        PutLE(s.size(), 1);
    } else {
        Put(TValueType::LString);
        PutLE(s.size(), 4);
    }
    fOut.append(s);
}

void TValueWriter::WriteWideString(std::string_view utf8)
{
    const std::u16string units = Utf8ToUtf16(utf8);
    Put(TValueType::WString);
    // The count is in UTF-16 code units, not bytes or characters; a character outside the basic
    // plane counts as two.
    PutLE(units.size(), 4);
    for (char16_t u : units)
        PutLE(u, 2);
}

void TValueReader::Fail(std::string_view what) const
{
    throw EStreamError("materials stream: " + std::string(what) + " at offset " + IntToText(static_cast<long long>(fPos)));
}

std::uint8_t TValueReader::TakeByte()
{
    if (fPos >= fData.size())
        Fail("unexpected end of data");
    return static_cast<std::uint8_t>(fData[fPos++]);
}

std::uint64_t TValueReader::TakeLE(int bytes)
{
    const std::string_view b = TakeBytes(static_cast<std::size_t>(bytes));
    std::uint64_t v = 0;
    // Rebuilds from the last byte down, mirroring PutLE.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
    return v;
}

std::string_view TValueReader::TakeBytes(std::size_t n)
{
    // Comparing n with the bytes left, rather than fPos + n with the size, cannot overflow when a
    // corrupt length is huge.
    if (n > Remaining())
        Fail("unexpected end of data");
    const std::string_view b = fData.substr(fPos, n);
    fPos += n;
    return b;
}

TValueType TValueReader::NextType() const
{
    if (fPos >= fData.size())
        Fail("unexpected end of data");
    return static_cast<TValueType>(static_cast<std::uint8_t>(fData[fPos]));
}

long long TValueReader::ReadInt64()
{
    switch (static_cast<TValueType>(TakeByte())) {
    case TValueType::Int8: return static_cast<std::int8_t>(TakeLE(1));
    case TValueType::Int16: return static_cast<std::int16_t>(TakeLE(2));
    case TValueType::Int32: return static_cast<std::int32_t>(TakeLE(4));
    case TValueType::Int64: return static_cast<std::int64_t>(TakeLE(8));
    default: --fPos; Fail("integer expected");
    }
}

int TValueReader::ReadInteger()
{
    const long long v = ReadInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        Fail("integer outside 32 bits");
    return static_cast<int>(v);
}

bool TValueReader::ReadBoolean()
{
    switch (static_cast<TValueType>(TakeByte())) {
    case TValueType::False: return false;
    case TValueType::True: return true;
    default: --fPos; Fail("Boolean expected");
    }
}

double TValueReader::ReadFloat()
{
    // Peeks instead of taking, because the integer cases hand over to ReadInt64, which takes the
    // type byte itself.
    switch (NextType()) {
    case TValueType::Extended: {
        ++fPos;
        const std::string_view b = TakeBytes(10);
        return DecodeExtended(reinterpret_cast<const std::uint8_t*>(b.data()));
    }
    case TValueType::Date: {
        ++fPos;
        const std::uint64_t bits = TakeLE(8);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case TValueType::Int8:
    case TValueType::Int16:
    case TValueType::Int32:
    case TValueType::Int64:
        return static_cast<double>(ReadInt64());
    default:
        Fail("float expected");
    }
}

int TValueReader::ReadCount(std::string_view what, std::string_view of)
{
    const int count = ReadInteger();
    // A negative count, or one above the bytes left, is rejected before any item is read; zero is
    // allowed.
    if (count < 0 || static_cast<std::size_t>(count) > Remaining())
        throw EStreamError("materials stream: bad " + std::string(what) + " count " + IntToText(count) +
                           (of.empty() ? std::string() : " for " + std::string(of)));
    return count;
}

void TValueReader::SkipValue()
{
    switch (static_cast<TValueType>(TakeByte())) {
    case TValueType::False:
    case TValueType::True: return;
    case TValueType::Int8: TakeBytes(1); return;
    case TValueType::Int16: TakeBytes(2); return;
    case TValueType::Int32: TakeBytes(4); return;
    case TValueType::Int64:
    case TValueType::Date: TakeBytes(8); return;
    case TValueType::Extended: TakeBytes(10); return;
    case TValueType::String: TakeBytes(TakeLE(1)); return;
    case TValueType::LString: TakeBytes(TakeLE(4)); return;
    case TValueType::WString: {
        const std::uint64_t count = TakeLE(4);
        // Dividing the bytes left, rather than multiplying count, keeps 2 * count from
        // overflowing.
        if (count > Remaining() / 2)
            Fail("unexpected end of data");
        TakeBytes(2 * count);
        return;
    }
    default: --fPos; Fail("unknown value type");
    }
}

std::string TValueReader::ReadString()
{
    // Copying the view makes the result independent of both scratch and fData.
    std::string scratch;
    return std::string(ReadStringView(scratch));
}

std::string_view TValueReader::ReadStringView(std::string& scratch)
{
    switch (static_cast<TValueType>(TakeByte())) {
    // Both narrow forms return a view into fData itself. Only the wide form returns scratch, which
    // the caller must keep alive while using the view.
    case TValueType::String: return TakeBytes(TakeLE(1));
    case TValueType::LString: return TakeBytes(TakeLE(4));
    case TValueType::WString: {
        const std::uint64_t count = TakeLE(4);
        // This is checked before reserve, so a corrupt count cannot force a large allocation.
        if (count > Remaining() / 2)
            Fail("unexpected end of data");
        std::u16string units;
        units.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i)
            units.push_back(static_cast<char16_t>(TakeLE(2)));
        try {
            scratch = UTF8Encode(units);
        } catch (const EEncodingError& e) {
            // Conversion failures become EStreamError; the offset by then points past the string.
            Fail(e.what());
        }
        return scratch;
    }
    default: --fPos; Fail("text expected");
    }
}

} // namespace kivo
