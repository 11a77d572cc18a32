// The RTF converter of the dictionary's rich texts: formatted documents survive a round
// trip, RTF as word processors write it reads into the right text and formats, and what
// the subset cannot show is reported instead of silently dropped.
#include "windows/translation/RtfText.h"
#include "windows/WindowsTestSupport.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace kivo {

class RtfTextTest : public QObject {
    Q_OBJECT

    // Text and format of every fragment, one line per fragment, blocks with their alignment.
    static QStringList Describe(const QTextDocument& doc)
    {
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const Qt::Alignment a = b.blockFormat().alignment();
            out << QStringLiteral("[%1]").arg(a & Qt::AlignHCenter ? "c" : a & Qt::AlignRight ? "r" : "l");
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                QString d = it.fragment().text() + QLatin1Char('|');
                if (f.fontWeight() >= QFont::Bold) d += QLatin1Char('b');
                if (f.fontItalic()) d += QLatin1Char('i');
                if (f.fontUnderline()) d += QLatin1Char('u');
                if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) d += QLatin1Char('^');
                if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) d += QLatin1Char('_');
                d += QStringLiteral("|%1").arg(f.fontPointSize());
                if (f.hasProperty(QTextFormat::ForegroundBrush)) d += QLatin1Char('|') + f.foreground().color().name();
                const QStringList families = f.fontFamilies().toStringList();
                if (!families.isEmpty()) d += QLatin1Char('|') + families.first();
                out << d;
            }
        }
        return out;
    }

private slots:
    void roundTripOfFormattedText()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat plain;
        plain.setFontPointSize(10);
        plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
        c.insertText(QStringLiteral("U-Wert {W/(m"), plain);
        QTextCharFormat sup = plain;
        sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        c.insertText(QStringLiteral("2"), sup);
        c.insertText(QStringLiteral("K)} \\ "), plain);
        QTextCharFormat rich = plain;
        rich.setFontWeight(QFont::Bold);
        rich.setFontItalic(true);
        rich.setFontUnderline(true);
        rich.setFontPointSize(14);
        rich.setForeground(QColor(0xC0, 0x10, 0x20));
        c.insertText(QStringLiteral("Tauwasser é€ ł"), rich);
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centre, plain);
        QTextCharFormat sub = plain;
        sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        c.insertText(QStringLiteral("λ"), plain);
        c.insertText(QStringLiteral("D"), sub);
        c.insertText(QStringLiteral("\tfin"), plain);
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        c.insertBlock(right, plain);
        c.insertText(QStringLiteral("droite"), plain);

        const std::string rtf = DocumentToRtf(doc);
        for (const char ch : rtf)
            QVERIFY2(static_cast<unsigned char>(ch) < 128, "the RTF is ASCII");
        QTextDocument back;
        const TRtfRead read = RtfToDocument(rtf, back);
        QVERIFY(read.Rtf);
        QVERIFY2(read.Complete, qPrintable(read.Dropped.join(QLatin1Char(' '))));
        QCOMPARE(Describe(back), Describe(doc));
        // Writing again gives the same bytes.
        QCOMPARE(DocumentToRtf(back), rtf);
    }

    void readsWordProcessorRtf_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("firstFormat");
        QTest::newRow("rich edit") << QByteArray(
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard"
            "\\cf1\\b\\f0\\fs20 Condensation dans la masse\\cf0\\b0\\par\r\n\\i s\\'e9chage\\i0\\par\r\n}")
            << QStringLiteral("Condensation dans la masse\nséchage") << true
            << QStringLiteral("Condensation dans la masse|b|10|#ff0000|Arial");
        QTest::newRow("unicode and symbols") << QByteArray("{\\rtf1\\uc1 m\\u178?K \\{x\\} \\\\ a\\~b\\line c}")
                                             << QStringLiteral("m²K {x} \\ a b\nc") << true
                                             << QStringLiteral("m²K {x} \\ a\u00A0b\u2028c||12");
        QTest::newRow("picture") << QByteArray("{\\rtf1{\\pict\\wmetafile8 0100ff}Bild}") << QStringLiteral("Bild")
                                 << false << QStringLiteral("Bild||12");
        QTest::newRow("table") << QByteArray("{\\rtf1\\trowd\\cellx1000 A\\cell\\row}") << QStringLiteral("A") << false
                               << QStringLiteral("A||12");
        QTest::newRow("paragraph spacing") << QByteArray("{\\rtf1\\pard\\sa200\\sl276\\slmult1 Abstand\\par}")
                                           << QStringLiteral("Abstand") << false << QStringLiteral("Abstand||12");
        QTest::newRow("not rtf") << QByteArray("Mur extérieur") << QStringLiteral("Mur extérieur") << true
                                 << QString();
    }

    void readsWordProcessorRtf()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(bool, complete);
        QFETCH(QString, firstFormat);
        QTextDocument doc;
        const TRtfRead read = RtfToDocument(rtf.toStdString(), doc);
        QCOMPARE(doc.toPlainText(), text);
        QCOMPARE(read.Complete, complete);
        QCOMPARE(read.Complete, read.Dropped.isEmpty());
        if (!firstFormat.isEmpty())
            QCOMPARE(Describe(doc).value(1), firstFormat);
        QVERIFY(!doc.isModified());
    }

    void brokenRtfDoesNotThrow()
    {
        for (const char* bad : {"{\\rtf1", "{\\rtf1 }}}}", "{\\rtf1\\'", "{\\rtf1\\'zz}", "{\\rtf1\\u}", "{\\rtf1{\\*", "{\\rtf1{\\*}x}"}) {
            QTextDocument doc;
            RtfToDocument(bad, doc);
        }
    }
};

KIVO_WINDOW_TEST(RtfTextTest);

} // namespace kivo

#include "RtfTextTest.moc"
