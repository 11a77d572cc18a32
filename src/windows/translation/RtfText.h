#pragma once
// Rich texts of the dictionary are RTF documents; the editors work on Qt's rich text.
// This converter handles the common subset both ways: paragraphs and line breaks,
// tabs, bold, italic, underline, font name, size and colour, superscript and
// subscript, and paragraph alignment. Reading tells whether the document held
// anything else (pictures, tables, fields, styles, unknown control words): such a
// text must be kept as stored unless the user rewrites it.
#include <QStringList>

#include <string>
#include <string_view>

class QTextDocument;

namespace kivo {

// What reading an RTF document found.
struct TRtfRead {
    bool Rtf = false;        // the text is an RTF document (starts with "{\rtf")
    bool Complete = true;    // everything in it is represented in the document read
    QStringList Dropped;     // what was left out: control words and destinations, once each
};

// True when the text is an RTF document.
bool IsRtfDocument(std::string_view text);

// Fills `document` from an RTF document (UTF-8 text as the dictionary holds it; \'hh
// escapes are Windows-1252). A text that is not RTF is loaded as plain text.
TRtfRead RtfToDocument(std::string_view rtf, QTextDocument& document);

// The document as RTF (pure ASCII: characters beyond it as \'hh in Windows-1252 or \uN).
std::string DocumentToRtf(const QTextDocument& document);

} // namespace kivo
