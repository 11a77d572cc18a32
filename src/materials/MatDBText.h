#pragma once
// Text routines that the materialsdb reader and writer need beyond the shared
// text helpers: XML-safe texts and the ISO-8859-1 output with character references.
#include <cstddef>
#include <string>
#include <string_view>

#include "helpers/Text.h" // NextCodePoint, Utf8ToUtf16

namespace kivo {

// The text without the characters XML 1.0 cannot carry at all (NUL and the other
// control characters except tab, line feed and carriage return, U+FFFE, U+FFFF).
std::string XmlSafeText(std::string_view s);
// True when XmlSafeText would change the text.
bool NeedsXmlCleaning(std::string_view s);
// The first n characters (code points) of a UTF-8 text.
std::string LeadingChars(std::string_view s, std::size_t n);
// A country or language code as a record holds it: without the characters XML cannot
// carry and without surrounding blanks and line breaks, then at most two characters.
// What the writer writes of such a code therefore reads back as the same code, and two
// codes that look alike on paper are alike in memory (normalisation compares them).
std::string CodeText(std::string_view s);
// Serialised UTF-8 XML to ISO-8859-1 bytes: characters above U+00FF and the C1
// controls U+0080..U+009F become decimal character references, carriage returns "&#13;" (a raw one would be read back as
// a line feed). Only valid where such characters occur in text or attribute values,
// which is all a materialsdb document holds.
std::string XmlUtf8ToLatin1(std::string_view xml);

} // namespace kivo
