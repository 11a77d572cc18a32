// Start-up of the desktop program: the splash shows the loading, a broken library is
// listed once in the error window and the program still opens.
#include "windows/shared/AboutWindow.h"
#include "windows/mainwindow/ConstructionListModel.h"
#include "windows/mainwindow/MainWindow.h"
#include "windows/shared/Seams.h"
#include "windows/WindowsTestSupport.h"

#include <QTest>

namespace kivo {

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void brokenLibraryIsListedAndTheProgramOpens()
    {
        test::TKivoSandbox sandbox;
        sandbox.WriteProgramFile(QStringLiteral("MCT/Broken.cel"), "<?xml version=\"1.0\"?><materials><material id=");
        QStringList shown;
        SetMessageAnswerer([&](const TMessageRequest& r) {
            shown << r.Title + QStringLiteral("|") + r.Text;
            return QMessageBox::Ok;
        });
        auto dm = sandbox.StartDataModule();
        TfmMaterialsDBSearch window;
        QVERIFY(test::ShowMainWindow(window));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith(QStringLiteral("Erreur de lecture de la base des matériaux|")));
        QVERIFY2(shown[0].contains(QStringLiteral("Broken.cel")), qPrintable(shown[0]));
        QVERIFY(window.ListModel()->rowCount() >= 28);
        QVERIFY(SplashWindow() == nullptr); // closed at the end of the loading
        SetMessageAnswerer({});
    }
};

KIVO_WINDOW_TEST(StartUpTest);

} // namespace kivo

#include "StartUpTest.moc"
