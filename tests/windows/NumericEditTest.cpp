// The numeric edit field: scaling, limits, both decimal separators, canonical text on exit.
#include "windows/shared/NumericEdit.h"
#include "windows/WindowsTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace kivo {

class NumericEditTest : public QObject {
    Q_OBJECT

    static TNumericEdit* Field(QWidget* parent, double scale, int decimals, TNumericEdit::TFloatFormat format,
                               double minValue, double maxValue, TNumericEdit::TValueRange range, const QLocale& locale)
    {
        auto* e = new TNumericEdit(parent);
        e->SetNumberLocale(locale);
        e->SetScaleValue(scale);
        e->SetDecimal(decimals);
        e->SetFloatFormat(format);
        e->SetLimits(minValue, maxValue);
        e->SetValueRange(range);
        return e;
    }
    // Leaves the field (the text becomes canonical).
    static void Leave(TNumericEdit* e, QWidget* other)
    {
        QApplication::setActiveWindow(e->window());
        e->setFocus();
        other->setFocus();
    }

private slots:
    void proportionClampsOnExit()
    {
        QWidget window;
        auto* other = new QLineEdit(&window);
        TNumericEdit* e = Field(&window, 100, -2, TNumericEdit::ffGeneral, 0, 100, TNumericEdit::vrPositiveOrNull, QLocale::c());
        window.show();
        e->SetValue(0.5);
        QCOMPARE(e->text(), QStringLiteral("50"));
        QCOMPARE(e->Value(), 0.5);
        QSignalSpy changed(e, &TNumericEdit::ValueChanged);
        e->setFocus();
        e->setText(QStringLiteral("150"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toDouble(), 1.5); // reported at once, not clamped
        Leave(e, other);
        QCOMPARE(e->text(), QStringLiteral("100"));
        QCOMPARE(changed.last().at(0).toDouble(), 1.0);
    }

    void otherSeparatorAndInvalidText()
    {
        QWidget window;
        auto* other = new QLineEdit(&window);
        const QLocale german(QLocale::German, QLocale::Germany);
        TNumericEdit* hr = Field(&window, 100, 2, TNumericEdit::ffFixed, 0, 100, TNumericEdit::vrPositiveOrNull, german);
        TNumericEdit* depth = Field(&window, 1, 2, TNumericEdit::ffFixed, 0, 0, TNumericEdit::vrPositiveOrNull, german);
        window.show();
        hr->setFocus();
        hr->setText(QStringLiteral("0.25")); // pasted with the other separator
        QCOMPARE(hr->Value(), 0.0025);
        Leave(hr, other);
        QCOMPARE(hr->text(), QStringLiteral("0,25"));
        depth->setFocus();
        depth->setText(QStringLiteral("abc"));
        QCOMPARE(depth->Value(), 0.0);
        Leave(depth, other);
        QCOMPARE(depth->text(), QStringLiteral("0,00"));
        depth->setText(QStringLiteral("-3,5"));
        Leave(depth, other);
        QCOMPARE(depth->text(), QStringLiteral("0,00")); // never negative
    }

    void typingTheSeparator()
    {
        QWidget window;
        TNumericEdit* e = Field(&window, 1, 2, TNumericEdit::ffFixed, 0, 0, TNumericEdit::vrAll, QLocale(QLocale::French, QLocale::France));
        window.show();
        QApplication::setActiveWindow(&window);
        e->setFocus();
        e->setText(QStringLiteral("1"));
        e->end(false);
        QSignalSpy changed(e, &TNumericEdit::ValueChanged);
        QTest::keyClick(e, '.'); // becomes the locale's comma
        QCOMPARE(e->text(), QStringLiteral("1,"));
        QCOMPARE(changed.count(), 0); // still 1
        QTest::keyClick(e, ','); // a second separator is dropped
        QCOMPARE(e->text(), QStringLiteral("1,"));
        QTest::keyClicks(e, QStringLiteral("5"));
        QCOMPARE(e->Value(), 1.5);
    }

    void totalThicknessShowsItsUpperLimit()
    {
        QWidget window;
        TNumericEdit* e = Field(&window, 100, 1, TNumericEdit::ffNumber, -273, 200, TNumericEdit::vrAll, QLocale::c());
        e->SetValue(2.5);
        QCOMPARE(e->text(), QStringLiteral("200.0"));
    }
};

KIVO_WINDOW_TEST(NumericEditTest);

} // namespace kivo

#include "NumericEditTest.moc"
