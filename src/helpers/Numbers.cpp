#include "helpers/Numbers.h"
#include "helpers/Errors.h"
#include "helpers/Text.h"
#include <bit>
#include <cfloat>
#include <charconv>
#include <nlohmann/detail/conversions/to_chars.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kivo {

bool SameWithin(double eps, double a, double b) { return eps > std::fabs(b - a); }
bool LessBeyond(double eps, double a, double b) { return b - a > eps; }
bool GreaterBeyond(double eps, double a, double b) { return a - b > eps; }
bool GreaterOrSame(double eps, double a, double b) { return a - b > eps || std::fabs(b - a) < eps; }
double SnapToZero(double eps, double x) { return std::fabs(x) < eps ? 0.0 : x; }

double SafeDivide(double eps, double fallback, double divisor, double dividend)
{
    return std::fabs(divisor) < eps ? fallback : dividend / divisor;
}

namespace {

// Powers of ten up to 10^27 are exact in the 64-bit mantissa of long double.
long double PowerOfTen(int n) { return std::pow(10.0L, n); }

} // namespace

// Computed in 80-bit extended precision like the rest of the old number code, so
// that x*10^n is exact for every double and a value just below a half (0.15 is
// 0.1499999...) rounds down instead of being pushed up by a rounded product.
double RoundDecimals(int n, double x)
{
    const long double d = PowerOfTen(n);
    const long double half = x > 0 ? 0.5L : (x < 0 ? -0.5L : 0.0L);
    return static_cast<double>(std::trunc(static_cast<long double>(x) * d + half) / d);
}

double RoundToSignificant(int n, double x)
{
    if (x == 0 || !std::isfinite(x))
        return x == 0 ? 0.0 : x;
    const long double a = std::fabs(static_cast<long double>(x));
    const int k = n - static_cast<int>(std::floor(std::log10(a))) - 1;
    // std::rint rounds halves to even in the default rounding mode. Multiplying or
    // dividing by an exact power of ten keeps the scaling itself free of error.
    long double r;
    if (k >= 0) {
        const long double b = PowerOfTen(k);
        r = std::rint(a * b) / b;
    } else {
        const long double b = PowerOfTen(-k);
        r = std::rint(a / b) * b;
    }
    return static_cast<double>(x < 0 ? -r : r);
}

std::string FormatDec(std::string_view zeroText, int n, double x, char decimalSeparator)
{
    if (std::fabs(x) < 1e-12)
        return std::string(zeroText);
    return FloatToGeneral(RoundDecimals(n, x), decimalSeparator);
}

std::string FormatSig(int n, std::string_view zeroText, double x, char decimalSeparator)
{
    const double r = RoundToSignificant(n, x);
    if (r == 0)
        return std::string(zeroText);
    return FloatToGeneral(r, decimalSeparator);
}

std::string FloatToInvariant(double x) { return FloatToGeneral(x, '.'); }

std::string FloatToGeneral(double x, char decimalSeparator)
{
    std::string out;
    AppendFloatToGeneral(out, x, decimalSeparator);
    return out;
}

void AppendFloatToInvariant(std::string& out, double x) { AppendFloatToGeneral(out, x, '.'); }

int ShortestDigits(double x, char* digits, int& exponent)
{
    struct TEntry {
        std::uint64_t bits;
        std::int16_t exponent;
        std::uint8_t length; // 0: empty
        char digits[17];
    };
    static thread_local TEntry table[1024];
    const auto bits = std::bit_cast<std::uint64_t>(x);
    TEntry& e = table[(bits * 0x9E3779B97F4A7C15ULL) >> 54];
    if (e.length == 0 || e.bits != bits) {
        char buf[32];
        int length = 0;
        nlohmann::detail::dtoa_impl::grisu2(buf, length, exponent, x);
        e.bits = bits;
        e.exponent = static_cast<std::int16_t>(exponent);
        e.length = static_cast<std::uint8_t>(length);
        std::memcpy(e.digits, buf, sizeof e.digits); // fixed size: a few moves, no call
    }
    exponent = e.exponent;
    std::memcpy(digits, e.digits, sizeof e.digits);
    return e.length;
}

void AppendFloatToGeneral(std::string& out, double x, char decimalSeparator)
{
    if (std::isnan(x)) {
        out += "NAN";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-INF" : "INF";
        return;
    }
    if (x == 0) {
        out += '0'; // also for -0: files never carried a signed zero
        return;
    }
    // 15 significant digits, trailing zeros removed, with the decimal exponent of the first
    // digit taken after rounding (999999999999999.9 becomes 1E15). The shortest digits
    // that read back come first: when there are at most 15 of them they are the 15-digit
    // rounding too (a number that reads back lies within half a unit in the last place of
    // x, much less than half a step of 15 digits), and they cost a fraction of a rounding
    // at a given precision. Subnormals hold fewer digits: always rounded.
    char digitBuf[24];
    size_t nDigits = 0;
    int exponent = 0;
    int length = 0, decimalExponent = 0;
    if (std::fabs(x) >= DBL_MIN)
        length = ShortestDigits(std::fabs(x), digitBuf, decimalExponent);
    if (length > 0 && length <= 15) {
        nDigits = static_cast<size_t>(length);
        exponent = length + decimalExponent - 1;
    } else {
        char buf[48];
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
        const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
        const size_t e = sci.find('e');
        nDigits = 0;
        digitBuf[nDigits++] = sci[0];
        for (size_t k = 2; k < e; ++k)
            digitBuf[nDigits++] = sci[k];
        std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    }
    while (nDigits > 1 && digitBuf[nDigits - 1] == '0')
        --nDigits;
    const std::string_view digits(digitBuf, nDigits);

    // At most a sign, "0.", 5 zeros and 15 digits, or 15 digits and 14 zeros, or the
    // exponent form: all within the buffer, appended at once.
    char text[48];
    char* p = text;
    if (x < 0)
        *p++ = '-';
    const auto put = [&p](std::string_view part) {
        std::memcpy(p, part.data(), part.size());
        p += part.size();
    };
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            *p++ = '0';
            *p++ = decimalSeparator;
            for (int k = 0; k < -exponent - 1; ++k)
                *p++ = '0';
            put(digits);
        } else {
            const size_t intDigits = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                put(digits);
                for (size_t k = digits.size(); k < intDigits; ++k)
                    *p++ = '0';
            } else {
                put(digits.substr(0, intDigits));
                *p++ = decimalSeparator;
                put(digits.substr(intDigits));
            }
        }
    } else {
        *p++ = digits[0];
        if (digits.size() > 1) {
            *p++ = decimalSeparator;
            put(digits.substr(1));
        }
        *p++ = 'E';
        p = std::to_chars(p, text + sizeof text, exponent).ptr;
    }
    out.append(text, static_cast<size_t>(p - text));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the invariant number grammar: [sign] digits [. digits] [e|E [sign] digits],
// with at least one mantissa digit, or the words NAN, INF and -INF that
// FloatToInvariant writes for values that are not finite.
bool ParseInvariant(std::string_view s, double& value)
{
    const std::string trimmed = Trim(s);
    if (trimmed.empty())
        return false;
    bool negative = false;
    std::string_view body = trimmed;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (SameText(body, "INF")) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (SameText(body, "NAN")) {
        value = std::nan("");
        return true;
    }
    size_t i = 0;
    size_t intDigits = 0, leadingZeros = 0, fracZerosBeforeDigit = 0, fracDigits = 0;
    bool seenNonZero = false;
    while (i < body.size() && IsDigit(body[i])) {
        if (body[i] != '0')
            seenNonZero = true;
        else if (!seenNonZero)
            ++leadingZeros;
        ++intDigits;
        ++i;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && IsDigit(body[i])) {
            if (body[i] != '0')
                seenNonZero = true;
            else if (!seenNonZero)
                ++fracZerosBeforeDigit;
            ++fracDigits;
            ++i;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            expNegative = body[i++] == '-';
        const size_t expStart = i;
        while (i < body.size() && IsDigit(body[i])) {
            if (exponent < 1000000)
                exponent = exponent * 10 + (body[i] - '0');
            ++i;
        }
        if (i == expStart)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != body.size())
        return false;

    double v = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small for a double is zero; too large is not a value we can hold.
        const long long magnitude = exponent + (intDigits > leadingZeros
                                                    ? static_cast<long long>(intDigits - leadingZeros)
                                                    : -static_cast<long long>(fracZerosBeforeDigit));
        if (magnitude > 0) {
            // The 15-digit text of the largest double lies just above it; let it and
            // anything else within that rounding read back as the largest double.
            long double lv = 0;
            const auto big = std::from_chars(body.data(), body.data() + body.size(), lv);
            if (big.ec != std::errc() || lv > static_cast<long double>(DBL_MAX) * (1 + 5e-15L))
                return false;
            v = DBL_MAX;
        } else {
            v = 0;
        }
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

} // namespace

double InvariantToFloat(std::string_view s)
{
    double v = 0;
    if (!ParseInvariant(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

bool TryInvariantToFloat(std::string_view s, double& value) { return ParseInvariant(s, value); }

double InvariantToFloatDef(std::string_view s, double def)
{
    double v = def;
    return ParseInvariant(s, v) ? v : def;
}

bool TryTextToInt(std::string_view s, long long& value)
{
    const std::string t = Trim(s);
    std::string_view body = t;
    if (!body.empty() && body[0] == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body[0] == '-')
            return false;
    }
    long long v = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
    if (res.ec != std::errc() || res.ptr != body.data() + body.size())
        return false;
    value = v;
    return true;
}

std::string IntToText(long long v) { return std::to_string(v); }

std::string FloatArrayToText(const std::vector<double>& a, int first, std::string_view separator)
{
    std::string out;
    const size_t from = static_cast<size_t>(first < 0 ? 0 : first);
    for (size_t i = from; i < a.size(); ++i) {
        if (i > from)
            out += separator;
        out += FloatToInvariant(a[i]);
    }
    return out;
}

bool SameFloatArrays(const std::vector<double>& a, const std::vector<double>& b, int first, int last)
{
    if (first > last)
        return true;
    if (first < 0 || static_cast<size_t>(last) >= a.size() || static_cast<size_t>(last) >= b.size())
        return false;
    for (int i = first; i <= last; ++i)
        if (a[static_cast<size_t>(i)] != b[static_cast<size_t>(i)])
            return false;
    return true;
}

namespace {

void Store(std::vector<double>& a, size_t index, double v)
{
    if (a.size() <= index)
        a.resize(index + 1, 0.0);
    a[index] = v;
}

// Items of a list in the old comma-text form: items are separated by a comma or by
// blanks (a comma with blanks around it is one separator); an item that starts with a
// double quote runs to the closing quote, with "" standing for one quote; two commas
// in a row and a comma at the very end give an empty item.
std::vector<std::string> SplitCommaText(std::string_view s)
{
    std::vector<std::string> items;
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t p = 0;
    while (p < s.size() && isBlank(s[p]))
        ++p;
    while (p < s.size()) {
        std::string item;
        if (s[p] == '"') {
            ++p;
            while (p < s.size()) {
                if (s[p] == '"') {
                    if (p + 1 < s.size() && s[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += s[p++];
            }
        } else {
            while (p < s.size() && !isBlank(s[p]) && s[p] != ',')
                item += s[p++];
        }
        items.push_back(std::move(item));
        while (p < s.size() && isBlank(s[p]))
            ++p;
        if (p < s.size() && s[p] == ',') {
            if (p + 1 == s.size())
                items.emplace_back();
            ++p;
            while (p < s.size() && isBlank(s[p]))
                ++p;
        }
    }
    return items;
}

} // namespace

bool ParseFloatItems(std::string_view text, int start, std::vector<double>& a, bool mustHaveText,
                     bool abortOnError, bool* aborted)
{
    if (aborted)
        *aborted = false;
    const std::string t = Trim(text);
    if (t.empty()) {
        if (aborted && mustHaveText && abortOnError)
            *aborted = true;
        return false;
    }
    size_t index = static_cast<size_t>(start < 0 ? 0 : start);
    for (const std::string& piece : SplitText(t, ',')) {
        double v = 0;
        if (!TryInvariantToFloat(piece, v)) {
            if (aborted && abortOnError)
                *aborted = true;
            return false;
        }
        Store(a, index++, v);
    }
    return true;
}

bool ParseFloatList(std::string_view text, int low, std::vector<double>& a, bool exact, double def, int high)
{
    if (low < 0 || high < low)
        return false;
    const auto lo = static_cast<size_t>(low), hi = static_cast<size_t>(high);
    if (a.size() <= hi)
        a.resize(hi + 1, 0.0);
    auto fillDefaults = [&] {
        for (size_t i = lo; i <= hi; ++i)
            a[i] = def;
    };
    fillDefaults();
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    const std::vector<std::string> items = SplitCommaText(t);
    if (exact && items.size() != hi - lo + 1)
        return false;
    for (size_t k = 0; k < items.size(); ++k) {
        double v = 0;
        if (lo + k > hi || !TryInvariantToFloat(items[k], v)) {
            if (exact)
                fillDefaults();
            return false;
        }
        a[lo + k] = v;
    }
    return true;
}

// --- 80-bit extended values ---------------------------------------------------

namespace {

constexpr int kExtBias = 16383;
constexpr int kDblBias = 1023;
constexpr std::uint64_t kTopBit = std::uint64_t(1) << 63;

void PutExtended(std::uint64_t mantissa, unsigned signExp, std::uint8_t* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    out[8] = static_cast<std::uint8_t>(signExp & 0xFF);
    out[9] = static_cast<std::uint8_t>(signExp >> 8);
}

// mantissa * 2^exp2 (mantissa != 0) rounded to the nearest double, ties to even.
double RoundToDouble(std::uint64_t mantissa, int exp2, bool negative)
{
    const int shift = std::countl_zero(mantissa);
    mantissa <<= shift;
    exp2 -= shift;
    int unbiased = exp2 + 63;   // the value is 1.fff * 2^unbiased
    std::uint64_t bits = 0;
    if (unbiased >= 1 - kDblBias) {
        std::uint64_t keep = mantissa >> 11;
        const std::uint64_t rest = mantissa & 0x7FF;
        if (rest > 0x400 || (rest == 0x400 && (keep & 1)))
            ++keep;
        if (keep == (std::uint64_t(1) << 53)) {
            keep >>= 1;
            ++unbiased;
        }
        if (unbiased > kDblBias)
            bits = std::uint64_t(0x7FF) << 52;
        else
            bits = std::uint64_t(unbiased + kDblBias) << 52 | (keep & ((std::uint64_t(1) << 52) - 1));
    } else {
        // Subnormal double: count in units of 2^-1074. A carry into bit 52 gives
        // the smallest normal number, which the bit pattern expresses by itself.
        const int s = -(unbiased + 1011);   // right shift, always more than 11
        if (s <= 64) {
            const std::uint64_t keepRaw = s == 64 ? 0 : mantissa >> s;
            const std::uint64_t rest = s == 64 ? mantissa : mantissa & ((std::uint64_t(1) << s) - 1);
            const std::uint64_t half = std::uint64_t(1) << (s - 1);
            std::uint64_t keep = keepRaw;
            if (rest > half || (rest == half && (keep & 1)))
                ++keep;
            bits = keep;
        }
    }
    const double d = std::bit_cast<double>(bits);
    return negative ? -d : d;
}

} // namespace

void EncodeExtended(double x, std::uint8_t* out10)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const unsigned sign = static_cast<unsigned>(bits >> 63) << 15;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
    if (exp == 0x7FF) {
        // Infinity keeps a zero fraction; a NaN becomes a quiet NaN with its payload.
        std::uint64_t m = kTopBit | frac << 11;
        if (frac != 0)
            m |= std::uint64_t(1) << 62;
        PutExtended(m, sign | 0x7FFF, out10);
    } else if (exp == 0) {
        if (frac == 0) {
            PutExtended(0, sign, out10);
            return;
        }
        // A subnormal double is a normal extended number: shift its leading one up to
        // the explicit integer bit.
        const int shift = std::countl_zero(frac);
        const int unbiased = 63 - shift - 1074;
        PutExtended(frac << shift, sign | static_cast<unsigned>(unbiased + kExtBias), out10);
    } else {
        PutExtended(kTopBit | frac << 11, sign | static_cast<unsigned>(exp - kDblBias + kExtBias), out10);
    }
}

Extended80 EncodeExtended(double x)
{
    Extended80 e{};
    EncodeExtended(x, e.data());
    return e;
}

double DecodeExtended(const std::uint8_t* in10)
{
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = mantissa << 8 | in10[i];
    const unsigned signExp = static_cast<unsigned>(in10[8]) | static_cast<unsigned>(in10[9]) << 8;
    const bool negative = (signExp & 0x8000) != 0;
    const int exp = static_cast<int>(signExp & 0x7FFF);
    if (exp == 0x7FFF) {
        if ((mantissa & ~kTopBit) == 0)
            return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -std::nan("") : std::nan("");
    }
    if (mantissa == 0)
        return negative ? -0.0 : 0.0;
    // Extended denormals (exponent field 0) share the exponent of the smallest normals.
    const int exp2 = (exp == 0 ? 1 : exp) - kExtBias - 63;
    return RoundToDouble(mantissa, exp2, negative);
}

} // namespace kivo
