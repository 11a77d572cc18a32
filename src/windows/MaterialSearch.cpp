#include "windows/MaterialSearch.h"

#include "app/Varomel.h"
#include "helpers/Text.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialList.h"
#include "windows/NumericEdit.h"
#include "windows/UiText.h"
#include "windows/WindowTranslation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace kivo {
namespace {

enum TMaterialColumn : int { mcName, mcLambda, mcMuMin, mcYear, mcReference, mcCountry, mcCount };

// Index of the current language among the library's name languages.
int NameLanguage(const TMaterialList& library)
{
    if (dmVaromel == nullptr)
        return 0;
    const auto& codes = library.LanguageCodes();
    const auto it = std::find(codes.begin(), codes.end(), dmVaromel->Translater().CurrentLanguageCode());
    return it == codes.end() ? 0 : static_cast<int>(it - codes.begin());
}

QString NoFilterText() { return ManualText("noFilter", "(pas de filtre)"); }

} // namespace

// ---- model ----------------------------------------------------------------------

void TMaterialRowsModel::SetRows(std::vector<TMaterialRow> rows)
{
    beginResetModel();
    Rows = std::move(rows);
    Visible.resize(Rows.size());
    for (std::size_t i = 0; i < Rows.size(); ++i)
        Visible[i] = static_cast<int>(i);
    endResetModel();
}

int TMaterialRowsModel::ApplyFilter(const TMaterialFilter& filter)
{
    beginResetModel();
    Visible = FilterMaterialRows(Rows, filter);
    endResetModel();
    return static_cast<int>(Visible.size());
}

void TMaterialRowsModel::SetHeaders(const QStringList& headers)
{
    Headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, mcCount - 1);
}

const TMaterialRow* TMaterialRowsModel::RowAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(Visible.size()))
        return nullptr;
    return &Rows[static_cast<std::size_t>(Visible[static_cast<std::size_t>(row)])];
}

int TMaterialRowsModel::RowOf(const TMaterial* material) const
{
    for (std::size_t i = 0; i < Visible.size(); ++i)
        if (Rows[static_cast<std::size_t>(Visible[i])].Material == material)
            return static_cast<int>(i);
    return -1;
}

int TMaterialRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Visible.size());
}

int TMaterialRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mcCount; }

QVariant TMaterialRowsModel::data(const QModelIndex& index, int role) const
{
    const TMaterialRow* r = RowAt(index.row());
    if (r == nullptr)
        return {};
    const TMaterial& m = *r->Material;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case mcName: return Q(r->Name);
        case mcLambda: return FormatNumber(m.Lambda, 3);
        case mcMuMin: return FormatNumber(m.MuMin, 2);
        case mcYear: return m.SellingYear() < 1900 ? QString() : QString::number(m.SellingYear());
        case mcReference: return Q(r->Reference);
        case mcCountry: return Q(m.Country);
        default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole && (index.column() == mcLambda || index.column() == mcMuMin))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TMaterialRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < Headers.size())
        return Headers[section];
    return {};
}

// ---- window ---------------------------------------------------------------------

TfmMaterialSearch::TfmMaterialSearch(const TMaterialList& library, bool withThickness, QWidget* parent)
    : QDialog(parent), Library(library)
{
    setObjectName(QStringLiteral("fmMaterialSearch"));
    setWindowTitle(QStringLiteral("Recherche et édition d'une couche"));
    BuildWidgets(withThickness);
    Model->SetRows(MaterialRows(Library, NameLanguage(Library)));
    FillFilterLists();
    TranslateForm(this);
    ApplyFilters();
    resize(900, 560);
}

void TfmMaterialSearch::BuildWidgets(bool withThickness)
{
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    auto label = [this](const char* name, const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("edFindName"));
    NameEdit->setClearButtonEnabled(true);
    Groups = new QComboBox(this);
    Groups->setObjectName(QStringLiteral("cbGroup"));
    Countries = new QComboBox(this);
    Countries->setObjectName(QStringLiteral("cbCountry"));
    References = new QComboBox(this);
    References->setObjectName(QStringLiteral("cbReference"));
    MuAbove = new TNumericEdit(this);
    MuAbove->setObjectName(QStringLiteral("enMuAbove"));
    MuAbove->SetFloatFormat(TNumericEdit::ffGeneral);
    MuAbove->SetValueRange(TNumericEdit::vrPositiveOrNull);
    MuAbove->SetValue(0);
    LambdaBelow = new TNumericEdit(this);
    LambdaBelow->setObjectName(QStringLiteral("enLambdaBelow"));
    LambdaBelow->SetFloatFormat(TNumericEdit::ffGeneral);
    LambdaBelow->SetValueRange(TNumericEdit::vrPositiveOrNull);
    LambdaBelow->SetValue(0);
    filters->addWidget(label("la__MatFindName", "&Nom", NameEdit), 0, 0);
    filters->addWidget(NameEdit, 0, 1, 1, 3);
    filters->addWidget(label("la__MatGroup", "&Groupe", Groups), 1, 0);
    filters->addWidget(Groups, 1, 1);
    filters->addWidget(label("la__MatCountry", "&Pays", Countries), 1, 2);
    filters->addWidget(Countries, 1, 3);
    filters->addWidget(label("la__MatReference", "&Référence", References), 2, 0);
    filters->addWidget(References, 2, 1);
    auto* limits = new QHBoxLayout;
    limits->addWidget(label("la__MatMuAbove", "Mu min >", MuAbove));
    limits->addWidget(MuAbove);
    limits->addWidget(label("la__MatLambdaBelow", "Conductivité <", LambdaBelow));
    limits->addWidget(LambdaBelow);
    filters->addLayout(limits, 2, 2, 1, 2);
    layout->addLayout(filters);

    Model = new TMaterialRowsModel(this);
    List = new QTreeView(this);
    List->setObjectName(QStringLiteral("vtMaterials"));
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->setModel(Model);
    List->header()->setStretchLastSection(false);
    List->setColumnWidth(mcName, 380);
    layout->addWidget(List, 1);

    auto* bottom = new QHBoxLayout;
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("laMaterialCount"));
    bottom->addWidget(CountLabel, 1);
    ThicknessEdit = new TNumericEdit(this);
    ThicknessEdit->setObjectName(QStringLiteral("enThickness"));
    ThicknessEdit->SetScaleValue(100);
    ThicknessEdit->SetFloatFormat(TNumericEdit::ffGeneral);
    ThicknessEdit->SetValueRange(TNumericEdit::vrPositiveOrNull);
    ThicknessEdit->SetValue(0.1);
    auto* thicknessLabel = label("la__LayerThickness", "Épaisseur [cm]", ThicknessEdit);
    bottom->addWidget(thicknessLabel);
    bottom->addWidget(ThicknessEdit);
    thicknessLabel->setVisible(withThickness);
    ThicknessEdit->setVisible(withThickness);
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("bb__Ok"));
    OkButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annuler"), this);
    cancel->setObjectName(QStringLiteral("bb__Cancel"));
    bottom->addWidget(OkButton);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(NameEdit, &QLineEdit::textChanged, this, [this] { ApplyFilters(); });
    for (QComboBox* box : {Groups, Countries, References})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    for (TNumericEdit* edit : {MuAbove, LambdaBelow})
        connect(edit, &TNumericEdit::ValueChanged, this, [this] { ApplyFilters(); });
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (SelectedMaterial() != nullptr)
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(List, &QTreeView::doubleClicked, OkButton, &QPushButton::click);
    connect(List->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateCommands(); });
    setTabOrder(NameEdit, List);
}

void TfmMaterialSearch::FillFilterLists()
{
    const QSignalBlocker b1(Groups), b2(Countries), b3(References);
    Groups->clear();
    Groups->addItem(NoFilterText(), -1);
    const std::vector<std::string> groups = Library.GroupNames();
    for (std::size_t g = 0; g < groups.size(); ++g)
        Groups->addItem(Q(groups[g]), static_cast<int>(g));
    std::set<std::string> countries, references;
    for (const TMaterialRow& r : Model->AllRows()) {
        if (!r.Material->Country.empty())
            countries.insert(r.Material->Country);
        if (!r.Reference.empty())
            references.insert(r.Reference);
    }
    Countries->clear();
    Countries->addItem(NoFilterText());
    for (const auto& c : countries)
        Countries->addItem(Q(c));
    References->clear();
    References->addItem(NoFilterText());
    for (const auto& r : references)
        References->addItem(Q(r));
}

int TfmMaterialSearch::ApplyFilters()
{
    const TMaterial* before = SelectedMaterial();
    TMaterialFilter f;
    f.Name = S(NameEdit->text());
    f.Group = Groups->currentIndex() > 0 ? Groups->currentData().toInt() : -1;
    if (Countries->currentIndex() > 0)
        f.Country = S(Countries->currentText());
    if (References->currentIndex() > 0)
        f.Reference = S(References->currentText());
    f.MuAbove = MuAbove->Value();
    f.LambdaBelow = LambdaBelow->Value();
    const int count = Model->ApplyFilter(f);
    CountLabel->setText(ManualText("MaterialCount", "Matériaux") + QStringLiteral(": ") + QString::number(count));
    const int again = before != nullptr ? Model->RowOf(before) : -1;
    SelectRow(again >= 0 ? again : 0);
    return count;
}

void TfmMaterialSearch::SelectRow(int row)
{
    if (row < 0 || row >= Model->rowCount()) {
        List->selectionModel()->clear();
    } else {
        const QModelIndex index = Model->index(row, 0);
        List->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        List->scrollTo(index);
    }
    UpdateCommands();
}

void TfmMaterialSearch::UpdateCommands() { OkButton->setEnabled(SelectedMaterial() != nullptr); }

void TfmMaterialSearch::Preset(const TMaterial* material, double thickness)
{
    if (thickness > 0)
        ThicknessEdit->SetValue(thickness);
    if (material == nullptr)
        return;
    const int row = Model->RowOf(material);
    if (row >= 0)
        SelectRow(row);
}

const TMaterial* TfmMaterialSearch::SelectedMaterial() const
{
    if (List == nullptr || List->selectionModel() == nullptr)
        return nullptr;
    const QModelIndex current = List->selectionModel()->currentIndex();
    const TMaterialRow* r = current.isValid() ? Model->RowAt(current.row()) : nullptr;
    return r != nullptr ? r->Material : nullptr;
}

double TfmMaterialSearch::Thickness() const { return ThicknessEdit->Clamp(ThicknessEdit->Value()); }

void TfmMaterialSearch::AfterTranslate(int)
{
    Model->SetHeaders({DictText("fld_Name", "Nom"), DictText("fld_Conductivity", "Conductivité thermique"),
                       DictText("fld_Mu_Min", "Mu min"), DictText("fld_Date", "Date"),
                       DictText("fld_Reference", "Référence"), DictText("fld_Country", "pays")});
    for (QComboBox* box : {Groups, Countries, References})
        if (box->count() > 0)
            box->setItemText(0, NoFilterText());
    const std::vector<std::string> groups = Library.GroupNames();
    for (std::size_t g = 0; g < groups.size() && static_cast<int>(g) + 1 < Groups->count(); ++g)
        Groups->setItemText(static_cast<int>(g) + 1, Q(groups[g]));
}

bool ChooseMaterial(QWidget* parent, const TMaterial*& material, double& thickness, bool withoutThickness)
{
    if (dmVaromel == nullptr)
        return false;
    TfmMaterialSearch chooser(dmVaromel->Materials(), !withoutThickness, parent);
    chooser.Preset(material, thickness);
    if (chooser.exec() != QDialog::Accepted || chooser.SelectedMaterial() == nullptr)
        return false;
    material = chooser.SelectedMaterial();
    thickness = material->Thickness > 0 ? material->Thickness : chooser.Thickness();
    return true;
}

} // namespace kivo
