#pragma once
// Text helpers. Texts are UTF-8 std::string; the routines work on bytes, and
// the characters they name (blanks, quotes, delimiters) are all ASCII, so a
// multi-byte UTF-8 sequence is never split or altered.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Removes tab and space at both ends (line breaks are kept).
std::string TrimBlanks(std::string_view s);
std::string TrimLeftBlanks(std::string_view s);
std::string TrimRightBlanks(std::string_view s);
// Removes tab, line feed, carriage return and space at both ends.
std::string TrimWhite(std::string_view s);
std::string TrimLeftWhite(std::string_view s);
std::string TrimRightWhite(std::string_view s);
// General trimming: every byte with a code up to 32 at both ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII-only case mapping and case-insensitive comparison (other bytes compare as they are).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// Three-way comparison ignoring ASCII case: <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);

// A quoted token ("..." or '...') at the start of s; s loses it and its quotes.
// Empty token and s unchanged when s does not start with a closed quote.
std::string TakeQuoted(std::string& s);
// The text before the first of the delimiter bytes; s loses the token and the delimiter.
// Without a delimiter the token is all of s and s becomes empty.
std::string TakeUntil(std::string& s, std::string_view delimiters);
// The first line of s (breaks normalised to CR LF first); false and empty line when s was empty.
// Each call copies the rest: to read a whole text line by line, use TLineReader.
bool TakeLine(std::string& s, std::string& line);
// The lines of a text, one per Next, exactly as repeated TakeLine calls give them (CR LF,
// a lone CR and a lone LF each end a line; a break at the very end adds no empty line),
// walked with an index: linear in the text's length. The text must outlive the reader.
class TLineReader {
public:
    explicit TLineReader(std::string_view text) : fText(text) {}
    // The next line (a view into the text); false at the end.
    bool Next(std::string_view& line);

private:
    std::string_view fText;
    std::size_t fPos = 0;
    std::size_t fNextLf = std::string_view::npos; // the next LF (the size when none; npos: not looked for)
};
// The longest identifier prefix ([A-Za-z_][A-Za-z0-9_]*); s loses it and the next character
// (a whole UTF-8 sequence). Empty token when s does not start with a letter or "_".
std::string TakeIdentifier(std::string& s);
// The n-th field of s counted from 1 with the delimiter byte: with at least n delimiters
// the text between the (n-1)-th and n-th, s losing everything through the n-th; with
// exactly n-1 the rest after the last one, s becoming empty. n <= 0 or fewer than n-1
// delimiters: empty token, s unchanged.
std::string TakeField(std::string& s, char delimiter, int n);

// Index of the first item equal to s (both blank-trimmed, ignoring case), -1 when none.
int IndexOfText(std::string_view s, const std::vector<std::string>& items);
// True when any byte of chars occurs in s.
bool ContainsAnyChar(std::string_view s, std::string_view chars);

template <class T>
T IfThenValue(bool condition, const T& ifTrue, const T& ifFalse) { return condition ? ifTrue : ifFalse; }

// Escapes control bytes, quotes, comma, semicolon and the extra bytes as E+"x"+hex,
// the usual C escapes as E+letter, and E itself as E+E; bytes in `kept` are copied.
std::string EscapeChars(std::string_view s, char escape, std::string_view kept = {}, std::string_view extra = {});
// Reverses EscapeChars and also reads octal (E+ooo) and UTF-16 (E+uXXXX) escapes; codes
// from 128 up are produced as the UTF-8 form of that code point, a surrogate pair of
// escapes as one character, a lone surrogate as "?". Unknown or incomplete escapes
// keep E. Never throws.
std::string UnescapeChars(std::string_view s, char escape);

// UTF-8 bytes of a UTF-16 text; throws EEncodingError("Unexpected EOSequence") on an unpaired surrogate.
std::string UTF8Encode(std::u16string_view s);
// Percent-encodes a text for a URL query: TrimWhite, then bytes 32..126 are kept except
// " * / : < > ? \ ` { | } ~; every other byte (UTF-8 sequences included) becomes %XX.
std::string URLEncode(std::string_view s);

// A text from outside (a server, a downloaded file) made safe to print on a terminal:
// control characters (C0, DEL, C1, line breaks and tabs included) and bytes that are not
// UTF-8 each become "?", so no escape sequence reaches the terminal and one record stays
// one line.
std::string TerminalText(std::string_view s);

// Encoding conversions at file boundaries. Latin-1 and Windows-1252 bytes to UTF-8
// (the five codes Windows-1252 leaves undefined become U+0081, U+008D, ...).
std::string Latin1ToUtf8(std::string_view s);
std::string Windows1252ToUtf8(std::string_view s);
// UTF-8 to one byte per character; characters outside the code page become '?', and
// bytes that are not valid UTF-8 are copied unchanged (taken as already in the code page).
std::string Utf8ToLatin1(std::string_view s);
std::string Utf8ToWindows1252(std::string_view s);
// Code point starting at s[pos]; pos moves past it. A byte that does not start a
// well-formed UTF-8 sequence (overlong, surrogate, beyond U+10FFFF, cut short) is
// taken alone as its Latin-1 character. False at the end of the text.
bool NextCodePoint(std::string_view s, std::size_t& pos, char32_t& cp);
// Value 0..15 of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);
// UTF-16 units of a UTF-8 text (invalid bytes as Latin-1).
std::u16string Utf8ToUtf16(std::string_view s);
// True when s is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
// Width of a UTF-8 text in a fixed-width table: its code points (continuation bytes not
// counted; the program's texts hold no double-width characters).
std::size_t CodePointWidth(std::string_view s);
// The text followed, or preceded, by blanks up to `width` code points (unchanged when wider).
std::string PadRight(std::string_view s, std::size_t width);
std::string PadLeft(std::string_view s, std::size_t width);

// Splits on one delimiter byte, keeping empty items ("" gives one empty item).
std::vector<std::string> SplitText(std::string_view s, char delimiter);
// The items joined with the separator between them.
std::string JoinText(const std::vector<std::string>& items, std::string_view separator);

} // namespace kivo
