/*
 * Edits one dictionary record: its identifier and one text per language, either as plain text or,
 * for a record whose RTF flag is set, as rich text with a formatting toolbar. Build lays out one
 * panel per language, plus a read-only copy of the caller's note beside them. Load fills the
 * editors and keeps a snapshot of each text in Loaded. When the dialog is accepted, done calls
 * Save, which writes back only the texts that changed. Toolbar commands act through ApplyFormat
 * and ApplyAlignment on the Current editor, while MirrorFormat shows the cursor's format on the
 * toolbar; the Updating flag stops these two paths from feeding each other. The window's placement
 * is kept in a function-local static, shared by every editor opened during the run.
 */
#include "windows/translation/RecordEditor.h"

#include "windows/translation/RtfText.h"
#include "windows/shared/Seams.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivo {
namespace {

// Where the editor was last placed, for the rest of the run.
struct TPlacement {
    // False until an editor first closes; showEvent restores the geometry and splitter state only
    // once this is true.
    bool Stored = false;
    QRect Geometry;
    QByteArray Splitter;
};
// A function-local static, built on first call and shared by every editor dialog for the rest of
// the run; it is not written anywhere between runs.
TPlacement& Placement()
{
    static TPlacement placement;
    return placement;
}

// Both scroll bars stay visible; since the editors never wrap, long lines scroll sideways.
void SetupEditor(QAbstractScrollArea* editor)
{
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

} // namespace

// Rich is decided before Build, because Build uses it to choose the editor kind and whether a
// toolbar exists.
TfmTransEditText::TfmTransEditText(TDictionary& dictionary, TTranslater& translater, TDictRecord* record,
                                   QTextEdit* note, QWidget* parent)
    : QDialog(parent), Dico(dictionary), Service(translater), Rec(record), SourceNote(note)
{
    setObjectName(QStringLiteral("fmTransEditText"));
    setSizeGripEnabled(true);
    // A new record (null) is always edited as plain text, and Save also clears the RTF flag of a
    // record it appends.
    Rich = Rec != nullptr && Dico.Bool(*Rec, Dico.RtfField());
    Build();
    TranslateForm(this);
    Load();
    resize(900, 620);
}

TfmTransEditText::~TfmTransEditText() = default;

void TfmTransEditText::Build()
{
    auto* layout = new QVBoxLayout(this);
    auto* identRow = new QHBoxLayout;
    IdentEdit = new QLineEdit;
    IdentEdit->setObjectName(QStringLiteral("edIdent"));
    auto* identLabel = new QLabel(QStringLiteral("Identifiant"));
    identLabel->setObjectName(QStringLiteral("la__TransIdent"));
    identLabel->setBuddy(IdentEdit);
    identRow->addWidget(identLabel);
    identRow->addWidget(IdentEdit, 1);
    layout->addLayout(identRow);

    // BuildToolbar adds itself to the dialog's layout, so it must run after that layout exists;
    // this places the toolbar between the identifier row and the editors.
    if (Rich)
        BuildToolbar();

    EditorSplitter = new QSplitter(Qt::Vertical);
    EditorSplitter->setObjectName(QStringLiteral("sbEditors"));
    // Panels, RichEditors and PlainEditors all share the index n, which Load and Save pass to
    // TextField to find the language's dictionary column.
    const int languages = static_cast<int>(Service.Languages().size());
    for (int n = 0; n < languages; ++n) {
        // The language's name in the current language ("fld_txt" + n, as the grid's column titles).
        auto* panel = new QGroupBox(DictText("fld_txt" + std::to_string(n), Service.LanguageName(n)));
        panel->setObjectName(QStringLiteral("paTxt%1").arg(n));
        panel->setMinimumHeight(20);
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(2, 2, 2, 2);
        if (Rich) {
            auto* e = new QTextEdit;
            e->setObjectName(QStringLiteral("reTxt%1").arg(n));
            e->setLineWrapMode(QTextEdit::NoWrap);
            e->setTabChangesFocus(false);
            e->setAcceptRichText(true);
            SetupEditor(e);
            // Either signal makes this editor Current and refreshes the toolbar. The toolbar
            // therefore always acts on the last editor where the cursor moved or the format
            // changed.
            connect(e, &QTextEdit::currentCharFormatChanged, this, [this, e](const QTextCharFormat& f) {
                SetCurrent(e);
                MirrorFormat(f);
            });
            connect(e, &QTextEdit::cursorPositionChanged, this, [this, e] {
                SetCurrent(e);
                MirrorFormat(e->currentCharFormat());
            });
            RichEditors.push_back(e);
            inner->addWidget(e);
        } else {
            auto* e = new QPlainTextEdit;
            e->setObjectName(QStringLiteral("meTxt%1").arg(n));
            e->setLineWrapMode(QPlainTextEdit::NoWrap);
            e->setTabChangesFocus(false);
            SetupEditor(e);
            PlainEditors.push_back(e);
            inner->addWidget(e);
        }
        Panels.push_back(panel);
        EditorSplitter->addWidget(panel);
    }
    // Stays hidden unless Load finds text in the caller's note.
    NotePane = new QTextEdit;
    NotePane->setObjectName(QStringLiteral("reNote"));
    NotePane->setReadOnly(true);
    NotePane->setLineWrapMode(QTextEdit::NoWrap);
    NotePane->hide();
    MainSplitter = new QSplitter(Qt::Horizontal);
    MainSplitter->setObjectName(QStringLiteral("spNote"));
    MainSplitter->addWidget(EditorSplitter);
    MainSplitter->addWidget(NotePane);
    // The editors take three quarters of any extra width and the note takes one quarter.
    MainSplitter->setStretchFactor(0, 3);
    MainSplitter->setStretchFactor(1, 1);
    layout->addWidget(MainSplitter, 1);

    auto* bottom = new QHBoxLayout;
    DateLabel = new QLabel;
    DateLabel->setObjectName(QStringLiteral("laUpdated"));
    CurrentLabel = new QLabel;
    CurrentLabel->setObjectName(QStringLiteral("laCurrentEditor"));
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bb__Ok"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("&Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bb__Cancel"));
    // Accepting goes through done, which keeps the dialog open when Save refuses.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(DateLabel);
    bottom->addWidget(CurrentLabel, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
}

void TfmTransEditText::BuildToolbar()
{
    Toolbar = new QToolBar;
    Toolbar->setObjectName(QStringLiteral("tbFormat"));
    layout()->addWidget(Toolbar);
    FontName = new QFontComboBox;
    FontName->setObjectName(QStringLiteral("cbFontName"));
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        ApplyFormat(f);
    });
    FontSize = new QComboBox;
    FontSize->setObjectName(QStringLiteral("cbFontSize"));
    FontSize->setEditable(true);
    // The list only offers sizes; because the box is editable, any number can be typed.
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        FontSize->addItem(QString::number(size));
    // In an editable combo this fires on each keystroke, so typing "14" applies size 1 and then
    // 14. Text that is not a number, or a size of zero or less, is ignored.
    connect(FontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        bool ok = false;
        const double size = text.toDouble(&ok);
        if (!ok || size <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        ApplyFormat(f);
    });
    Toolbar->addWidget(FontName);
    Toolbar->addWidget(FontSize);
    auto tool = [this](const char* name, const QString& text, bool checkable) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setCheckable(checkable);
        Toolbar->addWidget(b);
        return b;
    };
    FontColour = tool("tbFontColor", QStringLiteral("A"), false);
    // The colour dialog opens on the current editor's text colour; a cancelled dialog returns an
    // invalid colour and nothing changes.
    connect(FontColour, &QToolButton::clicked, this, [this] {
        if (Current == nullptr)
            return;
        const QColor c = QColorDialog::getColor(Current->textColor(), this);
        if (!c.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(c);
        ApplyFormat(f);
    });
    Toolbar->addSeparator();
    // The letters are French style initials; AfterTranslate replaces them with the current
    // language's initials.
    Bold = tool("tbBold", QStringLiteral("G"), true);
    QFont boldFont = Bold->font();
    boldFont.setBold(true);
    Bold->setFont(boldFont);
    // toggled also fires when MirrorFormat sets the check state, but ApplyFormat ignores those
    // calls while Updating is true.
    connect(Bold, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        ApplyFormat(f);
    });
    Italic = tool("tbItalic", QStringLiteral("I"), true);
    connect(Italic, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        ApplyFormat(f);
    });
    Underline = tool("tbUnderline", QStringLiteral("S"), true);
    connect(Underline, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        ApplyFormat(f);
    });
    Toolbar->addSeparator();
    // Ids 0, 1 and 2 match the order of the align array in ApplyAlignment: left, right, centre.
    auto* alignGroup = new QButtonGroup(this);
    const char* alignNames[] = {"tbAlignLeft", "tbAlignRight", "tbAlignCenter"};
    const QString alignTexts[] = {QStringLiteral("\u2190"), QStringLiteral("\u2192"), QStringLiteral("\u2194")};
    for (int tag = 0; tag < 3; ++tag) {
        AlignButtons[tag] = tool(alignNames[tag], alignTexts[tag], true);
        alignGroup->addButton(AlignButtons[tag], tag);
    }
    connect(alignGroup, &QButtonGroup::idClicked, this, &TfmTransEditText::ApplyAlignment);
    Toolbar->addSeparator();
    Superscript = tool("tbSuperscript", QStringLiteral("x\u00B2"), true);
    Subscript = tool("tbSubscript", QStringLiteral("x\u2082"), true);
    // Both may be up; pressing one releases the other.
    auto vertical = [this](QToolButton* pressed, QToolButton* other, QTextCharFormat::VerticalAlignment align) {
        // These handlers hang on clicked, so only user clicks reach them. For example, pressing
        // Superscript while Subscript is up releases Subscript with its signals blocked and
        // applies superscript. Releasing Superscript applies normal alignment.
        if (Updating)
            return;
        QTextCharFormat f;
        if (pressed->isChecked()) {
            const QSignalBlocker block(other);
            other->setChecked(false);
            f.setVerticalAlignment(align);
        } else {
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        }
        ApplyFormat(f);
    };
    connect(Superscript, &QToolButton::clicked, this,
            [this, vertical] { vertical(Superscript, Subscript, QTextCharFormat::AlignSuperScript); });
    connect(Subscript, &QToolButton::clicked, this,
            [this, vertical] { vertical(Subscript, Superscript, QTextCharFormat::AlignSubScript); });
    Toolbar->addSeparator();
    auto* copyFirst = tool("tblCopyFirst", QStringLiteral("Copier le français"), false);
    connect(copyFirst, &QToolButton::clicked, this, &TfmTransEditText::CopyFirst);
}

void TfmTransEditText::AfterTranslate(int)
{
    // Only a rich editor has a toolbar. Each entry pairs a widget's object name with a translation
    // key and the French text used as a fallback.
    if (Toolbar != nullptr) {
        const std::pair<const char*, std::pair<const char*, const char*>> hints[] = {
            {"cbFontName", {"TransFontNameHint", "Police"}},
            {"cbFontSize", {"TransFontSizeHint", "Taille de la police"}},
            {"tbFontColor", {"TransFontColorHint", "Couleur du texte"}},
            {"tbBold", {"TransBoldHint", "Gras"}},
            {"tbItalic", {"TransItalicHint", "Italique"}},
            {"tbUnderline", {"TransUnderlineHint", "Souligné"}},
            {"tbAlignLeft", {"TransAlignLeftHint", "Aligner à gauche"}},
            {"tbAlignRight", {"TransAlignRightHint", "Aligner à droite"}},
            {"tbAlignCenter", {"TransAlignCenterHint", "Centrer"}},
            {"tbSuperscript", {"TransSuperscriptHint", "Exposant"}},
            {"tbSubscript", {"TransSubscriptHint", "Indice"}},
            {"tblCopyFirst", {"TransCopyFirstHint", "Remplacer ce texte par le texte français"}},
        };
        for (const auto& [name, text] : hints)
            if (auto* w = Toolbar->findChild<QWidget*>(QString::fromLatin1(name)))
                w->setToolTip(DictText(text.first, text.second));
        Toolbar->findChild<QToolButton*>(QStringLiteral("tblCopyFirst"))
            ->setText(DictText("TransCopyFirst", "Copier le français"));
        // The style buttons show the initial of the style's name in the language.
        Bold->setText(DictText("TransBold", "G"));
        Italic->setText(DictText("TransItalic", "I"));
        Underline->setText(DictText("TransUnderline", "S"));
        // The labels are drawn in the style they stand for; the bold font is set in BuildToolbar.
        QFont italic = Italic->font();
        italic.setItalic(true);
        Italic->setFont(italic);
        QFont underline = Underline->font();
        underline.setUnderline(true);
        Underline->setFont(underline);
    }
}

void TfmTransEditText::Load()
{
    // Updating stays true throughout, so format signals raised while the texts are filled change
    // neither the toolbar nor the documents.
    Updating = true;
    // Answers an empty string when there is no record or the field is negative.
    const auto value = [this](int field) { return Rec != nullptr && field >= 0 ? Rec->Value(field) : std::string(); };
    IdentEdit->setText(Q(value(Dico.IdentField())));
    if (Rec == nullptr)
        setWindowTitle(DictText("TransNewRecord", "Nouvelle traduction"));
    else
        setWindowTitle(Q(value(Dico.IdentField())) + QStringLiteral(" (") + Q(value(Dico.CreateInfoField())) +
                       QStringLiteral(")"));
    DateLabel->setText(Q(value(Dico.MajField())));
    for (std::size_t n = 0; n < Panels.size(); ++n) {
        const std::string text = value(Service.TextField(static_cast<int>(n)));
        if (Rich) {
            QTextEdit* e = RichEditors[n];
            const TRtfRead read = RtfToDocument(text, *e->document());
            // When the stored RTF holds things the editor cannot show, the panel title says so and
            // the tooltip lists the dropped parts.
            if (!read.Complete) {
                // The stored text holds more than the editor shows; it stays as stored unless rewritten.
                auto* panel = static_cast<QGroupBox*>(Panels[n]);
                panel->setTitle(panel->title() + QStringLiteral(" \u2014 ") +
                                DictText("TransRtfKept", "mise en forme conservée tant que le texte n'est pas modifié"));
                panel->setToolTip(read.Dropped.join(QLatin1Char(' ')));
            }
            // Cleared after loading, so that in Save the modified flag reflects only what the user
            // did.
            e->document()->setModified(false);
        } else {
            PlainEditors[n]->setPlainText(Q(text));
            PlainEditors[n]->document()->setModified(false);
        }
    }
    if (SourceNote != nullptr && !SourceNote->toPlainText().isEmpty()) {
        NotePane->setHtml(SourceNote->toHtml());
        NotePane->show();
    }
    // The snapshot is taken after every editor is filled; Save compares Content(n) against it.
    for (std::size_t n = 0; n < Panels.size(); ++n)
        Loaded.push_back(Content(n));
    // Gives the toolbar a target before the user clicks into any editor.
    if (Rich && !RichEditors.empty())
        SetCurrent(RichEditors.front());
    Updating = false;
}

// The placement is restored after the base show, so from the second opening onward it overrides
// the constructor's 900×620 size.
void TfmTransEditText::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const TPlacement& p = Placement();
    if (p.Stored) {
        setGeometry(p.Geometry);
        MainSplitter->restoreState(p.Splitter);
    }
    if (Rich && !RichEditors.empty())
        RichEditors.front()->setFocus();
    else if (!PlainEditors.empty())
        PlainEditors.front()->setFocus();
}

// An accept whose Save fails returns early, leaving the dialog open and the placement unsaved. A
// cancel, or an accept that saves, stores the geometry and splitter state for the next editor.
void TfmTransEditText::done(int result)
{
    if (result == QDialog::Accepted && !Save())
        return;
    TPlacement& p = Placement();
    p.Stored = true;
    p.Geometry = geometry();
    p.Splitter = MainSplitter->saveState();
    QDialog::done(result);
}

bool TfmTransEditText::Save()
{
    // The identifier is trimmed first, so one made only of spaces counts as empty and is refused
    // with an error.
    const std::string ident = S(IdentEdit->text().trimmed());
    if (ident.empty()) {
        ShowError(this, DictText("TransNoIdent", "Une traduction a besoin d'un identifiant."));
        return false;
    }
    TDictRecord* record = Rec;
    if (record == nullptr) {
        // With no record given, one is appended only now that the identifier has passed, so a
        // refused save adds nothing.
        record = &Dico.Append();
        Dico.SetBool(*record, Dico.RtfField(), false);
    }
    if (record->Value(Dico.IdentField()) != ident)
        Dico.SetValue(*record, Dico.IdentField(), ident);
    for (std::size_t n = 0; n < Panels.size(); ++n) {
        const int field = Service.TextField(static_cast<int>(n));
        // A language whose text field is negative has nowhere to store its text and is skipped.
        if (field < 0)
            continue;
        // A text the user did not touch stays exactly as stored (line ends, RTF the editor does not show).
        const bool changed = Rich ? RichEditors[n]->document()->isModified() : PlainEditors[n]->document()->isModified();
        // A text is written if its document is flagged modified or its content differs from the
        // load-time snapshot; otherwise the stored value is kept byte for byte.
        if (!changed && Content(n) == Loaded[n])
            continue;
        if (Rich) {
            const QTextDocument* doc = RichEditors[n]->document();
            // An emptied rich editor stores an empty string rather than the RTF of an empty
            // document.
            Dico.SetValue(*record, field, doc->toPlainText().isEmpty() ? std::string() : DocumentToRtf(*doc));
        } else {
            Dico.SetValue(*record, field, S(PlainEditors[n]->toPlainText()));
        }
    }
    // The record is touched on every successful save, even if no field changed. Result is set to
    // the record that was edited or appended.
    Dico.Touch(*record);
    Result = record;
    return true;
}

QString TfmTransEditText::Content(std::size_t n) const
{
    // Rich editors compare as HTML, so a change that only touches the formatting still counts as a
    // change.
    return Rich ? RichEditors[n]->toHtml() : PlainEditors[n]->toPlainText();
}

void TfmTransEditText::SetCurrent(QTextEdit* editor)
{
    // Nothing to do for the same editor. Otherwise the label names the editor by its object name,
    // for example reTxt1 for the second language.
    if (Current == editor)
        return;
    Current = editor;
    CurrentLabel->setText(editor != nullptr ? DictText("TransCurrentEditor", "Texte courant : %1").arg(editor->objectName())
                                            : QString());
}

void TfmTransEditText::MirrorFormat(const QTextCharFormat& format)
{
    if (Toolbar == nullptr || Current == nullptr)
        return;
    // Updating makes the toggles and combo changes below skip ApplyFormat, so showing a format
    // never re-applies it.
    Updating = true;
    Bold->setChecked(format.fontWeight() >= QFont::Bold);
    Italic->setChecked(format.fontItalic());
    Underline->setChecked(format.fontUnderline());
    // A format with no point size (0) falls back to the editor's own font size; families fall back
    // the same way.
    const double size = format.fontPointSize() > 0 ? format.fontPointSize() : Current->font().pointSizeF();
    FontSize->setCurrentText(QString::number(size));
    const QStringList families = format.fontFamilies().toStringList();
    FontName->setCurrentFont(QFont(families.isEmpty() ? Current->font().family() : families.first()));
    Superscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    Subscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    const Qt::Alignment a = Current->alignment();
    // The left button is checked whenever neither right nor centre is set, so any other alignment
    // shows as left.
    AlignButtons[0]->setChecked(!(a & (Qt::AlignRight | Qt::AlignHCenter)));
    AlignButtons[1]->setChecked((a & Qt::AlignRight) != 0);
    AlignButtons[2]->setChecked((a & Qt::AlignHCenter) != 0);
    QPixmap swatch(12, 4);
    // The swatch shows the format's foreground, or the palette's text colour when the format sets
    // no brush.
    swatch.fill(format.foreground().style() != Qt::NoBrush ? format.foreground().color() : Current->palette().text().color());
    FontColour->setIcon(QIcon(swatch));
    Updating = false;
}

void TfmTransEditText::ApplyFormat(const QTextCharFormat& format)
{
    if (Current == nullptr || Updating)
        return;
    QTextCursor cursor = Current->textCursor();
    // With a selection the format is merged into the selected text; without one, it becomes the
    // format for the next characters typed.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        Current->mergeCurrentCharFormat(format);
    // The document is flagged modified so that Save writes the text even when only its format
    // changed.
    Current->document()->setModified(true);
}

void TfmTransEditText::ApplyAlignment(int tag)
{
    if (Current == nullptr || Updating)
        return;
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // Out-of-range tags are clamped to 0–2. AlignAbsolute keeps left and right literal even in a
    // right-to-left layout.
    Current->setAlignment(align[std::clamp(tag, 0, 2)] | Qt::AlignAbsolute);
    Current->document()->setModified(true);
}

void TfmTransEditText::CopyFirst()
{
    // Does nothing without a current editor, or when the current editor is the first one (the
    // French text itself).
    if (Current == nullptr || RichEditors.empty() || Current == RichEditors.front())
        return;
    // The current editor gets a copy of the first language's document, owned by that editor, and
    // it is flagged modified so that Save writes it.
    Current->setDocument(RichEditors.front()->document()->clone(Current));
    Current->document()->setModified(true);
}

} // namespace kivo
