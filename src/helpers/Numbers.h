#pragma once
// Number helpers: tolerant comparisons, roundings, and the invariant number text
// that every file of the program uses ("." decimal separator, no grouping, at most
// 15 significant digits). Windows format numbers for the user's locale themselves.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// True when eps > |b - a|.
bool SameWithin(double eps, double a, double b);
// True when b - a > eps (a smaller than b by more than eps).
bool LessBeyond(double eps, double a, double b);
// True when a - b > eps.
bool GreaterBeyond(double eps, double a, double b);
// True when a - b > eps or |b - a| < eps.
bool GreaterOrSame(double eps, double a, double b);
// 0 when |x| < eps, else x.
double SnapToZero(double eps, double x);
// dividend / divisor, or the fallback when |divisor| < eps.
double SafeDivide(double eps, double fallback, double divisor, double dividend);

// x rounded to n decimals, halves away from zero (trunc(x*10^n + 0.5*sign(x)) / 10^n).
double RoundDecimals(int n, double x);
// x rounded to n significant digits, halves to even; 0 for 0.
double RoundToSignificant(int n, double x);
// zeroText when |x| < 1e-12, else RoundDecimals(n, x) in the shortest general form
// with the given decimal separator.
std::string FormatDec(std::string_view zeroText, int n, double x, char decimalSeparator = '.');
// zeroText when RoundToSignificant(n, x) is 0, else that value in the "%g" form
// with the given decimal separator.
std::string FormatSig(int n, std::string_view zeroText, double x, char decimalSeparator = '.');

// General format with up to 15 significant digits, trailing zeros removed, "." as
// decimal separator; exponent form ("1E-6", "1.5E20") only for magnitudes below
// 0.00001 or from 1E15 up. Reads back to the same value at 15 digits. -0 gives "0";
// values that are not finite give "NAN", "INF", "-INF" (which InvariantToFloat reads).
std::string FloatToInvariant(double x);
// The same with another decimal separator (for texts shown to the user).
std::string FloatToGeneral(double x, char decimalSeparator);
// The same texts appended to out, without a string of their own (for long outputs).
void AppendFloatToInvariant(std::string& out, double x);
void AppendFloatToGeneral(std::string& out, double x, char decimalSeparator);
// The shortest decimal digits that read back as x (finite, at least DBL_MIN) as the JSON
// library's Grisu2 gives them: x = digits × 10^exponent; answers the number of digits
// (at most 17; digits must have room for 17). Each thread keeps the digits of the numbers it asked for
// last, so a value written twice (a thickness in a construction text and in a table) is
// converted once.
int ShortestDigits(double x, char* digits, int& exponent);
// Reads an invariant number (optional blanks around, sign, digits, ".", exponent);
// throws EConvertError "'<text>' is not a valid floating point value" when it does not
// convert. Magnitudes below the double range read as 0; beyond it as an error, except
// the 15-digit text of the largest double, which reads as that double.
double InvariantToFloat(std::string_view s);
// The same without throwing; false and value untouched on failure.
bool TryInvariantToFloat(std::string_view s, double& value);
// The value of the text, or the default when it does not convert.
double InvariantToFloatDef(std::string_view s, double def);
// Reads a whole decimal integer (optional blanks and sign); false on failure or overflow.
bool TryTextToInt(std::string_view s, long long& value);
// Decimal text of an integer.
std::string IntToText(long long v);

// Elements from `first` (-1 counts as 0) to the end, each invariant, joined by separator.
std::string FloatArrayToText(const std::vector<double>& a, int first, std::string_view separator);
// True when the elements first..last are equal in both arrays (false when out of range).
bool SameFloatArrays(const std::vector<double>& a, const std::vector<double>& b, int first, int last);
// Reads comma-separated invariant numbers into a[start..] (grown as needed), stopping
// at the first piece that does not convert; answers whether the last conversion
// succeeded (false for an empty text). `aborted` is set when abortOnError asks to stop
// silently at a bad piece, or at an empty text when mustHaveText is set too.
bool ParseFloatItems(std::string_view text, int start, std::vector<double>& a, bool mustHaveText,
                     bool abortOnError, bool* aborted = nullptr);
// Fills a[low..high] with def, then reads a comma/blank separated list into it (double
// quotes group an item, two commas give an empty item, which does not convert); with
// `exact` the count must be high-low+1 and a failure restores the defaults. The array
// is grown to hold index high. False for an empty text or a bad or surplus item.
bool ParseFloatList(std::string_view text, int low, std::vector<double>& a, bool exact, double def, int high);

// 80-bit IEEE extended values as stored in files and in the generator's records:
// 64-bit mantissa with explicit integer bit, then 15-bit exponent and sign, little-endian.
// Independent of the host's long double. Encoding is exact; decoding rounds to nearest.
using Extended80 = std::array<std::uint8_t, 10>;
Extended80 EncodeExtended(double x);
void EncodeExtended(double x, std::uint8_t* out10);
double DecodeExtended(const std::uint8_t* in10);
inline double DecodeExtended(const Extended80& e) { return DecodeExtended(e.data()); }

} // namespace kivo
