#include "helpers/Text.h"
#include "helpers/Errors.h"
#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

bool IsBlank(char c) { return c == 9 || c == 32; }
bool IsWhite(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool IsControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

template <class Pred>
std::string TrimIf(std::string_view s, Pred pred, bool left, bool right)
{
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && pred(s[b]))
            ++b;
    if (right)
        while (e > b && pred(s[e - 1]))
            --e;
    return std::string(s.substr(b, e - b));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned char b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

// Value of `count` hex digits at s[pos], or -1 when they are not all there.
long HexNumber(std::string_view s, size_t pos, size_t count)
{
    if (pos + count > s.size())
        return -1;
    long v = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = HexDigitValue(s[pos + i]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

void AppendUtf8Bytes(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at s[pos] and its code point; 0 when
// the bytes there are not one (overlong forms, surrogates and values beyond
// U+10FFFF are refused).
size_t DecodeUtf8(std::string_view s, size_t pos, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size())
        return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Unicode characters of the Windows-1252 codes 0x80..0x9F; the five codes the
// code page leaves undefined keep their C1 control meaning (U+0081, ...).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

int ToLatin1(char32_t cp) { return cp <= 0xFF ? static_cast<int>(cp) : -1; }

// One byte per character; invalid UTF-8 bytes are copied as they are, taken
// as already being in the target code page.
template <class Map>
std::string FromUtf8(std::string_view s, Map map)
{
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(s, pos, cp);
        if (len == 0) {
            out += s[pos++];
            continue;
        }
        const int b = map(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        pos += len;
    }
    return out;
}

} // namespace

std::string TrimBlanks(std::string_view s) { return TrimIf(s, IsBlank, true, true); }
std::string TrimLeftBlanks(std::string_view s) { return TrimIf(s, IsBlank, true, false); }
std::string TrimRightBlanks(std::string_view s) { return TrimIf(s, IsBlank, false, true); }
std::string TrimWhite(std::string_view s) { return TrimIf(s, IsWhite, true, true); }
std::string TrimLeftWhite(std::string_view s) { return TrimIf(s, IsWhite, true, false); }
std::string TrimRightWhite(std::string_view s) { return TrimIf(s, IsWhite, false, true); }
std::string Trim(std::string_view s) { return TrimIf(s, IsControlOrSpace, true, true); }
std::string TrimLeft(std::string_view s) { return TrimIf(s, IsControlOrSpace, true, false); }
std::string TrimRight(std::string_view s) { return TrimIf(s, IsControlOrSpace, false, true); }

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
    return out;
}

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

int CompareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool StartsText(std::string_view prefix, std::string_view s)
{
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

std::string TakeQuoted(std::string& s)
{
    if (s.empty() || (s[0] != '"' && s[0] != '\''))
        return {};
    const size_t close = s.find(s[0], 1);
    if (close == std::string::npos)
        return {};
    std::string token = s.substr(1, close - 1);
    s.erase(0, close + 1);
    return token;
}

std::string TakeUntil(std::string& s, std::string_view delimiters)
{
    const size_t p = s.find_first_of(delimiters);
    if (p == std::string::npos) {
        std::string token = std::move(s);
        s.clear();
        return token;
    }
    std::string token = s.substr(0, p);
    s.erase(0, p + 1);
    return token;
}

namespace {

// Line breaks in the CR LF form: a lone CR or a lone LF becomes CR LF.
std::string NormaliseLineBreaks(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (s[i] == '\n') {
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

bool TakeLine(std::string& s, std::string& line)
{
    if (s.empty()) {
        line.clear();
        return false;
    }
    const size_t p = s.find_first_of("\r\n");
    if (p == std::string::npos) {
        line = std::move(s);
        s.clear();
        return true;
    }
    line = s.substr(0, p);
    // The break is one character unless it is CR LF; the rest keeps the CR LF
    // form the whole text was normalised to.
    const size_t after = p + (s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n' ? 2 : 1);
    s = NormaliseLineBreaks(std::string_view(s).substr(after));
    return true;
}

bool TLineReader::Next(std::string_view& line)
{
    const size_t size = fText.size();
    if (fPos >= size) {
        line = {};
        return false;
    }
    // memchr for each break character, not find_first_of (one look-up per byte); the
    // next LF is kept, so that a text of lone CRs is still read in linear time.
    const char* data = fText.data();
    if (fNextLf == std::string_view::npos || fNextLf < fPos) {
        const void* lf = std::memchr(data + fPos, '\n', size - fPos);
        fNextLf = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
    }
    const void* cr = std::memchr(data + fPos, '\r', fNextLf - fPos);
    const size_t p = cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : fNextLf;
    line = fText.substr(fPos, p - fPos);
    if (p == size)
        fPos = size;
    else
        fPos = p + (data[p] == '\r' && p + 1 < size && data[p + 1] == '\n' ? 2 : 1);
    return true;
}

std::size_t CodePointWidth(std::string_view s)
{
    std::size_t n = 0;
    for (const unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string PadRight(std::string_view s, std::size_t width)
{
    const std::size_t w = CodePointWidth(s);
    std::string out(s);
    if (w < width)
        out.append(width - w, ' ');
    return out;
}

std::string PadLeft(std::string_view s, std::size_t width)
{
    const std::size_t w = CodePointWidth(s);
    std::string out(w < width ? width - w : 0, ' ');
    out += s;
    return out;
}

std::string TakeIdentifier(std::string& s)
{
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (s.empty())
        return {};
    size_t n = 0;
    if (isLetter(s[0])) {
        n = 1;
        while (n < s.size() && (isLetter(s[n]) || isDigit(s[n])))
            ++n;
    }
    std::string token = s.substr(0, n);
    // The character after the token goes with it, all of it when it is a UTF-8 sequence.
    size_t next = 1;
    char32_t cp = 0;
    if (n < s.size())
        next = std::max<size_t>(1, DecodeUtf8(s, n, cp));
    s.erase(0, std::min(s.size(), n + next));
    return token;
}

std::string TakeField(std::string& s, char delimiter, int n)
{
    if (n <= 0)
        return {};
    // Position just after the (n-1)-th delimiter.
    size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const size_t p = s.find(delimiter, start);
        if (p == std::string::npos)
            return {};   // fewer than n-1 delimiters: no such field, text unchanged
        start = p + 1;
    }
    const size_t end = s.find(delimiter, start);
    std::string token;
    if (end == std::string::npos) {
        token = s.substr(start);
        s.clear();
    } else {
        token = s.substr(start, end - start);
        s.erase(0, end + 1);
    }
    return token;
}

int IndexOfText(std::string_view s, const std::vector<std::string>& items)
{
    const std::string key = TrimBlanks(s);
    for (size_t i = 0; i < items.size(); ++i)
        if (SameText(TrimBlanks(items[i]), key))
            return static_cast<int>(i);
    return -1;
}

bool ContainsAnyChar(std::string_view s, std::string_view chars)
{
    return !chars.empty() && s.find_first_of(chars) != std::string_view::npos;
}

std::string EscapeChars(std::string_view s, char escape, std::string_view kept, std::string_view extra)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (kept.find(c) != std::string_view::npos) {
            out += c;
        } else if (b <= 7 || b == 11 || (b >= 14 && b <= 31) || b == 127 || c == '"' || c == '\'' || c == ',' ||
                   c == ';') {
            out += escape;
            out += 'x';
            AppendHexByte(out, b);
        } else if (b == 8 || b == 9 || b == 10 || b == 12 || b == 13) {
            out += escape;
            out += b == 8 ? 'b' : b == 9 ? 't' : b == 10 ? 'n' : b == 12 ? 'f' : 'r';
        } else if (c == escape) {
            out += escape;
            out += escape;
        } else if (extra.find(c) != std::string_view::npos) {
            out += escape;
            out += 'x';
            AppendHexByte(out, b);
        } else {
            out += c;   // bytes of UTF-8 sequences included
        }
    }
    return out;
}

namespace {

// A code from an octal or "x" escape: below 128 the byte itself, above that the
// character of that code in the 8-bit code page of the old files (Latin-1), as UTF-8.
void AppendCode(std::string& out, long code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else
        AppendUtf8Bytes(out, static_cast<char32_t>(code));
}

} // namespace

std::string UnescapeChars(std::string_view s, char escape)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != escape || i + 1 == s.size()) {
            out += c;
            ++i;
            continue;
        }
        const char k = s[i + 1];
        if (IsOctal(k) && i + 3 < s.size() && IsOctal(s[i + 2]) && IsOctal(s[i + 3])) {
            AppendCode(out, (k - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 4;
        } else if (k == 'x' && HexNumber(s, i + 2, 2) >= 0) {
            AppendCode(out, HexNumber(s, i + 2, 2));
            i += 4;
        } else if ((k == 'u' || k == 'U') && HexNumber(s, i + 2, 4) >= 0) {
            auto unit = static_cast<char32_t>(HexNumber(s, i + 2, 4));
            i += 6;
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i] == escape &&
                (s[i + 1] == 'u' || s[i + 1] == 'U')) {
                const long low = HexNumber(s, i + 2, 4);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
                    i += 6;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF)
                out += '?';   // a lone surrogate has no character
            else
                AppendUtf8Bytes(out, unit);
        } else if (k == 'b' || k == 't' || k == 'n' || k == 'f' || k == 'r') {
            out += k == 'b' ? '\b' : k == 't' ? '\t' : k == 'n' ? '\n' : k == 'f' ? '\f' : '\r';
            i += 2;
        } else if (k == escape) {
            out += escape;
            i += 2;
        } else {
            out += escape;
            ++i;
        }
    }
    return out;
}

std::string UTF8Encode(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                throw EEncodingError("Unexpected EOSequence");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            throw EEncodingError("Unexpected EOSequence");
        }
        AppendUtf8Bytes(out, cp);
    }
    return out;
}

std::string URLEncode(std::string_view s)
{
    static constexpr std::string_view kReserved = "\"*/:<>?\\`{|}~";
    const std::string t = TrimWhite(s);
    std::string out;
    out.reserve(t.size());
    for (const char c : t) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126 && kReserved.find(c) == std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            AppendHexByte(out, b);
        }
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s)
        AppendUtf8Bytes(out, static_cast<unsigned char>(c));
    return out;
}

std::string Windows1252ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8Bytes(out, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view s) { return FromUtf8(s, ToLatin1); }
std::string Utf8ToWindows1252(std::string_view s) { return FromUtf8(s, ToCp1252); }

bool IsValidUtf8(std::string_view s)
{
    for (size_t pos = 0; pos < s.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(s, pos, cp);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

std::vector<std::string> SplitText(std::string_view s, char delimiter)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        const size_t p = s.find(delimiter, start);
        if (p == std::string_view::npos) {
            items.emplace_back(s.substr(start));
            return items;
        }
        items.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
}

std::string JoinText(const std::vector<std::string>& items, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        out += items[i];
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) { AppendUtf8Bytes(out, cp); }

bool NextCodePoint(std::string_view s, std::size_t& pos, char32_t& cp)
{
    if (pos >= s.size())
        return false;
    const size_t len = DecodeUtf8(s, pos, cp);
    if (len == 0) {
        cp = static_cast<unsigned char>(s[pos]);
        ++pos;
    } else {
        pos += len;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    char32_t cp = 0;
    while (NextCodePoint(s, pos, cp)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string TerminalText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        char32_t cp = 0;
        NextCodePoint(s, pos, cp);
        const bool malformed = pos == start + 1 && static_cast<unsigned char>(s[start]) >= 0x80;
        if (malformed || cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0))
            out += '?';
        else
            out.append(s.substr(start, pos - start));
    }
    return out;
}

} // namespace kivo
