#include "cli/JsonWriter.h"
#include "helpers/Numbers.h"
#include <cfloat>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kivo {

namespace {

// Length of the well-formed UTF-8 sequence that starts s[i], 0 when it is not one (an
// overlong form, a surrogate, a code point above U+10FFFF, a cut sequence).
size_t Utf8Length(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const auto tail = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
    const unsigned c = b(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return b(1) >= lo && b(1) <= hi && tail(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return b(1) >= lo && b(1) <= hi && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

// The escape of an ASCII byte in a JSON string, as the library writes it; nullptr when the
// byte stands for itself. Other control characters are written \u00XX.
const char* ShortEscape(char ch)
{
    switch (ch) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return nullptr;
    }
}

// Bytes that stand for themselves in a JSON string: printable ASCII but the quote and the
// backslash (UTF-8 is checked apart).
struct TPlainBytes {
    bool plain[256] = {};
    constexpr TPlainBytes()
    {
        for (int b = 0x20; b < 0x80; ++b)
            plain[b] = b != '"' && b != '\\';
    }
};
constexpr TPlainBytes kPlain;

// What goes before a value in an object or array: a comma when it is not the first, a line
// break and the indentation, appended at once.
constexpr size_t kMaxBreakIndent = 256;
struct TBreak {
    char text[2 + kMaxBreakIndent] = {};
    constexpr TBreak()
    {
        text[0] = ',';
        text[1] = '\n';
        for (size_t k = 2; k < sizeof text; ++k)
            text[k] = ' ';
    }
};
constexpr TBreak kBreak;

bool PlainKey(std::string_view key)
{
    for (const char ch : key)
        if (!kPlain.plain[static_cast<unsigned char>(ch)])
            return false;
    return true;
}

// The JSON text of a finite number (the library's shortest digits) into out, which has
// room for kNumberRoom bytes; returns its length. A batch writes the same values again and
// again (a material's conductivity in every layer of it, a layer's resistance twice, the
// surface resistances in every section), so each thread keeps the text of the numbers it
// wrote last in a small table indexed by their bits.
constexpr size_t kNumberRoom = 32;
size_t NumberText(double x, char* out)
{
    struct TEntry {
        std::uint64_t bits;
        std::uint8_t length; // 0: empty
        char text[kNumberRoom - 1];
    };
    static thread_local TEntry table[1024];
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    TEntry& e = table[(bits * 0x9E3779B97F4A7C15ULL) >> 54];
    if (e.length != 0 && e.bits == bits) {
        std::memcpy(out, e.text, e.length);
        return e.length;
    }
    // The library's own shortest digits (Grisu2) and layout, not std::to_chars: in about
    // one number of a thousand the two choose a different last digit, and the output must
    // stay the same byte for byte. Neither allocates nor reads the locale. The digits come
    // through the thread's digit table, which the construction text has filled with the
    // thicknesses this table writes again.
    char buf[64];
    char* p = buf;
    double v = x;
    if (std::signbit(v)) {
        v = -v;
        *p++ = '-';
    }
    const char* end;
    if (v == 0) {
        std::memcpy(p, "0.0", 3);
        end = p + 3;
    } else if (v < DBL_MIN) {
        end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
    } else {
        int exponent = 0;
        const int digits = ShortestDigits(v, p, exponent);
        end = nlohmann::detail::dtoa_impl::format_buffer(p, digits, exponent, -4, std::numeric_limits<double>::digits10);
    }
    const auto length = static_cast<size_t>(end - buf);
    std::memcpy(out, buf, length);
    if (length < sizeof e.text) {
        e.bits = bits;
        e.length = static_cast<std::uint8_t>(length);
        std::memcpy(e.text, buf, length);
    }
    return length;
}

} // namespace

void TJsonWriter::Break(bool comma, unsigned indent)
{
    if (indent <= kMaxBreakIndent) {
        out_.append(kBreak.text + (comma ? 0 : 1), (comma ? 2 : 1) + size_t{indent});
        return;
    }
    out_ += comma ? ",\n" : "\n";
    Indent(indent);
}

void TJsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0)
        return;
    const std::uint64_t bit = std::uint64_t{1} << (depth_ - 1);
    Break((filled_ & bit) != 0, indent_ + 2 * depth_);
    filled_ |= bit;
}

char* TJsonWriter::BeforeValueInto(char* buf, char* end)
{
    if (afterKey_) {
        afterKey_ = false;
        return buf;
    }
    if (depth_ == 0)
        return buf;
    const std::uint64_t bit = std::uint64_t{1} << (depth_ - 1);
    const bool comma = (filled_ & bit) != 0;
    const size_t indent = indent_ + 2 * depth_;
    const size_t length = (comma ? 2 : 1) + indent;
    if (indent > kMaxBreakIndent || length > static_cast<size_t>(end - buf))
        return nullptr;
    std::memcpy(buf, kBreak.text + (comma ? 0 : 1), length);
    filled_ |= bit;
    return buf + length;
}

void TJsonWriter::NumberMember(std::string_view key, double x)
{
    // Break, "key": and the digits in one buffer appended at once; the general path for
    // what does not fit or needs escapes.
    char buf[384];
    if (std::isfinite(x) && !afterKey_ && key.size() <= 64 && PlainKey(key)) {
        char* p = BeforeValueInto(buf, buf + sizeof buf - 64 - 4 - kNumberRoom);
        if (p != nullptr) {
            *p++ = '"';
            std::memcpy(p, key.data(), key.size());
            p += key.size();
            std::memcpy(p, "\": ", 3);
            p += 3;
            p += NumberText(x, p);
            out_.append(buf, static_cast<size_t>(p - buf));
            return;
        }
    }
    Key(key);
    Number(x);
}

void TJsonWriter::Open(char bracket)
{
    BeforeValue();
    if (depth_ == 64)
        throw std::length_error("JSON nested more than 64 levels deep");
    out_ += bracket;
    ++depth_;
    filled_ &= ~(std::uint64_t{1} << (depth_ - 1));
}

void TJsonWriter::Close(char bracket)
{
    const bool filled = (filled_ >> (depth_ - 1)) & 1U;
    --depth_;
    if (filled)
        Break(false, indent_ + 2 * depth_);
    out_ += bracket;
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

TJsonWriter& TJsonWriter::Key(std::string_view key)
{
    char buf[384];
    if (!afterKey_ && key.size() <= 64 && PlainKey(key)) {
        if (char* p = BeforeValueInto(buf, buf + sizeof buf - 64 - 4)) {
            *p++ = '"';
            std::memcpy(p, key.data(), key.size());
            p += key.size();
            std::memcpy(p, "\": ", 3);
            p += 3;
            out_.append(buf, static_cast<size_t>(p - buf));
            afterKey_ = true;
            return *this;
        }
    }
    BeforeValue();
    Quoted(key);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

void TJsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
}

void TJsonWriter::Bool(bool b)
{
    BeforeValue();
    out_ += b ? "true" : "false";
}

void TJsonWriter::Number(double x)
{
    BeforeValue();
    if (!std::isfinite(x)) {
        out_ += "null";
        return;
    }
    char buf[kNumberRoom];
    out_.append(buf, NumberText(x, buf));
}

void TJsonWriter::Integer(long long v)
{
    BeforeValue();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void TJsonWriter::Unsigned(unsigned long long v)
{
    BeforeValue();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void TJsonWriter::String(std::string_view s)
{
    BeforeValue();
    Quoted(s);
}

void TJsonWriter::Quoted(std::string_view s)
{
    // Runs of bytes that stand for themselves are copied at once; UTF-8 is copied as it
    // is (the library's dump without ensure_ascii), after checking that it is well formed.
    const size_t start = out_.size();
    size_t i = 0;
    while (i < s.size() && kPlain.plain[static_cast<unsigned char>(s[i])])
        ++i;
    if (i == s.size()) {
        out_ += '"';
        out_ += s;
        out_ += '"';
        return;
    }
    out_ += '"';
    size_t run = 0;
    while (i < s.size()) {
        const char ch = s[i];
        const auto b = static_cast<unsigned char>(ch);
        if (kPlain.plain[b]) {
            ++i;
            continue;
        }
        if (b >= 0x80) {
            const size_t length = Utf8Length(s, i);
            if (length == 0) {
                // Not UTF-8: the library reports it (its type_error 316 names the byte).
                out_.resize(start);
                nlohmann::detail::serializer<nlohmann::ordered_json> serializer(
                    nlohmann::detail::output_adapter<char, std::string>(out_), ' ');
                serializer.dump(nlohmann::ordered_json(std::string(s)), false, false, 0);
                return;
            }
            i += length;
            continue;
        }
        out_.append(s.data() + run, i - run);
        if (const char* escape = ShortEscape(ch)) {
            out_ += escape;
        } else {
            static const char kHex[] = "0123456789abcdef";
            const char code[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
            out_.append(code, sizeof code);
        }
        run = ++i;
    }
    out_.append(s.data() + run, s.size() - run);
    out_ += '"';
}

void TJsonWriter::Value(const nlohmann::ordered_json& value)
{
    BeforeValue();
    nlohmann::detail::serializer<nlohmann::ordered_json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out_), ' ');
    serializer.dump(value, true, false, 2, indent_ + 2 * depth_);
}

void TJsonWriter::Raw(std::string_view json)
{
    BeforeValue();
    out_ += json;
}

} // namespace kivo
