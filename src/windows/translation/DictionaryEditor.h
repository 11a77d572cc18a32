#pragma once
// The dictionary editor for translators (developer mode): every record of the
// dictionary in a grid with its identifier, origin, date of change and the four
// texts; a quick filter on the texts, narrowed to one column and to missing texts;
// sorting by any column; texts typed straight into a cell or edited per record in
// the text editor; clean-up of duplicated records; and a scratch note that lives
// until the program ends. Saving the dictionary is the caller's business.
#include "translation/Translater.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;
class QTextEdit;
class QTimer;
class QToolButton;

namespace kivo {

class TWindowState;

// What the grid shows of the dictionary.
struct TDictionaryFilter {
    // Column the text is searched in.
    enum TScope { Everywhere = 0, Identifier, Origin, Language0 };
    QString Text;         // trimmed; empty shows every record; matched literally, ignoring case
    int Scope = Everywhere;  // Everywhere: identifier and the texts; Language0 + n: language n's text
    bool MissingOnly = false;  // records with an empty text (in the scope's language, or in any)
};

// The dictionary as grid rows: identifier, origin, date of change, then one column per
// language; filtered and sorted here, with the shown texts made once per refresh.
class TDictionaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kIdentColumn = 0;
    static constexpr int kOriginColumn = 1;
    static constexpr int kDateColumn = 2;
    static constexpr int kFirstTextColumn = 3;

    TDictionaryModel(TDictionary& dictionary, TTranslater& translater, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A typed identifier or plain text; the record's `maj` becomes now.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Sorts on one column, ignoring case.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void SetFilter(const TDictionaryFilter& filter);
    const TDictionaryFilter& Filter() const { return CurrentFilter; }
    // Rebuilds the rows from the dictionary (after records were added or changed).
    void Refresh();
    // The record of a row; null outside the rows.
    TDictRecord* Record(int row) const;
    // The row of a record; -1 when it is not shown.
    int RowOf(const TDictRecord* record) const;
    // The shown text of a cell (plain text of a rich-text record).
    QString CellText(int row, int column) const;
    // The dictionary column of a grid column.
    int Field(int column) const;
    // Deletes the record of a row from the dictionary.
    void DeleteRow(int row);
    // Column titles in the current language.
    void Retranslate();
    int SortColumn() const { return SortedOn; }
    Qt::SortOrder SortOrder() const { return SortedOrder; }

private:
    struct TRow {
        TDictRecord* Rec = nullptr;
        std::vector<QString> Cells;  // shown texts, one per grid column
    };
    TRow MakeRow(TDictRecord* record) const;
    bool Accepts(const TRow& row) const;
    void SortRows();

    TDictionary& Dico;
    TTranslater& Service;
    std::vector<TRow> Rows;
    TDictionaryFilter CurrentFilter;
    int SortedOn = kIdentColumn;
    Qt::SortOrder SortedOrder = Qt::AscendingOrder;
    QStringList Titles;
};

// TfmTranslate: the dictionary editor. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmTranslate : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    // `state` (may be null): the main window's window-state store, where the placement,
    // column widths and note width are kept between runs.
    TfmTranslate(TDictionary& dictionary, TTranslater& translater, QWidget* parent = nullptr,
                 TWindowState* state = nullptr);
    ~TfmTranslate() override;
    void AfterTranslate(int language) override;

    TDictionaryModel* Model() const { return DictModel; }
    QTableView* Grid() const { return View; }
    // The record of the current row; null when none.
    TDictRecord* CurrentRecord() const;
    // Makes a row current (and visible).
    void SetCurrentRow(int row);
    int CurrentRow() const;
    // Applies the filter text now instead of after the typing pause.
    void ApplyFilter();

    // The toolbar's commands.
    void AddRecord();
    void EditCurrent();
    void DeleteCurrent();
    // Deletes records that follow an identical one (identifier and every text) in the
    // current order; answers how many went, or -1 when the user said no.
    int DeleteFullDuplicates();
    // Moves to the second of the next two adjacent records with the same identifier
    // (ignoring case); false when none follows.
    bool FindNextDuplicate();
    // Appends the current record's identifier and texts to the note.
    void CopyToNote();
    QTextEdit* Note() const { return NoteEdit; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Build();
    // Opens the text editor on a record (null: a new one).
    void OpenEditor(TDictRecord* record);
    void UpdateCount();

    TDictionary& Dico;
    TTranslater& Service;
    TWindowState* State;
    TDictionaryModel* DictModel = nullptr;
    QTableView* View = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QComboBox* ScopeCombo = nullptr;
    QCheckBox* MissingCheck = nullptr;
    QLabel* CountLabel = nullptr;
    QTimer* FilterTimer = nullptr;
    QSplitter* Splitter = nullptr;
    QTextEdit* NoteEdit = nullptr;
    std::vector<QToolButton*> Buttons;
    bool Shown = false;
};

// Opens the dictionary editor modally on the data module's dictionary (nothing without
// one); its placement is kept in `state` when given.
void EditDictionary(QWidget* parent, TWindowState* state = nullptr);

} // namespace kivo
