/*
 * Shows the climate list in a table whose model holds pointers into the data module's climate
 * list, and lets the user filter, sort, inspect, add, edit and delete climates. RefreshList
 * rebuilds all rows and both filter combos from dmVaromel's list, then re-sorts by the model's
 * remembered column and order. ApplyFilters splits the model's rows plus the window's Hidden list
 * into matching and non-matching climates, so each climate stays in one of the two lists across
 * filter changes. The current row drives ShowClimate, which fills the detail labels, the monthly
 * grid and the chart and enables Edit and Delete only for user climates. The Updating flag stops
 * filter signals from re-filtering while the list is being rebuilt.
 */
#include "windows/climates/ClimateList.h"

#include "app/Varomel.h"
#include "calculation/CalcOptions.h"
#include "climates/ClimateRows.h"
#include "climates/SearchText.h"
#include "helpers/Files.h"
#include "windows/climates/ClimateViews.h"
#include "windows/climates/ClimateEditor.h"
#include "windows/climates/ClimateWizard.h"
#include "windows/shared/TableCopy.h"
#include "windows/shared/TextFit.h"
#include "windows/shared/Seams.h"
#include "windows/shared/UiText.h"
#include "windows/shared/Widgets.h"
#include "windows/shared/WindowTranslation.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {
namespace {

// Reference of a climate that is not the user's (red 128).
const QColor kShippedReference(128, 0, 0);
// Background of the sort column (red, green and blue 247).
const QColor kSortColumn(247, 247, 247);

// The first entry of both filter combos; ApplyFilters treats index 0 as no filter by its index,
// not by this text, so retranslating it changes nothing else.
QString NoFilterText() { return ManualText("noFilter", "(pas de filtre)"); }

// The country of a climate in the interface language.
QString CellText(const TMeteo& c, int column)
{
    // Gives the display text of one column; SortRows compares text columns through this too, so
    // they sort by exactly what is shown. Columns outside the enum give an empty text.
    switch (column) {
    case TMeteoListModel::mcCountry: return CountryText(c.Country);
    case TMeteoListModel::mcCanton: return Q(c.Canton);
    case TMeteoListModel::mcName: return Q(c.Name);
    case TMeteoListModel::mcReference: return Q(c.Reference.Name);
    case TMeteoListModel::mcHumidityReference: return Q(c.HumidityReference.Name);
    case TMeteoListModel::mcLatitude: return PositionText(c.Latitude);
    case TMeteoListModel::mcLongitude: return PositionText(c.Longitude);
    default: return {};
    }
}

} // namespace

// ---- list model ---------------------------------------------------------------------

TMeteoListModel::TMeteoListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Takes the rows by value and resets the model, so attached views drop all their indexes; the
// pointers are not owned here.
void TMeteoListModel::SetRows(std::vector<TMeteo*> rows)
{
    beginResetModel();
    Visible = std::move(rows);
    endResetModel();
}

// Any row outside 0..size-1, including -1 from RowOf or an invalid index, gives null, which
// callers treat as no climate.
TMeteo* TMeteoListModel::ClimateAt(int row) const
{
    return row >= 0 && row < static_cast<int>(Visible.size()) ? Visible[static_cast<std::size_t>(row)] : nullptr;
}

int TMeteoListModel::RowOf(const TMeteo* climate) const
{
    // Linear search by pointer identity; -1 when the climate is filtered out or absent.
    const auto it = std::find(Visible.begin(), Visible.end(), climate);
    return it == Visible.end() ? -1 : static_cast<int>(it - Visible.begin());
}

void TMeteoListModel::SetHeaders(const QStringList& headers)
{
    Headers = headers;
    // Tells the views that every header section changed, since all texts are replaced at once
    // after a translation.
    emit headerDataChanged(Qt::Horizontal, 0, mcColumnCount - 1);
}

void TMeteoListModel::SortRows(int column, Qt::SortOrder order)
{
    // The column is clamped into 0..mcColumnCount-1, so a stray value such as 9 sorts by Longitude
    // instead of falling outside the columns.
    Column = std::clamp(column, 0, mcColumnCount - 1);
    Order = order;
    // One case-insensitive collator per sort, captured by reference in the comparator and used for
    // every text column.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto compare = [&](const TMeteo* a, const TMeteo* b) {
        switch (Column) {
        // Positions compare numerically and return -1, 0 or 1 like the collator, so one ordering
        // lambda serves text and numbers alike.
        case mcLatitude: return a->Latitude < b->Latitude ? -1 : (a->Latitude > b->Latitude ? 1 : 0);
        case mcLongitude: return a->Longitude < b->Longitude ? -1 : (a->Longitude > b->Longitude ? 1 : 0);
        default: return collator.compare(CellText(*a, Column), CellText(*b, Column));
        }
    };
    beginResetModel();
    // stable_sort keeps the previous order among equal keys: sorting by country after sorting by
    // name leaves names ordered inside each country. Descending flips the test to c > 0 instead of
    // reversing the vector, which keeps that stability.
    std::stable_sort(Visible.begin(), Visible.end(), [&](const TMeteo* a, const TMeteo* b) {
        const int c = compare(a, b);
        return Order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    endResetModel();
}

int TMeteoListModel::IncrementalMatch(const QString& typed) const
{
    // The typed text and each name both pass through FoldForSearch before the prefix test; an
    // empty fold returns -1 so nothing is selected.
    const std::string wanted = FoldForSearch(S(typed));
    if (wanted.empty())
        return -1;
    // Scans the rows in their current sorted order, so which name matches first depends on the
    // sort column.
    for (std::size_t i = 0; i < Visible.size(); ++i) {
        if (FoldedPrefixMatch(FoldForSearch(Visible[i]->Name), wanted))
            return static_cast<int>(i);
    }
    return -1;
}

void TMeteoListModel::RemoveRow(int row)
{
    // Out-of-range rows, such as -1 from RowOf on a climate no longer shown, are ignored.
    if (row < 0 || row >= static_cast<int>(Visible.size()))
        return;
    // Removes the row with begin/endRemoveRows instead of a reset, so the view keeps its indexes
    // for the other rows.
    beginRemoveRows({}, row, row);
    Visible.erase(Visible.begin() + row);
    endRemoveRows();
}

void TMeteoListModel::RowChanged(int row)
{
    // Repaints every column of the row; a row of -1 is ignored.
    if (row >= 0 && row < static_cast<int>(Visible.size()))
        emit dataChanged(index(row, 0), index(row, mcColumnCount - 1));
}

// A flat table: only the invisible root has rows and columns.
int TMeteoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(Visible.size()); }

int TMeteoListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mcColumnCount; }

QVariant TMeteoListModel::data(const QModelIndex& index, int role) const
{
    // An index whose row has no climate gives an empty value for every role.
    const TMeteo* c = ClimateAt(index.row());
    if (c == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellText(*c, index.column());
    case Qt::ForegroundRole:
        // Only the reference column of climates that are not the user's gets the red text.
        if (index.column() == mcReference && !IsUserClimate(*c))
            return kShippedReference;
        return {};
    case Qt::BackgroundRole:
        // The whole current sort column gets the light background, in every row.
        if (index.column() == Column)
            return kSortColumn;
        return {};
    case Qt::TextAlignmentRole:
        // Latitude and Longitude are the last columns, so >= mcLatitude right-aligns just the two
        // position columns.
        if (index.column() >= mcLatitude)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant TMeteoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section without a text, before SetHeaders runs or when fewer texts were given, shows an
    // empty text through QStringList::value.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- list view ----------------------------------------------------------------------

// ---- window -------------------------------------------------------------------------

TfmMeteos::TfmMeteos(QWidget* parent, TCalcOptions* working) : QDialog(parent), Working(working)
{
    // Build runs before TranslateForm so that every named child exists when the form is
    // translated; the file label is cleared after translation so it starts empty.
    setObjectName(QStringLiteral("fmMeteos"));
    setWindowTitle(QStringLiteral("Climats"));
    Build();
    TranslateForm(this);
    laOriginalFile->clear();
}

TfmMeteos::~TfmMeteos() = default;

void TfmMeteos::Build()
{
    // Filters.
    auto* filters = new QGroupBox(QStringLiteral("Filtres"));
    filters->setObjectName(QStringLiteral("gb__Filters"));
    Countries = new QComboBox;
    Countries->setObjectName(QStringLiteral("cbCountries"));
    References = new QComboBox;
    References->setObjectName(QStringLiteral("cbReferences"));
    // The reference combo sizes to a minimum content length of 14 characters instead of its
    // longest entry, so long reference names do not widen the filter box.
    References->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    References->setMinimumContentsLength(14);
    FindEdit = new QLineEdit;
    FindEdit->setObjectName(QStringLiteral("edFind"));
    FindEdit->setClearButtonEnabled(true);
    auto* filterGrid = new QGridLayout(filters);
    filterGrid->addWidget(NewLabel("la__Country", QStringLiteral("&Pays"), Countries), 0, 0);
    filterGrid->addWidget(Countries, 0, 1);
    filterGrid->addWidget(NewLabel("la__Reference", QStringLiteral("&Référence"), References), 0, 2);
    filterGrid->addWidget(References, 0, 3);
    filterGrid->addWidget(NewLabel("la__FindName", QStringLiteral("Recherche sur le &nom"), FindEdit), 1, 0);
    filterGrid->addWidget(FindEdit, 1, 1, 1, 3);
    filterGrid->setColumnStretch(1, 1);
    filterGrid->setColumnStretch(3, 1);
    // Each filter change re-filters at once; ApplyFilters returns early while Updating is set.
    connect(Countries, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(References, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { ApplyFilters(); });

    // The list.
    Model = new TMeteoListModel(this);
    List = new TIncrementalSearchView;
    // Type-ahead in the list asks the model for the first visible name starting with the typed
    // text.
    List->SetMatcher([this](const QString& typed) { return Model->IncrementalMatch(typed); });
    List->setObjectName(QStringLiteral("vtMeteos"));
    List->setModel(Model);
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->header()->setSectionsClickable(true);
    List->header()->setSortIndicatorShown(true);
    // The initial indicator matches the model's default Column and Order, country ascending.
    List->header()->setSortIndicator(TMeteoListModel::mcCountry, Qt::AscendingOrder);
    List->header()->setStretchLastSection(false);
    // Header clicks go to HeaderClicked, which sorts through the model rather than through the
    // view's own sorting.
    connect(List->header(), &QHeaderView::sectionClicked, this, &TfmMeteos::HeaderClicked);
    List->setContextMenuPolicy(Qt::NoContextMenu);
    // The current row, not the selection, drives the details; a row of -1 shows no climate.
    connect(List->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowClimate(Model->ClimateAt(current.row())); });
    // A double-click edits only while the Edit button is enabled, which ShowClimate allows for
    // user climates only.
    connect(List, &QAbstractItemView::doubleClicked, this, [this] {
        if (EditButton->isEnabled())
            EditClimate();
    });
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(filters);
    leftLayout->addWidget(List, 1);

    // Details of the selected climate.
    auto* details = new QGroupBox;
    details->setObjectName(QStringLiteral("gbDetails"));
    auto* form = new QGridLayout(details);
    laTe_min = NewLabel("laTe_min", {});
    laTem = NewLabel("laTem", {});
    laHumTe_min = NewLabel("laHumTe_min", {});
    laLatitude = NewLabel("laLatitude", {});
    laLongitude = NewLabel("laLongitude", {});
    laAltitude = NewLabel("laAltitude", {});
    laClimRegion = NewLabel("laClimRegion", {});
    laSituation = NewLabel("laSituation", {});
    laOriginalFile = NewLabel("laOriginalFile", {});
    laOriginalFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* value : {laTe_min, laTem, laHumTe_min, laLatitude, laLongitude, laAltitude})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* text : {laClimRegion, laSituation})
        text->setWordWrap(true);
    int row = 0;
    // Places a caption, its value label and an optional unit label in one grid row and moves to
    // the next row; a null unitName leaves the third column empty.
    const auto addRow = [&](const char* name, const char* caption, QLabel* value, const char* unitName, const char* unit) {
        form->addWidget(NewLabel(name, QString::fromUtf8(caption)), row, 0);
        form->addWidget(value, row, 1);
        if (unitName != nullptr)
            form->addWidget(NewLabel(unitName, QString::fromUtf8(unit)), row, 2);
        ++row;
    };
    addRow("la__TeMinimum", "Température minimum", laTe_min, "la__UnitTeMin", "[°C]");
    addRow("la__TeMean", "Température moyene", laTem, "la__UnitTem", "[°C]");
    addRow("la__HumTeMin", "Hum.", laHumTe_min, "la__UnitHumTe", "[°C]");
    addRow("la__MeteoLatitude", "Latitude", laLatitude, "la__UnitLatitude", "[°]");
    addRow("la__MeteoLongitude", "Longitude", laLongitude, "la__UnitLongitude", "[°]");
    addRow("la__MeteoAltitude", "Altitude", laAltitude, "la__UnitAltitude", "[m]");
    // Region, situation and the file name span the value and unit columns, since they are free
    // text of any length.
    form->addWidget(NewLabel("la__ClimRegion", QStringLiteral("Region")), row, 0);
    form->addWidget(laClimRegion, row++, 1, 1, 2);
    form->addWidget(NewLabel("la__MeteoSituation", QStringLiteral("Situation")), row, 0);
    form->addWidget(laSituation, row++, 1, 1, 2);
    form->addWidget(laOriginalFile, row++, 0, 1, 3);
    form->setColumnStretch(1, 1);

    Pages = new QTabWidget;
    Pages->setObjectName(QStringLiteral("pcMeteo"));
    Monthly = new TMonthlyClimateModel(TMonthlyClimateModel::ZeroAsZero, this);
    auto* grid = new QTreeView;
    grid->setObjectName(QStringLiteral("vtMonthly"));
    grid->setModel(Monthly);
    InstallTableCopy(grid);
    grid->setRootIsDecorated(false);
    grid->setUniformRowHeights(true);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->header()->setStretchLastSection(false);
    auto* monthlyPage = new QWidget;
    monthlyPage->setObjectName(QStringLiteral("ts__MonthlyMeteo"));
    auto* monthlyLayout = new QVBoxLayout(monthlyPage);
    monthlyLayout->addWidget(grid);
    Chart = new TMeteoChart;
    auto* chartPage = new QWidget;
    chartPage->setObjectName(QStringLiteral("ts__MeteoChart"));
    auto* chartLayout = new QVBoxLayout(chartPage);
    chartLayout->addWidget(Chart);
    Pages->addTab(monthlyPage, QStringLiteral("Météo mensuelle"));
    Pages->addTab(chartPage, QStringLiteral("Diagramme"));

    AddButton = new QPushButton(QStringLiteral("Ajouter"));
    AddButton->setObjectName(QStringLiteral("bb__add"));
    DeleteButton = new QPushButton(QStringLiteral("Supprimer"));
    DeleteButton->setObjectName(QStringLiteral("bb__delete"));
    EditButton = new QPushButton(QStringLiteral("Modifier"));
    EditButton->setObjectName(QStringLiteral("bb__edit"));
    auto* close = new QPushButton(QStringLiteral("&Fermer"));
    close->setObjectName(QStringLiteral("bb__close"));
    close->setAutoDefault(false);
    connect(AddButton, &QPushButton::clicked, this, &TfmMeteos::AddClimate);
    connect(DeleteButton, &QPushButton::clicked, this, &TfmMeteos::DeleteClimate);
    connect(EditButton, &QPushButton::clicked, this, &TfmMeteos::EditClimate);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Auto-default is off on every button so that none becomes the dialog's default button when it
    // gets the focus.
    for (QPushButton* b : {AddButton, DeleteButton, EditButton})
        b->setAutoDefault(false);
    // Keyboard: Ctrl+N adds, Ctrl+E edits, Delete deletes (in the list). Shortcuts of
    // their own: a button's text (set again by every translation) replaces its shortcut.
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, AddButton, &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this), &QShortcut::activated, EditButton, &QPushButton::click);
    // Delete acts only while the focus is in the list or its children, so Delete in the find box
    // still edits the text; it also checks the button, so shipped climates are never deleted from
    // the keyboard.
    auto* del = new QAction(this);
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    List->addAction(del);
    connect(del, &QAction::triggered, this, [this] {
        if (DeleteButton->isEnabled())
            DeleteClimate();
    });

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(details);
    rightLayout->addWidget(Pages, 1);
    auto* commands = new QHBoxLayout;
    commands->addWidget(AddButton);
    commands->addWidget(EditButton);
    commands->addWidget(DeleteButton);
    commands->addStretch(1);
    rightLayout->addLayout(commands);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("spMeteos"));
    split->addWidget(left);
    split->addWidget(right);
    // When the window grows, the list gets 3 parts of the extra width for every 2 the details get.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 680});
    KeepSplitterPosition(split, QStringLiteral("TfmMeteos"));

    Status = new QStatusBar;
    Status->setObjectName(QStringLiteral("sbMeteos"));
    Status->setSizeGripEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Status, 1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(1300, 680);
}

void TfmMeteos::AfterTranslate(int)
{
    // The header texts must follow TColumn order: country, canton, name, reference, humidity
    // reference, latitude, longitude.
    Model->SetHeaders({DictText("fld_Country", "Pays"), DictText("fld_state", "Canton"), DictText("City", "Ville"),
                       DictText("fld_Reference", "Référence"), DictText("fld_ReferenceHum", "Réf. humidité"),
                       DictText("Latitude", "Latitude"), DictText("Longitude", "Longitude")});
    Monthly->Retranslate();
    // Only item 0, the no-filter entry, is retranslated; signals are blocked so renaming it does
    // not run ApplyFilters.
    for (QComboBox* box : {Countries, References})
        if (box->count() > 0) {
            const QSignalBlocker block(box);
            box->setItemText(0, NoFilterText());
        }
    // The status text is built from a translated word, so it is rewritten after each translation.
    ShowRowCount();
}

void TfmMeteos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list is filled only on the first show; later shows keep the filters and the selection.
    if (Shown)
        return;
    Shown = true;
    SelectRow(RefreshList());
    // Long references and names keep a readable width; the positions stay in view.
    for (int c = 0; c < TMeteoListModel::mcColumnCount; ++c) {
        List->resizeColumnToContents(c);
        List->setColumnWidth(c, std::min(List->columnWidth(c), 190));
    }
    List->setFocus();
}

int TfmMeteos::FillList()
{
    // Signals are blocked while the combos are cleared and refilled, so resetting them does not
    // filter a half-built list.
    const QSignalBlocker b1(Countries), b2(References);
    Countries->clear();
    References->clear();
    std::vector<TMeteo*> rows;
    QStringList countries, references;
    int select = -1;
    // Without a data module the list is empty and each filter combo holds only its no-filter
    // entry.
    if (dmVaromel != nullptr) {
        TMeteoList& list = dmVaromel->Climates();
        for (int i = 0; i < list.Count(); ++i) {
            TMeteo& c = list.Items(i);
            rows.push_back(&c);
            const QString reference = Q(c.Reference.Name);
            // References and countries are each collected once, ignoring case; empty country texts
            // are skipped, while an empty reference is kept as an entry.
            if (!references.contains(reference, Qt::CaseInsensitive))
                references << reference;
            const QString country = CountryText(c.Country);
            if (!country.isEmpty() && !countries.contains(country, Qt::CaseInsensitive))
                countries << country;
            // Remembers the row of Current, the climate to select again after a rebuild; -1 when
            // it is not in the list.
            if (&c == Current)
                select = static_cast<int>(rows.size()) - 1;
        }
    }
    Model->SetRows(std::move(rows));
    for (auto [box, items] : {std::pair{Countries, &countries}, std::pair{References, &references}}) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Filter entries are sorted with a case-insensitive collator and placed after the
        // no-filter entry, which stays selected.
        std::sort(items->begin(), items->end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        box->addItem(NoFilterText());
        box->addItems(*items);
        box->setCurrentIndex(0);
    }
    return select;
}

int TfmMeteos::RefreshList()
{
    // Updating suppresses ApplyFilters during the rebuild; FillList resets both filters to no
    // filter, so Hidden is emptied and every climate is visible again.
    Updating = true;
    // FillList's row is turned into a pointer before SortRows reorders the rows, then looked up
    // again after the sort.
    TMeteo* select = Model->ClimateAt(FillList());
    Hidden.clear();
    Model->SortRows(Model->SortColumn(), Model->SortOrder());
    ShowRowCount();
    Updating = false;
    const int row = Model->RowOf(select);
    // Falls back to the first row, or to -1 when the list is empty.
    return row >= 0 ? row : (Model->rowCount() > 0 ? 0 : -1);
}

void TfmMeteos::ShowRowCount()
{
    // Does nothing until both the status bar and the model exist.
    if (Status != nullptr && Model != nullptr)
        Status->showMessage(ManualText("MeteoCount", "Climats") + QStringLiteral(": ") + QString::number(Model->rowCount()));
}

void TfmMeteos::ApplyFilters()
{
    if (Updating)
        return;
    TClimateFilter filter;
    // Index 0 is the no-filter entry, so only a later index filters, by the country or reference
    // text as listed.
    filter.ByReference = References->currentIndex() > 0;
    filter.Reference = filter.ByReference ? S(References->currentText()) : std::string();
    filter.ByCountry = Countries->currentIndex() > 0;
    filter.Country = filter.ByCountry ? S(Countries->currentText()) : std::string();
    filter.Name = S(FindEdit->text());
    TMeteo* before = SelectedClimate();
    std::vector<TMeteo*> rows;
    std::vector<TMeteo*> hidden;
    // Rows shown now and rows hidden by the previous filter are both tested again, so loosening a
    // filter brings hidden climates back; each climate ends up in exactly one of the two lists.
    for (TMeteo* c : Model->Rows())
        (ClimateMatches(*c, filter) ? rows : hidden).push_back(c);
    for (TMeteo* c : Hidden)
        (ClimateMatches(*c, filter) ? rows : hidden).push_back(c);
    Hidden = std::move(hidden);
    // Repaints are held off across the reset and the re-sort, since SetRows leaves the rows in the
    // order they were collected.
    List->setUpdatesEnabled(false);
    Model->SetRows(std::move(rows));
    Model->SortRows(Model->SortColumn(), Model->SortOrder());
    List->setUpdatesEnabled(true);
    ShowRowCount();
    const int again = Model->RowOf(before);
    // Keeps the previous climate selected when it still matches, otherwise selects row 0;
    // SelectRow clears the selection when the list is empty.
    SelectRow(again >= 0 ? again : 0);
}

void TfmMeteos::SelectRow(int row)
{
    // An out-of-range row, such as -1 or 0 on an empty list, clears both the current index and the
    // selection and blanks the details.
    if (row < 0 || row >= Model->rowCount()) {
        List->selectionModel()->clearCurrentIndex();
        List->selectionModel()->clearSelection();
        ShowClimate(nullptr);
        return;
    }
    const QModelIndex index = Model->index(row, 0);
    // Changing the current index fires currentRowChanged, which shows the climate; the call below
    // still shows it when the index did not change.
    List->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    List->scrollTo(index, QAbstractItemView::PositionAtCenter);
    ShowClimate(Model->ClimateAt(row));
}

TMeteo* TfmMeteos::SelectedClimate() const
{
    const QModelIndex current = List->selectionModel()->currentIndex();
    return current.isValid() ? Model->ClimateAt(current.row()) : nullptr;
}

void TfmMeteos::ShowClimate(TMeteo* climate)
{
    // The grid is detached first, so the null branch leaves it empty.
    Monthly->SetClimateData(nullptr);
    if (climate == nullptr) {
        for (QLabel* l : {laTe_min, laTem, laHumTe_min, laLatitude, laLongitude, laAltitude, laClimRegion, laSituation})
            l->setText(QStringLiteral("---"));
        DeleteButton->setEnabled(false);
        EditButton->setEnabled(false);
        laOriginalFile->clear();
        laOriginalFile->setToolTip({});
        Chart->SetClimateData(nullptr);
        return;
    }
    laTe_min->setText(FormatDecText("---", 1, climate->Data.TeMin));
    laHumTe_min->setText(FormatDecText("---", 1, climate->Data.HumTeMin));
    laTem->setText(FormatDecText("---", 1, climate->AnnualMeanTemperature()));
    laLatitude->setText(PositionText(climate->Latitude));
    laLongitude->setText(PositionText(climate->Longitude));
    laAltitude->setText(PositionText(climate->Altitude));
    laClimRegion->setText(Q(climate->ClimateRegion));
    laSituation->setText(Q(climate->Situation));
    // Only user climates can be edited or deleted; EditClimate and DeleteClimate repeat the same
    // test.
    const bool user = IsUserClimate(*climate);
    DeleteButton->setEnabled(user);
    EditButton->setEnabled(user);
    Monthly->SetClimateData(&climate->Data);
    Chart->SetClimateData(&climate->Data);
    const std::string file = climate->FileName();
    // The label shows only the file name, the tooltip the full path.
    laOriginalFile->setText(Q(ExtractFileName(file)));
    laOriginalFile->setToolTip(Q(file));
}

void TfmMeteos::HeaderClicked(int column)
{
    // Clicking the sort column again flips the order, and a new column starts ascending: Name
    // ascending, click Name gives descending, then click Canton gives ascending.
    Qt::SortOrder order = Qt::AscendingOrder;
    if (column == Model->SortColumn())
        order = Model->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    TMeteo* before = SelectedClimate();
    Model->SortRows(column, order);
    List->header()->setSortIndicator(column, order);
    // Keeps the selected climate selected at its new row, or selects row 0 when nothing was
    // selected.
    SelectRow(std::max(0, Model->RowOf(before)));
}

void TfmMeteos::AddClimate()
{
    TMeteo* created = NewMeteo(this);
    // A null result leaves the window unchanged.
    if (created == nullptr)
        return;
    // The find text is cleared under Updating so clearing it does not filter; RefreshList then
    // resets the combos, so the new climate, set as Current, is shown and selected.
    Updating = true;
    FindEdit->clear();
    Updating = false;
    Current = created;
    SelectRow(RefreshList());
}

void TfmMeteos::DeleteClimate()
{
    TMeteo* climate = SelectedClimate();
    if (climate == nullptr || !IsUserClimate(*climate) || dmVaromel == nullptr)
        return;
    const QString question = ManualText("MeteoDelete", "Voulez-vous vraiment effecer la météo:") + QLatin1Char('\n') +
                             Q(climate->Name) + QStringLiteral(" (") + Q(climate->Country) + QLatin1Char(')');
    if (ShowMessage(this, {QMessageBox::Warning, DictText("rscWarning", "Avertissement"), question,
                           QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
        return;
    // The row is taken before deleting and reused both to remove the row and to choose the next
    // selection.
    const int row = Model->RowOf(climate);
    // Calculation options that use the climate move to the default climate once it is gone.
    TCalcOptions defaults = dmVaromel->CalcOptions();
    const bool defaultUsed = defaults.meteo == climate;
    const bool workingUsed = Working != nullptr && Working->meteo == climate;
    // Current is dropped so a later RefreshList does not look for the deleted climate.
    if (Current == climate)
        Current = nullptr;
    try {
        // A false result means the climate was not deleted; Current is set back so the rebuilt
        // list selects it again. An exception also leaves the row in place.
        if (!dmVaromel->Climates().DeleteClimate(*climate)) {
            // Another program changed it meanwhile: it stays, as that program saved it.
            Current = climate;
            SelectRow(RefreshList());
            ShowError(this, ManualText("ClimateKeptChangedElsewhere",
                                       "Un autre programme a modifi\u00e9 le climat \u00ab %s \u00bb entre-temps : "
                                       "il n'est pas effac\u00e9.")
                                .replace(QStringLiteral("%s"), Q(climate->Name)));
            return;
        }
    } catch (const std::exception& e) {
        // The climate stays in the list; its file could not be rewritten.
        ShowError(this, Q(e.what()));
        return;
    }
    Model->RemoveRow(row);
    // The default options are written back only when they used the deleted climate, after it has
    // left the list.
    if (defaultUsed) {
        AssignClimate(dmVaromel->DefaultClimate(), defaults);
        dmVaromel->SetDefaultCalcOptions(defaults);
    }
    // The caller's working options change in place; ShowMeteos notices this by comparing their
    // climate before and after.
    if (workingUsed)
        AssignClimate(dmVaromel->DefaultClimate(), *Working);
    ShowRowCount();
    // Selects the row that took the deleted one's place, or the new last row: deleting row 4 of 5
    // rows selects row 3 of the remaining 4. An emptied list gives -1, which blanks the details.
    SelectRow(std::min(row, Model->rowCount() - 1));
}

void TfmMeteos::EditClimate()
{
    TMeteo* climate = SelectedClimate();
    if (climate == nullptr || !IsUserClimate(*climate))
        return;
    // The list size before editing shows afterwards whether EditMeteo added a copy.
    const int before = dmVaromel != nullptr ? dmVaromel->Climates().Count() : 0;
    if (!EditMeteo(this, *climate))
        return;
    if (dmVaromel != nullptr && dmVaromel->Climates().Count() != before) {
        // The user's version was kept as a new climate (another program changed this one):
        // the list shows it too, the edited climate stays selected.
        Current = climate;
        SelectRow(RefreshList());
        return;
    }
    // Otherwise the climate changed in place: its details and its row are repainted, without
    // sorting again.
    ShowClimate(climate);
    Model->RowChanged(Model->RowOf(climate));
}

bool ShowMeteos(QWidget* parent, TCalcOptions* working)
{
    // Compares the working options' climate pointer before and after the modal window; a null
    // `working` always gives false.
    const TMeteo* before = working != nullptr ? working->meteo : nullptr;
    TfmMeteos window(parent, working);
    window.exec();
    return working != nullptr && working->meteo != before;
}

} // namespace kivo
