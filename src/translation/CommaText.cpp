#include "translation/CommaText.h"

#include "helpers/Numbers.h"

namespace kivo {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

} // namespace

ECommaTextError::ECommaTextError(int line, const std::string& reason, TFault fault)
    : std::runtime_error("line " + IntToText(line) + ": " + reason), LineNo(line), Why(reason), Kind(fault)
{
}

void TCommaReader::SkipLineBreak()
{
    // CR LF, LF and a lone CR each end one line.
    if (!Rest.empty() && Rest.front() == '\r')
        Rest.remove_prefix(1);
    if (!Rest.empty() && Rest.front() == '\n')
        Rest.remove_prefix(1);
    ++CurrentLine;
}

bool TCommaReader::Next(std::vector<std::string>& fields)
{
    fields.clear();
    while (!Rest.empty() && IsLineBreak(Rest.front()))
        SkipLineBreak();
    if (Rest.empty())
        return false;
    RecordLine = CurrentLine;
    for (;;) {
        fields.push_back(!Rest.empty() && Rest.front() == '"' ? ReadQuoted() : ReadPlain());
        if (Rest.empty())
            return true;
        if (IsLineBreak(Rest.front())) {
            SkipLineBreak();
            return true;
        }
        Rest.remove_prefix(1);  // the comma
    }
}

std::string TCommaReader::ReadQuoted()
{
    Rest.remove_prefix(1);
    std::string out;
    for (;;) {
        std::size_t q = Rest.find('"');
        if (q == std::string_view::npos)
            throw ECommaTextError(RecordLine, "a quoted text is not closed", ECommaTextError::TFault::Unclosed);
        for (std::size_t i = 0; i < q; ++i)
            if (Rest[i] == '\n' || (Rest[i] == '\r' && (i + 1 >= q || Rest[i + 1] != '\n')))
                ++CurrentLine;
        out.append(Rest.substr(0, q));
        Rest.remove_prefix(q + 1);
        if (!Rest.empty() && Rest.front() == '"') {
            out.push_back('"');
            Rest.remove_prefix(1);
            continue;
        }
        if (!Rest.empty() && Rest.front() != ',' && !IsLineBreak(Rest.front()))
            throw ECommaTextError(CurrentLine, "text after a closing quote");
        return out;
    }
}

std::string TCommaReader::ReadPlain()
{
    std::size_t end = Rest.find_first_of(",\r\n");
    if (end == std::string_view::npos)
        end = Rest.size();
    std::string out(Rest.substr(0, end));
    Rest.remove_prefix(end);
    return out;
}

std::string QuoteField(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (char c : s) {
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    out.push_back('"');
    return out;
}

} // namespace kivo
