// The dictionary editor: filling a missing text and finding it after a reload, the
// duplicate commands, the filter, the text editor's handling of plain and rich texts,
// the note, and the main window's entry in developer mode.
#include "app/Varomel.h"
#include "windows/mainwindow/MainWindow.h"
#include "windows/translation/RtfText.h"
#include "windows/shared/Seams.h"
#include "windows/translation/RecordEditor.h"
#include "windows/translation/DictionaryEditor.h"
#include "windows/WindowsTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace kivo {

class TranslateWindowTest : public QObject {
    Q_OBJECT

    QStringList Messages;

    void AnswerAll(QMessageBox::StandardButton answer)
    {
        Messages.clear();
        SetMessageAnswerer([this, answer](const TMessageRequest& r) {
            Messages << r.Text;
            return answer;
        });
    }

    static TDictRecord& Add(TDictionary& d, const char* ident, std::vector<std::string> texts,
                            const char* origin = "", bool rtf = false)
    {
        TDictRecord& r = d.Append();
        d.SetValue(r, d.IdentField(), ident);
        d.SetValue(r, d.CreateInfoField(), origin);
        d.SetBool(r, d.RtfField(), rtf);
        for (int n = 0; n < static_cast<int>(texts.size()); ++n)
            d.SetValue(r, d.TextFieldIndex(n), texts[static_cast<std::size_t>(n)]);
        return r;
    }

    static QStringList Idents(const TDictionaryModel& m)
    {
        QStringList out;
        for (int row = 0; row < m.rowCount(); ++row)
            out << m.CellText(row, TDictionaryModel::kIdentColumn);
        return out;
    }

    // Runs `act` on the text editor once it is open, then presses its button.
    static void WhenEditorOpens(std::function<void(TfmTransEditText&)> act, const char* button = "bb__Ok")
    {
        QTimer::singleShot(0, [act, button] {
            auto* w = qobject_cast<TfmTransEditText*>(QApplication::activeModalWidget());
            QVERIFY(w != nullptr);
            act(*w);
            w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    }

    static void Filter(TfmTranslate& w, const QString& text, int scope = 0, bool missing = false)
    {
        w.findChild<QComboBox*>(QStringLiteral("cb__TransFilterScope"))->setCurrentIndex(scope);
        w.findChild<QCheckBox*>(QStringLiteral("cb__TransMissingOnly"))->setChecked(missing);
        w.findChild<QLineEdit*>(QStringLiteral("edFilter"))->setText(text);
        w.ApplyFilter();
    }

private slots:
    void cleanup() { SetMessageAnswerer({}); }

    void fillAMissingTextSaveAndReload()
    {
        test::TKivoSandbox sandbox;
        sandbox.WriteProgramFile(QStringLiteral("dev.ini"), "[Upgrade]\n");
        {
            auto dm = sandbox.StartDataModule();
            QVERIFY(dm->DeveloperMode());
            Add(dm->Dictionary(), "ZzTestGap", {"Mur extérieur", "", "Exterior wall", "Parete esterna"});
            TfmTranslate w(dm->Dictionary(), dm->Translater());
            w.show();
            QVERIFY(w.Model()->rowCount() > 200);
            // Missing German texts: the new key alone, since the shipped dictionary is complete.
            Filter(w, {}, TDictionaryFilter::Language0 + 1, true);
            QCOMPARE(Idents(*w.Model()), QStringList{QStringLiteral("ZzTestGap")});
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("laCount"))->text().section(QLatin1Char('/'), 0, 0).trimmed(),
                     QStringLiteral("1"));
            // Missing in another language: none.
            Filter(w, {}, TDictionaryFilter::Language0 + 2, true);
            QCOMPARE(w.Model()->rowCount(), 0);
            Filter(w, {}, TDictionaryFilter::Language0 + 1, true);
            w.SetCurrentRow(0);
            WhenEditorOpens([](TfmTransEditText& e) {
                QVERIFY(!e.RichText());
                QCOMPARE(e.findChild<QPlainTextEdit*>(QStringLiteral("meTxt0"))->toPlainText(),
                         QStringLiteral("Mur extérieur"));
                e.findChild<QPlainTextEdit*>(QStringLiteral("meTxt1"))->setPlainText(QStringLiteral("Aussenwand"));
            });
            w.EditCurrent();
            // Written, and shown although the filter would hide it now.
            QCOMPARE(w.CurrentRecord()->Value(dm->Dictionary().TextFieldIndex(1)), std::string("Aussenwand"));
            Filter(w, {}, 0, true);
            QCOMPARE(w.Model()->rowCount(), 0);
            // A text typed into a cell.
            Filter(w, QStringLiteral("ZzTestGap"), TDictionaryFilter::Identifier);
            QVERIFY(w.Model()->setData(w.Model()->index(0, TDictionaryModel::kFirstTextColumn + 2),
                                       QStringLiteral("External wall"), Qt::EditRole));
            w.accept();
            dm->SaveDictionary();
        }
        auto dm = sandbox.StartDataModule();
        const TDictRecord* r = dm->Dictionary().Find("zztestgap");
        QVERIFY(r != nullptr);
        QCOMPARE(r->Value(dm->Dictionary().TextFieldIndex(1)), std::string("Aussenwand"));
        QCOMPARE(r->Value(dm->Dictionary().TextFieldIndex(2)), std::string("External wall"));
        QCOMPARE(r->Value(dm->Dictionary().TextFieldIndex(0)), std::string("Mur extérieur"));
    }

    void duplicatesAndFilter()
    {
        TDictionary d;
        TTranslater t(&d);
        t.SetStandardLanguages();
        const std::size_t standard = d.RecordCount();  // the service's own keys
        Add(d, "DupKey", {"a", "b", "c", "d"}, "one");
        Add(d, "DupKey", {"a", "b", "c", "d"}, "two");
        Add(d, "DupKey", {"a", "b", "c", "d"}, "three");
        Add(d, "CaseKey", {"mur", "Wand", "wall", "muro"});
        Add(d, "casekey", {"Mur", "Wand", "wall", "muro"});
        Add(d, "Quote", {"l'isolant", "Dämmung", "insulation", "isolante"});
        Add(d, "Quote2", {"isolant", "Dämmung", "insulation", "isolante"});
        TfmTranslate w(d, t);
        w.show();

        // Blank and empty filters show everything; a quote is matched literally.
        Filter(w, QStringLiteral("   "));
        QCOMPARE(w.Model()->rowCount(), static_cast<int>(d.RecordCount()));
        Filter(w, QStringLiteral("L'ISOL"));
        QCOMPARE(Idents(*w.Model()), QStringList{QStringLiteral("Quote")});
        Filter(w, QStringLiteral("three"), TDictionaryFilter::Origin);
        QCOMPARE(w.Model()->rowCount(), 1);

        // Find next duplicate: the second of each adjacent pair (identifiers ignoring case), then the next pair.
        Filter(w, QString());
        w.SetCurrentRow(0);
        QVERIFY(w.FindNextDuplicate());
        QCOMPARE(w.CurrentRow(), 1);
        QCOMPARE(w.Model()->CellText(1, 0).toLower(), QStringLiteral("casekey"));
        QVERIFY(w.FindNextDuplicate());
        QCOMPARE(w.Model()->CellText(w.CurrentRow(), 0), QStringLiteral("DupKey"));
        QCOMPARE(w.CurrentRow(), 3);

        // Answering No deletes nothing.
        AnswerAll(QMessageBox::No);
        QCOMPARE(w.DeleteFullDuplicates(), -1);
        QCOMPARE(d.RecordCount(), standard + 7);
        // Three identical rows with different origins: two go, the first stays; the case pair stays.
        AnswerAll(QMessageBox::Yes);
        QCOMPARE(w.DeleteFullDuplicates(), 2);
        QCOMPARE(Messages.size(), 2);
        QVERIFY(Messages.last().endsWith(QStringLiteral("2")));
        QCOMPARE(d.RecordCount(), standard + 5);
        QCOMPARE(d.Find("DupKey")->Value(d.CreateInfoField()), std::string("one"));
        QVERIFY(d.Find("CaseKey") != nullptr);
        QCOMPARE(Idents(*w.Model()).filter(QStringLiteral("casekey"), Qt::CaseInsensitive).size(), 2);

        // Sorting by a column, either way, ignoring case.
        Filter(w, QStringLiteral("key"), TDictionaryFilter::Identifier);
        w.Grid()->sortByColumn(TDictionaryModel::kFirstTextColumn, Qt::DescendingOrder);
        QCOMPARE(w.Model()->CellText(0, TDictionaryModel::kFirstTextColumn).toLower(), QStringLiteral("mur"));
        w.Grid()->sortByColumn(TDictionaryModel::kFirstTextColumn, Qt::AscendingOrder);
        QCOMPARE(w.Model()->CellText(0, TDictionaryModel::kFirstTextColumn), QStringLiteral("a"));

        // Deleting the current row asks first.
        w.SetCurrentRow(0);
        w.DeleteCurrent();
        QCOMPARE(d.Find("DupKey"), nullptr);
        QCOMPARE(w.Model()->rowCount(), 2);
    }

    void richTextKeepsTheOtherLanguages()
    {
        TDictionary d;
        std::time_t now = 1'000'000'000;
        d.SetClock([&now] { return now; });
        TTranslater t(&d);
        t.SetStandardLanguages();
        const std::string fr = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Mur \\b isol\\'e9\\b0\\par}";
        const std::string de = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\shppict{\\pict\\pngblip 89504e47}}"
                               "\\f0 Wand mit Bild\\par}";
        const std::string en = "{\\rtf1\\ansi\\f0 Insulated wall\\par}";
        const std::string it = "{\\rtf1\\ansi\\qc\\f0 Parete isolata\\par}";
        TDictRecord& r = Add(d, "RptWall", {fr, de, en, it}, "origin", true);
        d.Touch(r);
        const std::string before = r.Value(d.MajField());

        // Cancel changes nothing, not even the date.
        now += 3600;
        WhenEditorOpens([](TfmTransEditText& e) {
            e.findChild<QTextEdit*>(QStringLiteral("reTxt0"))->setPlainText(QStringLiteral("changed"));
        }, "bb__Cancel");
        {
            TfmTransEditText e(d, t, &r, nullptr);
            QVERIFY(e.exec() == QDialog::Rejected);
        }
        QCOMPARE(r.Value(d.TextFieldIndex(0)), fr);
        QCOMPARE(r.Value(d.MajField()), before);

        // English rewritten, Italian cleared: French, and German with its picture, stay byte for byte.
        WhenEditorOpens([](TfmTransEditText& e) {
            QVERIFY(e.RichText());
            auto* german = e.findChild<QTextEdit*>(QStringLiteral("reTxt1"));
            QCOMPARE(german->toPlainText(), QStringLiteral("Wand mit Bild"));
            auto* english = e.findChild<QTextEdit*>(QStringLiteral("reTxt2"));
            english->setFocus();
            english->selectAll();
            english->insertPlainText(QStringLiteral("Wall, insulated"));
            english->selectAll();
            e.findChild<QAbstractButton*>(QStringLiteral("tbBold"))->click();
            auto* italian = e.findChild<QTextEdit*>(QStringLiteral("reTxt3"));
            italian->selectAll();
            italian->textCursor().removeSelectedText();
        });
        {
            TfmTransEditText e(d, t, &r, nullptr);
            QVERIFY(e.exec() == QDialog::Accepted);
        }
        QCOMPARE(r.Value(d.TextFieldIndex(0)), fr);
        QCOMPARE(r.Value(d.TextFieldIndex(1)), de);
        QCOMPARE(r.Value(d.TextFieldIndex(3)), std::string());
        QVERIFY(r.Value(d.MajField()) != before);
        QTextDocument doc;
        QVERIFY(RtfToDocument(r.Value(d.TextFieldIndex(2)), doc).Complete);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Wall, insulated"));
        QCOMPARE(doc.begin().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));

        // OK without a change still dates the record.
        now += 3600;
        const std::string dated = r.Value(d.MajField());
        WhenEditorOpens([](TfmTransEditText&) {});
        {
            TfmTransEditText e(d, t, &r, nullptr);
            e.exec();
        }
        QCOMPARE(r.Value(d.TextFieldIndex(2)).empty(), false);
        QVERIFY(r.Value(d.MajField()) != dated);
    }

    void addNeedsAnIdentifierAndTheNoteStays()
    {
        TDictionary d;
        TTranslater t(&d);
        t.SetStandardLanguages();
        Add(d, "Wall", {"Mur", "Wand", "Wall", "Parete"});
        const std::size_t before = d.RecordCount();
        AnswerAll(QMessageBox::Ok);
        {
            TfmTranslate w(d, t);
            w.show();
            // OK without identifier is refused; with one, the record is added and shown.
            WhenEditorOpens([this](TfmTransEditText& e) {
                e.findChild<QPlainTextEdit*>(QStringLiteral("meTxt0"))->setPlainText(QStringLiteral("Toit"));
                e.findChild<QPushButton*>(QStringLiteral("bb__Ok"))->click();
                QCOMPARE(Messages.size(), 1);
                QVERIFY(e.isVisible());
                e.findChild<QLineEdit*>(QStringLiteral("edIdent"))->setText(QStringLiteral("Roof"));
            });
            w.AddRecord();
            QCOMPARE(d.RecordCount(), before + 1);
            QCOMPARE(w.CurrentRecord(), d.Find("Roof"));
            QCOMPARE(d.Find("Roof")->Value(d.TextFieldIndex(0)), std::string("Toit"));
            // Cancel adds nothing.
            WhenEditorOpens([](TfmTransEditText&) {}, "bb__Cancel");
            w.AddRecord();
            QCOMPARE(d.RecordCount(), before + 1);

            QVERIFY(w.Note()->isHidden());
            w.CopyToNote();
            QVERIFY(w.Note()->isVisible());
            QVERIFY(w.Note()->toPlainText().startsWith(QStringLiteral("Roof:\nfr:\nToit\nde:\n")));
            w.accept();
        }
        TfmTranslate again(d, t);
        QVERIFY(again.Note()->toPlainText().startsWith(QStringLiteral("Roof:")));
    }

    void mainWindowEntryInDeveloperMode()
    {
        test::TKivoSandbox sandbox;
        sandbox.WriteProgramFile(QStringLiteral("dev.ini"), "[Upgrade]\n");
        auto dm = sandbox.StartDataModule();
        TfmMaterialsDBSearch window;
        QVERIFY(test::ShowMainWindow(window));
        auto* action = window.findChild<QAction*>(QStringLiteral("ac__OptionsLangEdit"));
        QVERIFY(action->isVisible());
        QVERIFY(action->isEnabled());
        // Change the text of the options command in the editor: the menu follows, the file keeps it.
        QTimer::singleShot(0, [] {
            auto* w = qobject_cast<TfmTranslate*>(QApplication::activeModalWidget());
            QVERIFY(w != nullptr);
            Filter(*w, QStringLiteral("CalcOptions"), TDictionaryFilter::Identifier);
            QCOMPARE(w->Model()->rowCount(), 1);
            QVERIFY(w->Model()->setData(w->Model()->index(0, TDictionaryModel::kFirstTextColumn),
                                        QStringLiteral("Options du calcul..."), Qt::EditRole));
            w->findChild<QAbstractButton*>(QStringLiteral("tbClose"))->click();
        });
        action->trigger();
        QCOMPARE(window.findChild<QAction*>(QStringLiteral("ac__CalcOptions"))->text(),
                 QStringLiteral("Options du calcul..."));
        QFile saved(sandbox.Program() + QStringLiteral("dico.kbm"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("Options du calcul..."));
        // The editor's placement is kept with the main window's state.
        window.close();
        QDirIterator files(sandbox.User(), {QStringLiteral("Kivo.conf")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(files.hasNext());
        QFile state(files.next());
        QVERIFY(state.open(QIODevice::ReadOnly));
        QVERIFY(state.readAll().contains("TfmTranslate"));
    }

    void noEntryOutsideDeveloperMode()
    {
        test::TKivoSandbox sandbox;
        auto dm = sandbox.StartDataModule();
        TfmMaterialsDBSearch window;
        QVERIFY(test::ShowMainWindow(window));
        QVERIFY(!window.findChild<QAction*>(QStringLiteral("ac__OptionsLangEdit"))->isVisible());
    }
};

KIVO_WINDOW_TEST(TranslateWindowTest);

} // namespace kivo

#include "TranslateWindowTest.moc"
