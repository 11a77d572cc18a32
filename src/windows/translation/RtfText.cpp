/*
 * Reads a subset of RTF into a QTextDocument and writes a QTextDocument back as RTF. TRtfReader
 * walks the source one character at a time and keeps a stack of group states (character format,
 * alignment, destination). Text gathers in a pending run with one format and goes into the
 * document when the format changes, a group closes or a paragraph ends. Whatever the subset cannot
 * show is listed in the TRtfRead result, which is then marked incomplete. Writing first builds
 * font and colour tables in order of first use, then emits each block as \pard plus its alignment
 * and each fragment as \plain plus its formats, with AppendEscaped encoding the characters.
 */
#include "windows/translation/RtfText.h"

#include "helpers/Text.h"

#include <QColor>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kivo {
namespace {

// Control words that the subset shows (formatting, characters, tables of fonts and
// colours), and those that only say how the text is encoded or tag its language for
// spell-checking: reading them loses nothing the document would show or print.
const QSet<QString>& HarmlessWords()
{
    // Inside a font table these words are accepted without being reported. In body text they are
    // ignored when no earlier branch took them; for example \fs without a parameter falls through
    // to here and changes nothing.
    static const QSet<QString> words = {
        QStringLiteral("rtf"),      QStringLiteral("ansi"),      QStringLiteral("ansicpg"),  QStringLiteral("deff"),
        QStringLiteral("deflang"),  QStringLiteral("deflangfe"), QStringLiteral("viewkind"), QStringLiteral("uc"),
        QStringLiteral("lang"),     QStringLiteral("langfe"),    QStringLiteral("langnp"),   QStringLiteral("fnil"),
        QStringLiteral("froman"),   QStringLiteral("fswiss"),    QStringLiteral("fmodern"),  QStringLiteral("fscript"),
        QStringLiteral("fdecor"),   QStringLiteral("ftech"),     QStringLiteral("fbidi"),    QStringLiteral("fcharset"),
        QStringLiteral("fprq"),     QStringLiteral("cpg"),       QStringLiteral("ltrpar"),   QStringLiteral("ltrch"),
        QStringLiteral("cf"),       QStringLiteral("f"),         QStringLiteral("fs"),       QStringLiteral("b"),
        QStringLiteral("i"),        QStringLiteral("ul"),        QStringLiteral("ulnone"),   QStringLiteral("super"),
        QStringLiteral("sub"),      QStringLiteral("nosupersub"), QStringLiteral("plain"),   QStringLiteral("pard"),
        QStringLiteral("par"),      QStringLiteral("line"),      QStringLiteral("tab"),      QStringLiteral("ql"),
        QStringLiteral("qr"),       QStringLiteral("qc"),        QStringLiteral("qj"),       QStringLiteral("u"),
        QStringLiteral("fonttbl"),  QStringLiteral("colortbl"),  QStringLiteral("red"),      QStringLiteral("green"),
        QStringLiteral("blue"),     QStringLiteral("lquote"),    QStringLiteral("rquote"),   QStringLiteral("ldblquote"),
        QStringLiteral("rdblquote"), QStringLiteral("bullet"),   QStringLiteral("endash"),   QStringLiteral("emdash"),
    };
    return words;
}

// Destinations that hold only metadata (the writing program's name).
bool MetadataDestination(const QString& word) { return word == QLatin1String("generator"); }

// The state a group carries.
struct TState {
    // Copied into every nested group, so formatting set inside a group reverts when the group
    // closes.
    QTextCharFormat Char;
    Qt::Alignment Align = Qt::AlignLeft;
    // Skip discards all words and text until the group that set it closes, because the skip state
    // is popped with that group.
    enum { Text, FontTable, ColourTable, Skip } Dest = Text;
    // -1 means no \fN has been read yet, so a font name read in that state is not stored.
    int Font = -1;  // font table entry being read
};

class TRtfReader {
public:
    // The whole source is decoded as UTF-8. \'hh bytes are decoded separately as Windows-1252.
    TRtfReader(std::string_view rtf, QTextDocument& document, TRtfRead& result)
        : Source(Q(rtf)), Cursor(&document), Result(result)
    {
    }

    void Run()
    {
        // The base state, which a stray '}' never pops. Its 12 pt size matches the size \plain
        // restores.
        Stack.push_back({});
        Stack.back().Char.setFontPointSize(12);
        while (Pos < Source.size()) {
            const QChar c = Source[Pos];
            if (c == QLatin1Char('{')) {
                ++Pos;
                Stack.push_back(Stack.back());
                // Each font entry group starts without a number, so a name cannot be filed under
                // the previous entry's \fN.
                if (Stack.back().Dest == TState::FontTable)
                    Stack.back().Font = -1;
            } else if (c == QLatin1Char('}')) {
                ++Pos;
                EndGroup();
            } else if (c == QLatin1Char('\\')) {
                ControlWord();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // Raw line breaks are not text in RTF; only \par or a backslash before a newline
                // make a paragraph.
                ++Pos;
            } else {
                ++Pos;
                Text(QString(c));
            }
        }
        Flush();
        // The final run is flushed, and the last block takes the alignment that was in force at
        // the latest text, since no \par aligned it.
        AlignBlock(Align);
    }

private:
    static QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

    TState& State() { return Stack.back(); }

    // A dropped item is listed once; two \pict groups give a single "\pict" entry, though Complete
    // turns false on each call.
    void Drop(const QString& what)
    {
        Result.Complete = false;
        if (!Result.Dropped.contains(what))
            Result.Dropped << what;
    }

    void EndGroup()
    {
        // Flushing before the pop makes pending text keep the format of the group it was written
        // in.
        Flush();
        if (Stack.size() > 1) {
            const TState closing = Stack.back();
            Stack.pop_back();
            if (closing.Dest == TState::FontTable && Stack.back().Dest == TState::FontTable)
                return;
        }
    }

    // Reads ASCII letters, an optional signed number and one space delimiter. For example "\fs24
    // x" gives word "fs" and parameter 24, leaving Pos on 'x'. A non-letter after the backslash is
    // a control symbol instead.
    void ControlWord()
    {
        ++Pos;  // the backslash
        if (Pos >= Source.size())
            return;
        const QChar c = Source[Pos];
        if (!c.isLetter()) {
            ++Pos;
            Symbol(c);
            return;
        }
        QString word;
        while (Pos < Source.size() && Source[Pos].isLetter() && Source[Pos].unicode() < 128)
            word += Source[Pos++];
        bool hasParam = false;
        int param = 0;
        const qsizetype start = Pos;
        if (Pos < Source.size() && (Source[Pos] == QLatin1Char('-') || Source[Pos].isDigit())) {
            ++Pos;
            while (Pos < Source.size() && Source[Pos].isDigit())
                ++Pos;
            // hasParam stays false when the digits do not convert, e.g. a lone "-", so the word
            // then behaves as if it had no parameter.
            param = Source.mid(start, Pos - start).toInt(&hasParam);
        }
        if (Pos < Source.size() && Source[Pos] == QLatin1Char(' '))
            ++Pos;  // the delimiter belongs to the word
        Word(word, hasParam, param);
    }

    void Symbol(QChar c)
    {
        switch (c.unicode()) {
        case '\\': case '{': case '}': Text(QString(c)); break;
        // \~ is a non-breaking space and \_ a non-breaking hyphen; \- (optional hyphen) produces
        // nothing.
        case '~': Text(QString(QChar(0x00A0))); break;
        case '-': break;  // optional hyphen
        case '_': Text(QString(QChar(0x2011))); break;
        case '\'': {
            // Two hex digits give one byte, decoded as Windows-1252 whatever \ansicpg said. Pos
            // moves past both characters even when they are not hex.
            if (Pos + 2 <= Source.size()) {
                bool ok = false;
                const int byte = Source.mid(Pos, 2).toInt(&ok, 16);
                Pos += 2;
                if (ok) {
                    const std::string one(1, static_cast<char>(byte));
                    Text(Q(Windows1252ToUtf8(one)));
                }
            }
            break;
        }
        case '*': {
            // An optional destination: the next word names it; keep nothing of it.
            if (Pos < Source.size() && Source[Pos] == QLatin1Char('\\'))
                ++Pos;  // the backslash of the following word
            QString word;
            while (Pos < Source.size() && Source[Pos].isLetter())
                word += Source[Pos++];
            while (Pos < Source.size() && (Source[Pos] == QLatin1Char('-') || Source[Pos].isDigit()))
                ++Pos;
            if (Pos < Source.size() && Source[Pos] == QLatin1Char(' '))
                ++Pos;
            if (!MetadataDestination(word))
                Drop(QStringLiteral("\\*\\") + word);
            // Pending text is flushed first, so text before the skipped destination is kept.
            Flush();
            State().Dest = TState::Skip;
            break;
        }
        // A backslash followed by a raw line break is the same as \par.
        case '\r': case '\n': Paragraph(); break;
        default: Drop(QStringLiteral("\\") + c); break;
        }
    }

    void Word(const QString& w, bool hasParam, int param)
    {
        TState& s = State();
        if (s.Dest == TState::Skip)
            return;
        // The components set the colour being built; a ';' in Text stores it. A component without
        // a parameter sets 0.
        if (s.Dest == TState::ColourTable) {
            if (w == QLatin1String("red")) Colour.setRed(param);
            else if (w == QLatin1String("green")) Colour.setGreen(param);
            else if (w == QLatin1String("blue")) Colour.setBlue(param);
            else Drop(QStringLiteral("\\") + w);
            return;
        }
        if (s.Dest == TState::FontTable) {
            if (w == QLatin1String("f") && hasParam)
                s.Font = param;
            else if (!HarmlessWords().contains(w))
                Drop(QStringLiteral("\\") + w);
            return;
        }
        // Reported because \'hh is still read as Windows-1252 under any other code page.
        if (w == QLatin1String("ansicpg") && param != 1252)
            Drop(QStringLiteral("\\ansicpg") + QString::number(param));  // \'hh read as Windows-1252 all the same
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !hasParam || param != 0;
        if (w == QLatin1String("fonttbl")) { Flush(); s.Dest = TState::FontTable; s.Font = -1; }
        else if (w == QLatin1String("colortbl")) { Flush(); s.Dest = TState::ColourTable; Colours.clear(); Colour = QColor(); }
        else if (w == QLatin1String("par")) Paragraph();
        else if (w == QLatin1String("line")) Text(QString(QChar::LineSeparator));
        else if (w == QLatin1String("tab")) Text(QStringLiteral("\t"));
        else if (w == QLatin1String("b")) s.Char.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else if (w == QLatin1String("i")) s.Char.setFontItalic(on);
        else if (w == QLatin1String("ul")) s.Char.setFontUnderline(on);
        else if (w == QLatin1String("ulnone")) s.Char.setFontUnderline(false);
        else if (w == QLatin1String("super")) s.Char.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (w == QLatin1String("sub")) s.Char.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (w == QLatin1String("nosupersub")) s.Char.setVerticalAlignment(QTextCharFormat::AlignNormal);
        else if (w == QLatin1String("fs") && hasParam) s.Char.setFontPointSize(param / 2.0);
        else if (w == QLatin1String("f") && hasParam) { if (Fonts.count(param)) s.Char.setFontFamilies({Fonts[param]}); }
        else if (w == QLatin1String("cf") && hasParam) {
            // Index 0 and out-of-range indexes clear the colour. With a table of ";" plus two
            // colours, \cf2 uses Colours[2], the second colour defined.
            if (param > 0 && param < static_cast<int>(Colours.size()))
                s.Char.setForeground(Colours[static_cast<std::size_t>(param)]);
            else
                s.Char.clearForeground();
        } else if (w == QLatin1String("plain")) {
            // \plain resets to 12 pt with no other properties. The family is reset to font 0 only
            // when the old format named a family and the table has an entry 0.
            const QTextCharFormat keep = s.Char;
            s.Char = QTextCharFormat();
            s.Char.setFontPointSize(12);
            if (keep.hasProperty(QTextFormat::FontFamilies) && Fonts.count(0))
                s.Char.setFontFamilies({Fonts[0]});
        } else if (w == QLatin1String("pard")) s.Align = Qt::AlignLeft;
        else if (w == QLatin1String("ql")) s.Align = Qt::AlignLeft;
        else if (w == QLatin1String("qr")) s.Align = Qt::AlignRight;
        else if (w == QLatin1String("qc")) s.Align = Qt::AlignHCenter;
        else if (w == QLatin1String("qj")) s.Align = Qt::AlignJustify;
        else if (w == QLatin1String("u") && hasParam) {
            Text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            SkipFallback();
        } else if (w == QLatin1String("lquote")) Text(QString(QChar(0x2018)));
        else if (w == QLatin1String("rquote")) Text(QString(QChar(0x2019)));
        else if (w == QLatin1String("ldblquote")) Text(QString(QChar(0x201C)));
        else if (w == QLatin1String("rdblquote")) Text(QString(QChar(0x201D)));
        else if (w == QLatin1String("bullet")) Text(QString(QChar(0x2022)));
        else if (w == QLatin1String("endash")) Text(QString(QChar(0x2013)));
        else if (w == QLatin1String("emdash")) Text(QString(QChar(0x2014)));
        else if (HarmlessWords().contains(w)) {}
        else {
            // Destinations the subset does not show (pictures, headers, styles, fields...):
            // their content is skipped, and the document is marked as incomplete.
            static const QSet<QString> destinations = {
                QStringLiteral("pict"), QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("header"),
                QStringLiteral("footer"), QStringLiteral("field"), QStringLiteral("fldinst"), QStringLiteral("object"),
                QStringLiteral("footnote"), QStringLiteral("listtable"), QStringLiteral("listoverridetable"),
                QStringLiteral("pntext"), QStringLiteral("pntxta"), QStringLiteral("pntxtb")};
            // Every word not handled above is reported. For the listed destinations, the rest of
            // the group is also skipped.
            Drop(QStringLiteral("\\") + w);
            if (destinations.contains(w)) {
                Flush();
                s.Dest = TState::Skip;
            }
        }
    }

    // After \uN one fallback character (as \uc1 says) follows for old readers.
    void SkipFallback()
    {
        if (Pos >= Source.size())
            return;
        if (Source[Pos] == QLatin1Char('\\') && Pos + 1 < Source.size() && Source[Pos + 1] == QLatin1Char('\''))
            Pos += 4;
        else if (Source[Pos] != QLatin1Char('\\') && Source[Pos] != QLatin1Char('{') && Source[Pos] != QLatin1Char('}'))
            ++Pos;
    }

    void Text(const QString& text)
    {
        TState& s = State();
        if (s.Dest == TState::Skip)
            return;
        if (s.Dest == TState::FontTable) {
            // A font name arrives one character at a time and is collected until its closing ';'.
            FontName += text;
            if (FontName.endsWith(QLatin1Char(';'))) {
                FontName.chop(1);
                if (s.Font >= 0)
                    Fonts[s.Font] = FontName.trimmed();
                FontName.clear();
            }
            return;
        }
        if (s.Dest == TState::ColourTable) {
            // Each ';' stores the colour built so far, so Colours indexes match \cfN numbers.
            if (text == QLatin1String(";")) {
                Colours.push_back(Colour);
                Colour = QColor(0, 0, 0);
            }
            return;
        }
        // Adjacent text with an equal format joins one run; a change of format closes the run
        // first.
        if (!Pending.isEmpty() && !(PendingFormat == s.Char))
            Flush();
        PendingFormat = s.Char;
        Pending += text;
        // Remembers the alignment at the latest text, which Run applies to the last block.
        Align = s.Align;
    }

    void Flush()
    {
        if (Pending.isEmpty())
            return;
        Cursor.insertText(Pending, PendingFormat);
        Pending.clear();
    }

    // The alignment in force when a paragraph ends is the paragraph's.
    void AlignBlock(Qt::Alignment align)
    {
        // Sets the alignment on the block the cursor is in, which is the paragraph being closed.
        QTextBlockFormat block = Cursor.blockFormat();
        block.setAlignment(align);
        Cursor.setBlockFormat(block);
    }

    void Paragraph()
    {
        Flush();
        AlignBlock(State().Align);
        // The new block starts with a default block format and carries the current character
        // format.
        Cursor.insertBlock(QTextBlockFormat(), State().Char);
        Align = State().Align;
    }

    QString Source;
    qsizetype Pos = 0;
    QTextCursor Cursor;
    TRtfRead& Result;
    std::vector<TState> Stack;
    // Font table entries by their \fN number.
    std::map<int, QString> Fonts;
    QString FontName;
    // Colour table in order of definition; index 0 is the table's first entry.
    std::vector<QColor> Colours;
    QColor Colour;
    // The run of text not yet inserted; PendingFormat is its single format.
    QString Pending;
    QTextCharFormat PendingFormat;
    Qt::Alignment Align = Qt::AlignLeft;
};

// ---- writing ----

void AppendEscaped(std::string& out, const QString& text)
{
    // Works on UTF-16 code units, so each half of a surrogate pair is encoded separately.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Braces and backslashes are escaped so they are not read as group or control syntax.
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == QChar::LineSeparator || c == '\n') {
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // other control characters are not text
        } else {
            // A character that maps to a single Windows-1252 byte is written as \'hh. A '?' result
            // counts as unmappable; a real '?' is ASCII and was handled above.
            const std::string cp = Utf8ToWindows1252(QString(ch).toStdString());
            if (cp.size() == 1 && cp[0] != '?') {
                static const char* hex = "0123456789abcdef";
                const auto b = static_cast<unsigned char>(cp[0]);
                out += "\\'";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += "\\u" + std::to_string(static_cast<int>(static_cast<int16_t>(c))) + "?";
            }
        }
    }
}

} // namespace

bool IsRtfDocument(std::string_view text)
{
    // Leading spaces, tabs and line breaks are skipped before the "{\rtf" prefix is checked.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n' || text[i] == '\t'))
        ++i;
    return text.substr(i, 5) == "{\\rtf";
}

TRtfRead RtfToDocument(std::string_view rtf, QTextDocument& document)
{
    TRtfRead result;
    document.clear();
    // Text without the RTF prefix is loaded as plain UTF-8 text, and result.Rtf is not set.
    if (!IsRtfDocument(rtf)) {
        document.setPlainText(QString::fromUtf8(rtf.data(), static_cast<qsizetype>(rtf.size())));
        document.setModified(false);
        return result;
    }
    result.Rtf = true;
    TRtfReader(rtf, document, result).Run();
    // RTF ends its last paragraph with \par: the empty block that follows is not text.
    QTextBlock last = document.lastBlock();
    // RTF ends its last paragraph with \par, which leaves a trailing empty block. Deleting the
    // separator before that block removes it; a document of one empty block is kept.
    if (document.blockCount() > 1 && last.text().isEmpty()) {
        QTextCursor c(last);
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // Loading is not counted as an edit.
    document.setModified(false);
    return result;
}

std::string DocumentToRtf(const QTextDocument& document)
{
    // Tables of the fonts and colours used, in order of first use.
    QStringList fonts{document.defaultFont().family()};
    std::vector<QColor> colours;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && !fonts.contains(families.first()))
                fonts << families.first();
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                if (std::find(colours.begin(), colours.end(), c) == colours.end())
                    colours.push_back(c);
            }
        }
    // \ansicpg1252 matches the Windows-1252 bytes AppendEscaped writes as \'hh.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil ";
        AppendEscaped(out, fonts[i]);
        out += ";}";
    }
    out += "}";
    if (!colours.empty()) {
        // The empty first entry makes colour indexes start at 1, matching the reader's treatment
        // of \cf0 as no colour.
        out += "{\\colortbl ;";
        for (const QColor& c : colours)
            out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
                   std::to_string(c.blue()) + ";";
        out += "}";
    }
    out += "\r\n";
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // Each paragraph starts with \pard; left alignment is written as no alignment word at all.
        out += "\\pard";
        const Qt::Alignment a = b.blockFormat().alignment();
        if (a & Qt::AlignHCenter) out += "\\qc";
        else if (a & Qt::AlignJustify) out += "\\qj";
        else if (a & Qt::AlignRight) out += "\\qr";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // \plain starts each fragment from scratch so the previous fragment's formats do not
            // carry over; font and size are therefore restated every time.
            out += "\\plain";
            const QStringList families = f.fontFamilies().toStringList();
            out += "\\f" + std::to_string(families.isEmpty() ? 0 : fonts.indexOf(families.first()));
            // The size comes from the fragment, else the default font, else 12, and is written in
            // half-points: 10.5 pt gives \fs21.
            double size = f.fontPointSize() > 0 ? f.fontPointSize() : document.defaultFont().pointSizeF();
            if (size <= 0)
                size = 12;
            out += "\\fs" + std::to_string(static_cast<int>(std::lround(size * 2)));
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const auto at = std::find(colours.begin(), colours.end(), f.foreground().color());
                // The colour table is written one place after entry 0, hence the +1.
                out += "\\cf" + std::to_string(at - colours.begin() + 1);
            }
            if (f.fontWeight() >= QFont::Bold) out += "\\b";
            if (f.fontItalic()) out += "\\i";
            if (f.fontUnderline()) out += "\\ul";
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) out += "\\super";
            else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) out += "\\sub";
            // The space ends the last control word, so text starting with a letter or digit is not
            // read as part of it.
            out += ' ';
            AppendEscaped(out, frag.text());
        }
        // Every block, the last one included, ends with \par; RtfToDocument removes the empty
        // block this leaves.
        out += "\\par\r\n";
    }
    out += "}";
    return out;
}

} // namespace kivo
