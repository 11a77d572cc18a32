#include "materials/MatDBText.h"

#include "helpers/Text.h"

namespace kivo {

namespace {

bool IsXmlChar(char32_t cp)
{
    if (cp < 0x20)
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    return cp != 0xFFFE && cp != 0xFFFF;
}

} // namespace

bool NeedsXmlCleaning(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D)
            return true;
        // U+FFFE and U+FFFF are EF BF BE / EF BF BF
        if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF
            && (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
            return true;
    }
    return false;
}

std::string XmlSafeText(std::string_view s)
{
    if (!NeedsXmlCleaning(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        NextCodePoint(s, pos, cp);
        if (IsXmlChar(cp))
            out.append(s.substr(start, pos - start));
    }
    return out;
}

std::string LeadingChars(std::string_view s, std::size_t n)
{
    std::size_t pos = 0;
    char32_t cp = 0;
    for (std::size_t i = 0; i < n && NextCodePoint(s, pos, cp); ++i) {
    }
    return std::string(s.substr(0, pos));
}

std::string CodeText(std::string_view s)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::string clean = XmlSafeText(s);
    std::string_view t = clean;
    const std::size_t first = t.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    t = t.substr(first);
    std::string code = LeadingChars(t, 2);
    code.erase(code.find_last_not_of(kBlanks) + 1);
    return code;
}

std::string XmlUtf8ToLatin1(std::string_view xml)
{
    std::string out;
    out.reserve(xml.size() + xml.size() / 16);
    std::size_t pos = 0;
    while (pos < xml.size()) {
        // Copy ASCII runs in one go; they are nearly all of a document.
        std::size_t run = pos;
        while (run < xml.size() && static_cast<unsigned char>(xml[run]) < 0x80 && xml[run] != '\r')
            ++run;
        out.append(xml.substr(pos, run - pos));
        pos = run;
        if (pos >= xml.size())
            break;
        if (xml[pos] == '\r') {
            out.append("&#13;");
            ++pos;
            continue;
        }
        char32_t cp = 0;
        NextCodePoint(xml, pos, cp);
        // C1 controls go as references too, so that a file of ours never holds the
        // bytes 0x80..0x9F that mark a Windows-1252 file mislabelled as ISO-8859-1.
        if (cp >= 0xA0 && cp <= 0xFF) {
            out.push_back(static_cast<char>(cp));
        } else {
            out.append("&#");
            out.append(std::to_string(static_cast<unsigned long>(cp)));
            out.push_back(';');
        }
    }
    return out;
}

} // namespace kivo
