#pragma once
// The material search window: every material of the library with filters by name,
// group, country, reference, μ and λ, sortable by name. In chooser mode it picks the
// material of a layer and, unless the caller asks for the material alone, its thickness.
#include "materials/MaterialFilter.h"
#include "translation/Translater.h"

#include <QAbstractTableModel>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kivo {

class TMaterialList;
class TNumericEdit;

// The listed materials: display name, λ, μ min, year, reference, country.
class TMaterialRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<TMaterialRow> rows);
    // Shows the rows that pass; answers their number.
    int ApplyFilter(const TMaterialFilter& filter);
    void SetHeaders(const QStringList& headers);
    const TMaterialRow* RowAt(int row) const;
    // Visible row of a material, -1 when not listed.
    int RowOf(const TMaterial* material) const;
    const std::vector<TMaterialRow>& AllRows() const { return Rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TMaterialRow> Rows;
    std::vector<int> Visible;
    QStringList Headers;
};

class TfmMaterialSearch : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    // withThickness: the chooser's thickness field is shown.
    TfmMaterialSearch(const TMaterialList& library, bool withThickness, QWidget* parent = nullptr);

    // Preselects a material (when listed) and the thickness (m).
    void Preset(const TMaterial* material, double thickness);
    // The selected material; null when none.
    const TMaterial* SelectedMaterial() const;
    // The thickness typed (m).
    double Thickness() const;
    // Applies the filter controls; answers the number of listed materials.
    int ApplyFilters();
    TMaterialRowsModel* RowsModel() const { return Model; }

    void AfterTranslate(int language) override;

private:
    void BuildWidgets(bool withThickness);
    void FillFilterLists();
    void SelectRow(int row);
    void UpdateCommands();

    const TMaterialList& Library;
    TMaterialRowsModel* Model = nullptr;
    QTreeView* List = nullptr;
    QLineEdit* NameEdit = nullptr;
    QComboBox* Groups = nullptr;
    QComboBox* Countries = nullptr;
    QComboBox* References = nullptr;
    TNumericEdit* MuAbove = nullptr;
    TNumericEdit* LambdaBelow = nullptr;
    TNumericEdit* ThicknessEdit = nullptr;
    QLabel* CountLabel = nullptr;
    QPushButton* OkButton = nullptr;
};

// The chooser: picks a material and (unless withoutThickness) its thickness in m. The
// given material is preselected. A material with a fixed thickness answers that thickness.
// True on Ok.
bool ChooseMaterial(QWidget* parent, const TMaterial*& material, double& thickness, bool withoutThickness = false);

} // namespace kivo
