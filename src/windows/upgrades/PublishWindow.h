#pragma once
// The publishing tool of developer mode: the program files to package (with their
// place inside the package), the notes of the new upgrade per language, its beta flag
// and minimum build; "Create it" builds the package, signs it with the private key
// file the developer points to, records it in the upgrade list of the publishing
// folder and copies it (and its signature) to the server over SFTP or FTPS. The
// "Upgrades" tab edits the notes of the published upgrades and deletes them; "Info"
// is the log. The server password stays in the desktop's secret service (or is asked
// for each session); it is never written to "dev.ini" or the log.
#include "upgrade/PublishUpgrade.h"
#include "upgrade/UpgradesXML.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace kivo {

struct TPrepareUpgradeSetup {
    std::string Folder;  // publishing folder
    std::string ProductName = "Kivo";
    int Major = 0, Minor = 0, Build = 0;
    int Languages = 4;
    std::string ProgramFolder;
    std::string FtpAddress;  // may hold a user name (a password in it is moved to the secret store)
    std::vector<TPublishFile> Files;
};

// TfmPrepareUpgrade: the publishing tool of developer mode. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmPrepareUpgrade : public QDialog {
    Q_OBJECT
public:
    explicit TfmPrepareUpgrade(TPrepareUpgradeSetup setup, QWidget* parent = nullptr);

    // Adds a file under its own name unless its path is in the table already.
    void AddFile(const QString& path);
    // Builds, signs, records and (when enabled) uploads; false on failure (logged, shown).
    bool CreateIt();
    // Deletes the published upgrade of a row of the "Upgrades" tab (after asking).
    void DeleteUpgrade(int row);
    void ApplyNotes();
    void RefreshList();
    std::vector<TPublishFile> TableFiles() const;
    QStringList LogLines() const;
    QString LastPackage() const { return Package; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Log(const QString& line);
    bool Upload(const std::string& file);
    std::string Password();

    TPrepareUpgradeSetup Setup;
    QString Package;
    QLineEdit* edDestination = nullptr;
    QLineEdit* edKeyFile = nullptr;
    QCheckBox* ckFtp = nullptr;
    QLineEdit* edFtp = nullptr;
    QCheckBox* ckPlainFtp = nullptr;
    QTableWidget* sgFiles = nullptr;
    QTabWidget* pcTabs = nullptr;
    std::vector<QPlainTextEdit*> meNotes;
    QCheckBox* ckBeta = nullptr;
    QSpinBox* seMinBuild = nullptr;
    QTableWidget* sgUpgrades = nullptr;
    std::vector<QPlainTextEdit*> meUpgradeNotes;
    QPlainTextEdit* meLog = nullptr;
    std::string SessionPassword;
};

} // namespace kivo
