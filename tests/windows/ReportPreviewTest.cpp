// The report preview on the shipped library: the main window's print command on a
// stored wall gives a report of several pages; the preview pages, zooms, saves a PDF
// and the models are cleared when it closes.
#include "app/Varomel.h"
#include "reports/ReportModule.h"
#include "windows/mainwindow/ConstructionListModel.h"
#include "windows/mainwindow/MainWindow.h"
#include "windows/reports/ReportPreview.h"
#include "windows/shared/Seams.h"
#include "windows/WindowsTestSupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace kivo {

class ReportPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void printShowsTheSelectedConstruction()
    {
        test::TKivoSandbox sandbox;
        SetMessageAnswerer([](const TMessageRequest&) { return QMessageBox::Ok; });
        auto dm = sandbox.StartDataModule();
        TfmMaterialsDBSearch window;
        QVERIFY(test::ShowMainWindow(window));
        int wall = -1;
        for (int row = 0; row < window.ListModel()->rowCount() && wall < 0; ++row)
            if (window.ListModel()->index(row, ccName).data().toString().contains(QStringLiteral("Mur")))
                wall = row;
        QVERIFY(wall >= 0);
        window.SelectVisibleRow(wall);

        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("report"));
        SetFileAnswerer([&pdf](const TFileRequest& r) { return r.Save ? pdf : QString(); });
        int pages = 0, models = 0;
        SetPreviewObserver([&](TfmReportPreview& preview) {
            models = ReportModule().Models().ModelCount();
            pages = preview.PageCount();
            preview.show();
            auto* first = preview.findChild<QAction*>(QStringLiteral("ac__PreviewFirst"));
            auto* next = preview.findChild<QAction*>(QStringLiteral("ac__PreviewNext"));
            auto* last = preview.findChild<QAction*>(QStringLiteral("ac__PreviewLast"));
            auto* label = preview.findChild<QLabel*>(QStringLiteral("laPage"));
            QVERIFY(!first->isEnabled());
            QCOMPARE(label->text(), QStringLiteral("1 / %1").arg(pages));
            next->trigger();
            QCOMPARE(preview.Page(), 1);
            QVERIFY(first->isEnabled());
            last->trigger();
            QCOMPARE(preview.Page(), pages - 1);
            QVERIFY(!next->isEnabled());
            preview.SetPage(99);
            QCOMPARE(preview.Page(), pages - 1);
            // Zoom: the page view grows with it, within its limits.
            auto* view = preview.findChild<QLabel*>(QStringLiteral("imPage"));
            const int width = view->width();
            preview.findChild<QAction*>(QStringLiteral("ac__PreviewZoomIn"))->trigger();
            QVERIFY(view->width() > width * 1.2);
            preview.SetZoom(100);
            QCOMPARE(preview.Zoom(), 4.0);
            QVERIFY(!preview.findChild<QAction*>(QStringLiteral("ac__PreviewZoomIn"))->isEnabled());
            // Save as PDF: the extension is added.
            QVERIFY(preview.SavePdf());
        });
        window.findChild<QAction*>(QStringLiteral("acFile__print"))->trigger();
        // With the condensation study hidden by the setting, the report is shorter.
        const int fullPages = pages;
        dm->WriteSetting(TDataLocation::UserData, "config", "ShowCondensationInReport", "1");
        SetPreviewObserver([&](TfmReportPreview& preview) { pages = preview.PageCount(); });
        window.findChild<QAction*>(QStringLiteral("acFile__print"))->trigger();
        QVERIFY(pages < fullPages);
        dm->WriteSetting(TDataLocation::UserData, "config", "ShowCondensationInReport", "");
        pages = fullPages;
        SetPreviewObserver({});
        SetFileAnswerer({});
        SetMessageAnswerer({});
        QCOMPARE(models, 1);
        QVERIFY2(pages >= 2, "a wall with its condensation study takes more than one page");
        QCOMPARE(ReportModule().Models().ModelCount(), 0);
        QFile file(pdf + QStringLiteral(".pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
    }

    void printWithoutSelectionDoesNothing()
    {
        test::TKivoSandbox sandbox;
        SetMessageAnswerer([](const TMessageRequest&) { return QMessageBox::Ok; });
        auto dm = sandbox.StartDataModule();
        TfmMaterialsDBSearch window;
        bool shown = false;
        SetPreviewObserver([&shown](TfmReportPreview&) { shown = true; });
        window.findChild<QAction*>(QStringLiteral("acFile__print"))->trigger();
        SetPreviewObserver({});
        SetMessageAnswerer({});
        QVERIFY(!shown);
    }
};

KIVO_WINDOW_TEST(ReportPreviewTest);

} // namespace kivo

#include "ReportPreviewTest.moc"
