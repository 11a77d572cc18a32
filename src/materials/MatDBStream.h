#pragma once
// The tagged value stream: the binary form of material records that the library
// cache stores. Each value is one type byte and its payload, little-endian.
// Writers append to a byte string; readers walk a byte range and throw
// EStreamError when the data ends early or holds an unexpected type byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

// Type bytes of the tagged value stream.
enum class TValueType : std::uint8_t {
    Int8 = 2,       // integer -128..127, 1 byte
    Int16 = 3,      // integer -32768..32767, 2 bytes
    Int32 = 4,      // other 32-bit integer, 4 bytes
    Extended = 5,   // float, 10 bytes of 80-bit extended precision
    String = 6,     // text up to 255 bytes: length byte, bytes
    False = 8,      // Boolean false, no payload
    True = 9,       // Boolean true, no payload
    LString = 12,   // longer text: 4-byte length, bytes
    Date = 17,      // day number as 8-byte double
    WString = 18,   // wide text: 4-byte count of UTF-16 units, units
    Int64 = 19,     // 64-bit integer outside the 32-bit range, 8 bytes
};

// Appends tagged values to a byte string owned by the caller.
class TValueWriter {
public:
    explicit TValueWriter(std::string& out) : fOut(out) {}
    // Integer in the smallest of the forms 2, 3, 4 (19 beyond 32 bits).
    void WriteInteger(long long v);
    void WriteBoolean(bool v);
    // Float as 80-bit extended (type 5).
    void WriteFloat(double v);
    // Day number as double (type 17).
    void WriteDate(double v);
    // Text bytes as they are (type 6 up to 255 bytes, else 12).
    void WriteString(std::string_view s);
    // UTF-8 text stored as UTF-16 units (type 18); invalid bytes count as Latin-1.
    void WriteWideString(std::string_view utf8);

private:
    void Put(TValueType t) { fOut.push_back(static_cast<char>(t)); }
    void PutLE(std::uint64_t v, int bytes);
    std::string& fOut;
};

// Reads tagged values from a byte range that must outlive the reader.
class TValueReader {
public:
    explicit TValueReader(std::string_view data) : fData(data) {}
    // Any integer form; throws EStreamError for another type or a value outside 32 bits.
    int ReadInteger();
    // Any integer form as 64 bits.
    long long ReadInt64();
    bool ReadBoolean();
    // Float from forms 5 or 17 or any integer form.
    double ReadFloat();
    // Same forms as ReadFloat (a date is a float day number).
    double ReadDate() { return ReadFloat(); }
    // Text from forms 6, 12 or 18 (wide text comes back as UTF-8).
    std::string ReadString();
    // The same text as a view: of the read bytes for forms 6 and 12, of `scratch` (which
    // receives the UTF-8) for wide text.
    std::string_view ReadStringView(std::string& scratch);
    // A count of items that follow, each taking at least one byte: throws EStreamError
    // ("materials stream: bad <what> count N[ for <of>]") for a negative count or one the
    // remaining bytes cannot hold (a damaged stream).
    int ReadCount(std::string_view what, std::string_view of = {});
    // Passes over the next value of any type (its type byte and payload).
    void SkipValue();
    // Offset of the next value in the byte range.
    std::size_t Position() const { return fPos; }
    // Type byte of the next value without consuming it; throws at the end.
    TValueType NextType() const;
    // Bytes not yet read.
    std::size_t Remaining() const { return fData.size() - fPos; }
    bool AtEnd() const { return fPos >= fData.size(); }

private:
    std::uint8_t TakeByte();
    std::uint64_t TakeLE(int bytes);
    std::string_view TakeBytes(std::size_t n);
    [[noreturn]] void Fail(std::string_view what) const;
    std::string_view fData;
    std::size_t fPos = 0;
};

} // namespace kivo
