#pragma once
// The climates window: every climate of the climate list with its country, canton,
// name, references and position, filters by country, reference and name, sorting by
// any column, the values of the selected climate (monthly grid and chart), and the
// commands to add a climate with the new-climate wizard and to edit or delete the
// user's own climates.
#include "climates/Meteo.h"
#include "translation/Translater.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QTreeView>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace kivo {

class TIncrementalSearchView;

struct TCalcOptions;
class TMeteoChart;
class TMonthlyClimateModel;

// The rows of the climate list: visible climates (the climate list owns them) and
// those the filters hide.
class TMeteoListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { mcCountry, mcCanton, mcName, mcReference, mcHumidityReference, mcLatitude, mcLongitude, mcColumnCount };
    explicit TMeteoListModel(QObject* parent = nullptr);

    void SetRows(std::vector<TMeteo*> rows);
    const std::vector<TMeteo*>& Rows() const { return Visible; }
    TMeteo* ClimateAt(int row) const;
    int RowOf(const TMeteo* climate) const;
    void SetHeaders(const QStringList& headers);
    // Sorts the visible rows (text columns ignoring case in the user's locale,
    // positions numerically; unknown positions last).
    void SortRows(int column, Qt::SortOrder order);
    int SortColumn() const { return Column; }
    Qt::SortOrder SortOrder() const { return Order; }
    // The first visible row whose name starts with `typed` (case and accents folded); -1 when none.
    int IncrementalMatch(const QString& typed) const;
    // Removes one row (a deleted climate).
    void RemoveRow(int row);
    // Repaints one row after its climate changed.
    void RowChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TMeteo*> Visible;
    QStringList Headers;
    int Column = mcCountry;
    Qt::SortOrder Order = Qt::AscendingOrder;
};

// TfmMeteos: the climates window. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmMeteos : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    // `working`: the caller's calculation options; when the climate they use is deleted
    // they move to the default climate (may be null).
    explicit TfmMeteos(QWidget* parent = nullptr, TCalcOptions* working = nullptr);
    ~TfmMeteos() override;

    void AfterTranslate(int language) override;

    // Rebuilds the rows and both filter lists; answers the row to select.
    int RefreshList();
    // Applies the three filters to the rows.
    void ApplyFilters();
    // Shows a climate's values (null: none).
    void ShowClimate(TMeteo* climate);
    // Selects a visible row, shows its climate and scrolls it into view.
    void SelectRow(int row);
    // The selected climate; null when none.
    TMeteo* SelectedClimate() const;

    // The commands (buttons).
    void AddClimate();
    void DeleteClimate();
    void EditClimate();

    TMeteoListModel* ListModel() const { return Model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    int FillList();
    void HeaderClicked(int column);
    void ShowRowCount();

    TCalcOptions* Working;
    TMeteo* Current = nullptr;
    std::vector<TMeteo*> Hidden;
    bool Updating = false;
    bool Shown = false;

    TMeteoListModel* Model = nullptr;
    TIncrementalSearchView* List = nullptr;
    QComboBox* Countries = nullptr;
    QComboBox* References = nullptr;
    QLineEdit* FindEdit = nullptr;
    TMonthlyClimateModel* Monthly = nullptr;
    TMeteoChart* Chart = nullptr;
    QTabWidget* Pages = nullptr;
    QLabel* laTe_min = nullptr;
    QLabel* laTem = nullptr;
    QLabel* laHumTe_min = nullptr;
    QLabel* laLatitude = nullptr;
    QLabel* laLongitude = nullptr;
    QLabel* laAltitude = nullptr;
    QLabel* laClimRegion = nullptr;
    QLabel* laSituation = nullptr;
    QLabel* laOriginalFile = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* EditButton = nullptr;
    QStatusBar* Status = nullptr;
};

// Opens the climates window modally over `parent`. True when a climate of the calculation
// options `working` was deleted and they moved to another climate.
bool ShowMeteos(QWidget* parent, TCalcOptions* working);

} // namespace kivo
