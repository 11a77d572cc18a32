#include "windows/translation/DictionaryEditor.h"

#include "app/Varomel.h"
#include "app/WindowState.h"
#include "windows/translation/RtfText.h"
#include "windows/shared/Seams.h"
#include "windows/translation/RecordEditor.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace kivo {
namespace {

// The note survives the window until the program ends (its rich-text form).
QString& NoteContent()
{
    static QString note;
    return note;
}

// A grid colour of the service: a theme role or a fixed colour.
QColor Resolve(const TColour& colour)
{
    const QPalette p = QApplication::palette();
    switch (colour.Role) {
    case TColourRole::Window: return p.color(QPalette::Base);
    case TColourRole::WindowText: return p.color(QPalette::Text);
    case TColourRole::CaptionText: return p.color(QPalette::HighlightedText);
    case TColourRole::ActiveCaption: return p.color(QPalette::Highlight);
    case TColourRole::Rgb: break;
    }
    return QColor(static_cast<int>((colour.Rgb >> 16) & 0xFF), static_cast<int>((colour.Rgb >> 8) & 0xFF),
                  static_cast<int>(colour.Rgb & 0xFF));
}

// Background of a cell whose text is missing, so translators see the gaps at once.
const QColor kMissingCell(0xFF, 0xE4, 0xE1);

// The record's text as the grid shows it: plain text on one line.
QString Shown(const std::string& value, bool rtf)
{
    QString text;
    if (rtf && IsRtfDocument(value)) {
        QTextDocument doc;
        RtfToDocument(value, doc);
        text = doc.toPlainText();
    } else {
        text = Q(value);
    }
    text.replace(QLatin1String("\r\n"), QStringLiteral(" \u21B5 "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" \u21B5 "));
    return text;
}

} // namespace

// ---- the model ----

TDictionaryModel::TDictionaryModel(TDictionary& dictionary, TTranslater& translater, QObject* parent)
    : QAbstractTableModel(parent), Dico(dictionary), Service(translater)
{
    Retranslate();
    Refresh();
}

int TDictionaryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TDictionaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFirstTextColumn + 4;
}

int TDictionaryModel::Field(int column) const
{
    switch (column) {
    case kIdentColumn: return Dico.IdentField();
    case kOriginColumn: return Dico.CreateInfoField();
    case kDateColumn: return Dico.MajField();
    default: return Dico.TextFieldIndex(column - kFirstTextColumn);
    }
}

TDictionaryModel::TRow TDictionaryModel::MakeRow(TDictRecord* record) const
{
    TRow row;
    row.Rec = record;
    const bool rtf = Dico.Bool(*record, Dico.RtfField());
    row.Cells.reserve(static_cast<std::size_t>(columnCount()));
    for (int c = 0; c < columnCount(); ++c) {
        const int field = Field(c);
        row.Cells.push_back(field < 0 ? QString() : Shown(record->Value(field), rtf && c >= kFirstTextColumn));
    }
    return row;
}

bool TDictionaryModel::Accepts(const TRow& row) const
{
    const TDictionaryFilter& f = CurrentFilter;
    auto texts = [&](auto&& test) {
        if (f.Scope >= TDictionaryFilter::Language0)
            return test(kFirstTextColumn + f.Scope - TDictionaryFilter::Language0);
        for (int c = kFirstTextColumn; c < kFirstTextColumn + 4; ++c)
            if (test(c))
                return true;
        return false;
    };
    if (f.MissingOnly && !texts([&](int c) { return row.Cells[static_cast<std::size_t>(c)].isEmpty(); }))
        return false;
    if (f.Text.isEmpty())
        return true;
    auto has = [&](int c) { return row.Cells[static_cast<std::size_t>(c)].contains(f.Text, Qt::CaseInsensitive); };
    switch (f.Scope) {
    case TDictionaryFilter::Identifier: return has(kIdentColumn);
    case TDictionaryFilter::Origin: return has(kOriginColumn);
    case TDictionaryFilter::Everywhere: return has(kIdentColumn) || texts(has);
    default: return texts(has);
    }
}

void TDictionaryModel::SortRows()
{
    const auto c = static_cast<std::size_t>(SortedOn);
    const bool down = SortedOrder == Qt::DescendingOrder;
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TRow& a, const TRow& b) {
        const int r = QString::compare(a.Cells[c], b.Cells[c], Qt::CaseInsensitive);
        return down ? r > 0 : r < 0;
    });
}

void TDictionaryModel::Refresh()
{
    beginResetModel();
    Rows.clear();
    for (std::size_t i = 0; i < Dico.RecordCount(); ++i) {
        TRow row = MakeRow(&Dico.Record(i));
        if (Accepts(row))
            Rows.push_back(std::move(row));
    }
    SortRows();
    endResetModel();
}

void TDictionaryModel::SetFilter(const TDictionaryFilter& filter)
{
    CurrentFilter = filter;
    CurrentFilter.Text = CurrentFilter.Text.trimmed();
    Refresh();
}

void TDictionaryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<TDictRecord*> records;
    for (const QModelIndex& i : before)
        records.push_back(Record(i.row()));
    SortedOn = column;
    SortedOrder = order;
    SortRows();
    QModelIndexList after;
    for (std::size_t k = 0; k < records.size(); ++k)
        after << index(RowOf(records[k]), before[static_cast<qsizetype>(k)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

TDictRecord* TDictionaryModel::Record(int row) const
{
    return row >= 0 && row < rowCount() ? Rows[static_cast<std::size_t>(row)].Rec : nullptr;
}

int TDictionaryModel::RowOf(const TDictRecord* record) const
{
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Rec == record)
            return static_cast<int>(i);
    return -1;
}

QString TDictionaryModel::CellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return Rows[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(column)];
}

QVariant TDictionaryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRow& row = Rows[static_cast<std::size_t>(index.row())];
    const QString& cell = row.Cells[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell;
    case Qt::EditRole:
        return Q(row.Rec->Value(Field(index.column())));
    case Qt::ToolTipRole:
        return index.column() >= kFirstTextColumn && cell.size() > 40 ? cell : QVariant();
    case Qt::BackgroundRole:
        if (index.column() >= kFirstTextColumn && cell.isEmpty())
            return kMissingCell;
        return Resolve(index.row() % 2 == 1 ? Service.Colours().OddRows : Service.Colours().EvenRows);
    case Qt::ForegroundRole:
        return Resolve(Service.Colours().Text);
    default:
        return {};
    }
}

QVariant TDictionaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= Titles.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return Titles[section];
}

Qt::ItemFlags TDictionaryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    // Identifiers and plain texts are typed in place; rich texts need the text editor.
    const bool rtf = Dico.Bool(*Record(index.row()), Dico.RtfField());
    if (index.column() == kIdentColumn || (index.column() >= kFirstTextColumn && !rtf && Field(index.column()) >= 0))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDictionaryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TDictRecord* record = Record(index.row());
    const int field = Field(index.column());
    const std::string text = S(value.toString());
    if (record->Value(field) == text || (index.column() == kIdentColumn && value.toString().trimmed().isEmpty()))
        return false;  // nothing changed, or a key would be lost
    Dico.SetValue(*record, field, text);
    Dico.Touch(*record);
    Rows[static_cast<std::size_t>(index.row())] = MakeRow(record);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

void TDictionaryModel::DeleteRow(int row)
{
    TDictRecord* record = Record(row);
    if (record == nullptr)
        return;
    beginRemoveRows({}, row, row);
    Rows.erase(Rows.begin() + row);
    Dico.Delete(*record);
    endRemoveRows();
}

void TDictionaryModel::Retranslate()
{
    Titles = {DictText("fld_ident", "Identifiant"), DictText("fld_CreateInfo", "Origine"),
              DictText("fld_maj", "Mis à jour"),    DictText("fld_txt0", "Français"),
              DictText("fld_txt1", "Allemand"),     DictText("fld_txt2", "Anglais"),
              DictText("fld_txt3", "Italien")};
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---- the window ----

namespace {
// The window's entry in the window-state store.
constexpr const char* kStateName = "TfmTranslate";
QByteArray StoredBytes(const TWindowState* state, const char* key)
{
    return state == nullptr ? QByteArray() : QByteArray::fromBase64(QByteArray::fromStdString(state->Get(kStateName, key)));
}
} // namespace

TfmTranslate::TfmTranslate(TDictionary& dictionary, TTranslater& translater, QWidget* parent, TWindowState* state)
    : QDialog(parent), Dico(dictionary), Service(translater), State(state)
{
    setObjectName(QStringLiteral("fmTranslate"));
    setWindowTitle(QStringLiteral("Traductions"));
    setSizeGripEnabled(true);
    Build();
    TranslateForm(this);
    resize(1100, 650);
    if (const QByteArray geometry = StoredBytes(State, "Placement"); !geometry.isEmpty())
        restoreGeometry(geometry);
    if (const QByteArray columns = StoredBytes(State, "Columns"); !columns.isEmpty())
        View->horizontalHeader()->restoreState(columns);
    if (const QByteArray split = StoredBytes(State, "Splitter"); !split.isEmpty() && !NoteEdit->isHidden())
        Splitter->restoreState(split);
}

TfmTranslate::~TfmTranslate() = default;

void TfmTranslate::Build()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbTranslate"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [&](const char* name, const QString& text, std::function<void()> act) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [act = std::move(act)] { act(); });
        bar->addWidget(b);
        Buttons.push_back(b);
        return b;
    };
    button("tbClose", QStringLiteral("Fermer"), [this] { accept(); });
    bar->addSeparator();
    button("tbAdd", QStringLiteral("Ajouter"), [this] { AddRecord(); });
    button("tbDelete", QStringLiteral("Supprimer"), [this] { DeleteCurrent(); });
    button("tbEdit", QStringLiteral("Modifier"), [this] { EditCurrent(); });
    bar->addSeparator();
    button("tbDeleteFullDuplicate", QStringLiteral("Effacer les doublons"), [this] { DeleteFullDuplicates(); });
    button("tsFindNextDuplicate", QStringLiteral("Doublon suivant"), [this] { FindNextDuplicate(); });
    bar->addSeparator();
    button("tbCopy", QStringLiteral("Post-it"), [this] { CopyToNote(); });
    layout->addWidget(bar);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("Filtre"));
    filterLabel->setObjectName(QStringLiteral("la__TransFilter"));
    FilterEdit = new QLineEdit;
    FilterEdit->setObjectName(QStringLiteral("edFilter"));
    FilterEdit->setClearButtonEnabled(true);
    filterLabel->setBuddy(FilterEdit);
    ScopeCombo = new QComboBox;
    ScopeCombo->setObjectName(QStringLiteral("cb__TransFilterScope"));
    ScopeCombo->addItems({QStringLiteral("Partout"), QStringLiteral("Identifiant"), QStringLiteral("Origine"),
                          QStringLiteral("Français"), QStringLiteral("Allemand"), QStringLiteral("Anglais"),
                          QStringLiteral("Italien")});
    MissingCheck = new QCheckBox(QStringLiteral("Textes manquants seulement"));
    MissingCheck->setObjectName(QStringLiteral("cb__TransMissingOnly"));
    CountLabel = new QLabel;
    CountLabel->setObjectName(QStringLiteral("laCount"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(FilterEdit, 1);
    filterRow->addWidget(ScopeCombo);
    filterRow->addWidget(MissingCheck);
    filterRow->addWidget(CountLabel);
    layout->addLayout(filterRow);

    DictModel = new TDictionaryModel(Dico, Service, this);
    View = new QTableView;
    View->setObjectName(QStringLiteral("dgTranslate"));
    View->setModel(DictModel);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    View->setSortingEnabled(true);
    View->sortByColumn(TDictionaryModel::kIdentColumn, Qt::AscendingOrder);
    View->setWordWrap(false);
    View->verticalHeader()->setDefaultSectionSize(View->fontMetrics().height() + 6);
    View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    View->verticalHeader()->hide();
    View->horizontalHeader()->setSectionsClickable(true);
    View->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {170, 130, 140, 170, 170, 170, 170};
    for (int c = 0; c < 7; ++c)
        View->setColumnWidth(c, widths[c]);
    QPalette p = View->palette();
    p.setColor(QPalette::Highlight, Resolve(Service.Colours().SelectedBackground));
    p.setColor(QPalette::HighlightedText, Resolve(Service.Colours().SelectedText));
    View->setPalette(p);
    connect(View, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        SetCurrentRow(i.row());
        EditCurrent();
        View->setCurrentIndex(DictModel->index(CurrentRow(), i.column()));
    });

    NoteEdit = new QTextEdit;
    NoteEdit->setObjectName(QStringLiteral("reNote"));
    NoteEdit->setLineWrapMode(QTextEdit::NoWrap);
    QPalette notePalette = NoteEdit->palette();
    notePalette.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    notePalette.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
    NoteEdit->setPalette(notePalette);
    NoteEdit->setHtml(NoteContent());
    NoteEdit->setVisible(!NoteEdit->toPlainText().isEmpty());
    Splitter = new QSplitter(Qt::Horizontal);
    Splitter->setObjectName(QStringLiteral("spNote"));
    Splitter->addWidget(View);
    Splitter->addWidget(NoteEdit);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    layout->addWidget(Splitter, 1);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        FilterEdit->setFocus();
        FilterEdit->selectAll();
    });

    FilterTimer = new QTimer(this);
    FilterTimer->setSingleShot(true);
    FilterTimer->setInterval(350);
    connect(FilterTimer, &QTimer::timeout, this, &TfmTranslate::ApplyFilter);
    connect(FilterEdit, &QLineEdit::textChanged, FilterTimer, qOverload<>(&QTimer::start));
    connect(ScopeCombo, &QComboBox::currentIndexChanged, this, &TfmTranslate::ApplyFilter);
    connect(MissingCheck, &QCheckBox::toggled, this, &TfmTranslate::ApplyFilter);
    connect(DictModel, &QAbstractItemModel::modelReset, this, &TfmTranslate::UpdateCount);
    connect(DictModel, &QAbstractItemModel::rowsRemoved, this, &TfmTranslate::UpdateCount);
}

void TfmTranslate::AfterTranslate(int)
{
    const std::pair<const char*, std::pair<const char*, const char*>> hints[] = {
        {"tbClose", {"TransCloseHint", "Fermer et mettre à jour"}},
        {"tbAdd", {"TransAddHint", "Ajouter une traduction"}},
        {"tbDelete", {"TransDeleteHint", "Supprimer la ligne courante"}},
        {"tbEdit", {"TransEditHint", "Modifier la ligne courante"}},
        {"tbDeleteFullDuplicate", {"TransDeleteDuplicatesHint", "Supprimer les doublons complets"}},
        {"tsFindNextDuplicate", {"TransFindDuplicateHint", "Chercher le prochain doublon"}},
        {"tbCopy", {"TransCopyHint", "Copier la ligne courante dans le post-it"}},
    };
    const std::pair<const char*, std::pair<const char*, const char*>> captions[] = {
        {"tbClose", {"TransClose", "&Fermer"}},
        {"tbAdd", {"TransAdd", "&Ajouter"}},
        {"tbDelete", {"TransDelete", "&Supprimer"}},
        {"tbEdit", {"TransEdit", "&Modifier"}},
        {"tbDeleteFullDuplicate", {"TransDeleteDuplicates", "Effacer les doublons"}},
        {"tsFindNextDuplicate", {"TransFindDuplicate", "Doublon suivant"}},
        {"tbCopy", {"TransCopy", "Post-it"}},
    };
    for (QToolButton* b : Buttons) {
        const std::string name = S(b->objectName());
        for (const auto& [object, text] : hints)
            if (name == object)
                b->setToolTip(DictText(text.first, text.second));
        for (const auto& [object, text] : captions)
            if (name == object)
                b->setText(DictText(text.first, text.second));
    }
    FilterEdit->setPlaceholderText(DictText("TransFilterHint", "Identifiant ou texte à chercher"));
    DictModel->Retranslate();
    UpdateCount();
}

void TfmTranslate::UpdateCount()
{
    CountLabel->setText(QStringLiteral("%1 / %2").arg(DictModel->rowCount()).arg(Dico.RecordCount()));
}

void TfmTranslate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Shown)
        return;
    Shown = true;
    View->sortByColumn(TDictionaryModel::kIdentColumn, Qt::AscendingOrder);
    SetCurrentRow(0);
    View->setFocus();
}

void TfmTranslate::done(int result)
{
    FilterTimer->stop();
    NoteContent() = NoteEdit->toPlainText().isEmpty() ? QString() : NoteEdit->toHtml();
    DictModel->SetFilter({});
    if (State != nullptr) {
        State->Set(kStateName, "Placement", saveGeometry().toBase64().toStdString());
        State->Set(kStateName, "Columns", View->horizontalHeader()->saveState().toBase64().toStdString());
        if (NoteEdit->isVisible())
            State->Set(kStateName, "Splitter", Splitter->saveState().toBase64().toStdString());
    }
    QDialog::done(result);
}

TDictRecord* TfmTranslate::CurrentRecord() const { return DictModel->Record(CurrentRow()); }

int TfmTranslate::CurrentRow() const
{
    const QModelIndex i = View->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfmTranslate::SetCurrentRow(int row)
{
    if (row < 0 || row >= DictModel->rowCount())
        return;
    const int column = View->currentIndex().isValid() ? View->currentIndex().column() : 0;
    const QModelIndex i = DictModel->index(row, column);
    View->setCurrentIndex(i);
    View->scrollTo(i);
}

void TfmTranslate::ApplyFilter()
{
    FilterTimer->stop();
    TDictRecord* keep = CurrentRecord();
    TDictionaryFilter filter;
    filter.Text = FilterEdit->text();
    filter.Scope = std::max(0, ScopeCombo->currentIndex());
    filter.MissingOnly = MissingCheck->isChecked();
    DictModel->SetFilter(filter);
    const int row = DictModel->RowOf(keep);
    SetCurrentRow(row >= 0 ? row : 0);
}

void TfmTranslate::OpenEditor(TDictRecord* record)
{
    TfmTransEditText editor(Dico, Service, record, NoteEdit->toPlainText().isEmpty() ? nullptr : NoteEdit, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    TDictRecord* written = editor.Written();
    DictModel->Refresh();
    int row = DictModel->RowOf(written);
    if (row < 0 && written != nullptr) {
        // A record the filter would hide is shown all the same, so the user sees what was written.
        FilterEdit->blockSignals(true);
        FilterEdit->clear();
        FilterEdit->blockSignals(false);
        MissingCheck->blockSignals(true);
        MissingCheck->setChecked(false);
        MissingCheck->blockSignals(false);
        ScopeCombo->blockSignals(true);
        ScopeCombo->setCurrentIndex(0);
        ScopeCombo->blockSignals(false);
        DictModel->SetFilter({});
        row = DictModel->RowOf(written);
    }
    SetCurrentRow(row);
}

void TfmTranslate::AddRecord() { OpenEditor(nullptr); }

void TfmTranslate::EditCurrent()
{
    if (TDictRecord* record = CurrentRecord())
        OpenEditor(record);
}

void TfmTranslate::DeleteCurrent()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TMessageRequest ask{QMessageBox::Warning, DictText("rscWarning", "Avertissement"),
                              DictText("TransAskDelete", "Voulez-vous vraiment supprimer cette traduction ?"),
                              QMessageBox::Yes | QMessageBox::No};
    if (ShowMessage(this, ask) != QMessageBox::Yes)
        return;
    DictModel->DeleteRow(row);
    SetCurrentRow(std::min(row, DictModel->rowCount() - 1));
}

int TfmTranslate::DeleteFullDuplicates()
{
    const TMessageRequest ask{QMessageBox::Warning, DictText("rscWarning", "Avertissement"),
                              DictText("TransAskDeleteDuplicates", "Voulez-vous vraiment supprimer tous les doublons ?"),
                              QMessageBox::Yes | QMessageBox::No};
    if (ShowMessage(this, ask) == QMessageBox::No)
        return -1;
    // Identical means the identifier and every text, exactly; origin and date do not count.
    auto signature = [this](const TDictRecord& r) {
        std::string s;
        for (int c : {TDictionaryModel::kIdentColumn, 3, 4, 5, 6}) {
            s += '\0';
            const int field = DictModel->Field(c);
            if (field >= 0)
                s += r.Value(field);
        }
        return s;
    };
    int deleted = 0;
    std::string previous;
    bool first = true;
    for (int row = 0; row < DictModel->rowCount();) {
        const std::string current = signature(*DictModel->Record(row));
        if (!first && current == previous) {
            DictModel->DeleteRow(row);
            ++deleted;
        } else {
            previous = current;
            first = false;
            ++row;
        }
    }
    SetCurrentRow(0);
    ShowMessage(this, {QMessageBox::Information, DictText("rscInformation", "Information"),
                       DictText("TransDeletedCount", "Supprimés : %1").arg(deleted), QMessageBox::Ok});
    return deleted;
}

bool TfmTranslate::FindNextDuplicate()
{
    const int start = std::max(0, CurrentRow());
    for (int row = start + 1; row < DictModel->rowCount(); ++row) {
        const QString previous = DictModel->CellText(row - 1, TDictionaryModel::kIdentColumn);
        if (QString::compare(DictModel->CellText(row, TDictionaryModel::kIdentColumn), previous, Qt::CaseInsensitive) == 0) {
            SetCurrentRow(row);
            return true;
        }
    }
    SetCurrentRow(DictModel->rowCount() - 1);
    return false;
}

void TfmTranslate::CopyToNote()
{
    const TDictRecord* record = CurrentRecord();
    if (record == nullptr)
        return;
    QTextCursor cursor(NoteEdit->document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat plain = NoteEdit->currentCharFormat();
    QTextCharFormat title = plain;
    title.setFontWeight(QFont::Bold);
    title.setFontUnderline(true);
    const qreal size = NoteEdit->font().pointSizeF();
    title.setFontPointSize((size > 0 ? size : 9) + 2);
    QTextCharFormat code = plain;
    code.setFontWeight(QFont::Bold);
    cursor.insertText(Q(record->Value(Dico.IdentField())), title);
    cursor.insertText(QStringLiteral(":\n"), plain);
    const bool rtf = Dico.Bool(*record, Dico.RtfField());
    for (int n = 0; n < static_cast<int>(Service.Languages().size()); ++n) {
        cursor.insertText(Q(Service.LanguageCode(n)), code);
        cursor.insertText(QStringLiteral(":\n"), plain);
        const int field = Service.TextField(n);
        QString text = field < 0 ? QString() : Q(record->Value(field));
        if (rtf && IsRtfDocument(S(text))) {
            QTextDocument doc;
            RtfToDocument(S(text), doc);
            text = doc.toPlainText();
        }
        cursor.insertText(text + QLatin1Char('\n'), plain);
    }
    if (NoteEdit->isHidden()) {
        const int total = Splitter->width();
        NoteEdit->show();
        Splitter->setSizes({total - total / 3, total / 3});
    }
}

void EditDictionary(QWidget* parent, TWindowState* state)
{
    if (dmVaromel == nullptr)
        return;
    TfmTranslate window(dmVaromel->Dictionary(), dmVaromel->Translater(), parent, state);
    window.exec();
}

} // namespace kivo
