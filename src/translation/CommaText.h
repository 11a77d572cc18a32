#pragma once
// Records of comma-separated fields, the shape shared by the dictionary file and
// the translators' CSV: fields separated by commas, a field in double quotes may
// hold commas and line breaks, a double quote inside it is doubled. A record ends
// at a line break outside quotes; blank lines are skipped.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// A record that cannot be split: what() is "line N: reason".
class ECommaTextError : public std::runtime_error {
public:
    enum class TFault { Other, Unclosed };
    ECommaTextError(int line, const std::string& reason, TFault fault = TFault::Other);
    int Line() const { return LineNo; }
    const std::string& Reason() const { return Why; }
    // Unclosed: a quoted text runs to the end (readers of other formats word it their way).
    TFault Fault() const { return Kind; }

private:
    int LineNo;
    std::string Why;
    TFault Kind;
};

// Splits a text into records one at a time.
class TCommaReader {
public:
    explicit TCommaReader(std::string_view text) : Rest(text) {}
    // The next record's fields (unquoted); false at the end of the text.
    // Throws ECommaTextError for an unclosed quote or text after a closing quote.
    bool Next(std::vector<std::string>& fields);
    // Line (from 1) on which the last record read began.
    int Line() const { return RecordLine; }

private:
    std::string ReadQuoted();
    std::string ReadPlain();
    void SkipLineBreak();

    std::string_view Rest;
    int CurrentLine = 1;
    int RecordLine = 0;
};

// The field in double quotes, inner double quotes doubled.
std::string QuoteField(std::string_view s);

} // namespace kivo
