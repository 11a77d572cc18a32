#pragma once
// Saving user materials and constructions into a library file: the entries that may
// be saved on the left, the chosen ones on the right, arrows between them, "&Charger"
// to take the selection of an earlier saved file, and Ok to write the file.
#include "translation/Translater.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace kivo {

class TBasicMaterialDB;
class TMaterialList;

// TfmMatDBExport: saving entries into a library file. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmMatDBExport : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    explicit TfmMatDBExport(const TMaterialList& library, QWidget* parent = nullptr);
    // Moves the selected entries of one list to the other.
    void MoveSelected(bool toRight);
    // Takes the selection of an existing saved file; it becomes the proposed target.
    void LoadSelection(const QString& path);
    // Asks for the target and writes it; true when written.
    bool Save();
    QListWidget* Chosen() const { return Right; }
    QListWidget* Available() const { return Left; }
    void AfterTranslate(int language) override;

private:
    void Move(QListWidget* from, QListWidget* to, const std::vector<int>& rows);
    void UpdateStates();
    QString FileFilter() const;

    std::vector<const TBasicMaterialDB*> Entries;
    QString LoadedFile;
    int LoadedEdition = 0;
    QListWidget* Left = nullptr;
    QListWidget* Right = nullptr;
    QPushButton* ToRight = nullptr;
    QPushButton* ToLeft = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QLabel* Status = nullptr;
};

// Opens the export window over the data module's library.
void ExportMaterialsDB(QWidget* parent);

} // namespace kivo
