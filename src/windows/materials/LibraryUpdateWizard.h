#pragma once
// The update wizard of manufacturers' libraries: an introduction with the proxy
// settings, the producer index of the materials-database service compared with the
// installed libraries (newer ones ticked), and the download page where each ticked
// library is fetched, checked and installed, with the address (after redirects) or the
// file it came from. Downloads run off the UI thread.
#include "materials/MatDBUpdate.h"
#include "translation/Translater.h"
#include "windows/shared/Background.h"

#include <QWizard>

#include <atomic>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kivo {

class TMaterialList;

// TfmMatDBUpdate: the update wizard of manufacturers' libraries. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmMatDBUpdate : public QWizard, public TTranslateEvents {
    Q_OBJECT
public:
    // Registers another shared library file (it must exist, must not be the custom or
    // project library and must not be listed yet); false when refused.
    bool RegisterLibraryFile(const QString& path);
    // Forgets the registered file of a row of the index list; index entries stay.
    bool UnregisterLibraryFile(int row);

    TfmMatDBUpdate(TMaterialList& library, QString serviceUrl, QWidget* parent = nullptr);
    ~TfmMatDBUpdate() override;
    // True when at least one library was installed.
    bool Installed() const { return AnyInstalled; }
    // The libraries of the index page (tests).
    const std::vector<TFileInfo>& Files() const { return Infos; }
    // True while the index or libraries are being fetched.
    bool Busy() const { return Running; }
    void AfterTranslate(int language) override;

    enum { kIntroPage, kIndexPage, kDownloadPage };

protected:
    void initializePage(int id) override;
    void reject() override;

private:
    QWizardPage* BuildIntroPage();
    QWizardPage* BuildIndexPage();
    QWizardPage* BuildDownloadPage();
    void ShowProxy();
    void EditProxy();
    void FetchIndex();
    void IndexArrived(const struct THttpResult& result);
    void FillIndexList();
    void StartDownloads();
    // Shows the status of a library of the download page and, when given, where it came from.
    void SetStatus(std::size_t index, const QString& status, const QString& source = QString());
    void AddLibraryFile();
    void RemoveLibraryFile();
    bool AnyTicked() const;

    TMaterialList& Library;
    QString ServiceUrl;
    std::vector<TFileInfo> Infos;
    bool AnyInstalled = false;
    bool Running = false;
    bool DownloadsDone = false;
    std::atomic<bool> Stop{false};
    QLabel* ProxyText = nullptr;
    QPushButton* ProxyButton = nullptr;
    QLabel* IndexError = nullptr;
    QTreeWidget* FileList = nullptr;
    QPushButton* AddButton = nullptr;
    class QAction* DeleteAction = nullptr;
    QTreeWidget* DownloadList = nullptr;
    TBackgroundJob Job;

    friend class TUpdatePage;
};

// Runs the wizard over the data module's library; true when a library was installed
// (the caller then reloads the library).
bool UpdateMaterialsDatabases(QWidget* parent);

} // namespace kivo
