#pragma once
// The text editor of one dictionary record: its identifier and one editor per
// language, stacked, as plain text or, for a rich-text record, as formatted text with
// a formatting toolbar. A language whose text was not touched keeps its stored text
// byte for byte; OK writes the changed texts and dates the record, Cancel discards.
// The translators' note of the dictionary editor is shown beside the editors.
#include "translation/Translater.h"

#include <QDialog>

#include <vector>

class QAbstractButton;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace kivo {

// TfmTransEditText: the text editor of one dictionary record. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmTransEditText : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    // `record` null adds a new record on OK; `note` (may be null) is the dictionary
    // editor's note, shown read-only when it holds anything.
    TfmTransEditText(TDictionary& dictionary, TTranslater& translater, TDictRecord* record, QTextEdit* note,
                     QWidget* parent = nullptr);
    ~TfmTransEditText() override;
    void AfterTranslate(int language) override;

    bool RichText() const { return Rich; }
    // The record written by OK (the new one when adding); null before.
    TDictRecord* Written() const { return Result; }
    // The rich-text editor that the toolbar acts on; null in plain mode.
    QTextEdit* CurrentEditor() const { return Current; }
    // Replaces the current editor's content by the first language's text.
    void CopyFirst();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Build();
    void BuildToolbar();
    void Load();
    bool Save();
    QString Content(std::size_t n) const;
    void SetCurrent(QTextEdit* editor);
    void MirrorFormat(const QTextCharFormat& format);
    void ApplyFormat(const QTextCharFormat& format);
    void ApplyAlignment(int tag);

    TDictionary& Dico;
    TTranslater& Service;
    TDictRecord* Rec;
    TDictRecord* Result = nullptr;
    QTextEdit* SourceNote;
    bool Rich = false;
    bool Updating = false;
    QLineEdit* IdentEdit = nullptr;
    QLabel* DateLabel = nullptr;
    QLabel* CurrentLabel = nullptr;
    QToolBar* Toolbar = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* EditorSplitter = nullptr;
    QTextEdit* NotePane = nullptr;
    std::vector<QWidget*> Panels;
    std::vector<QTextEdit*> RichEditors;
    std::vector<QPlainTextEdit*> PlainEditors;
    std::vector<QString> Loaded;  // each editor's content as loaded, to tell a change
    QTextEdit* Current = nullptr;
    QFontComboBox* FontName = nullptr;
    QComboBox* FontSize = nullptr;
    QToolButton* FontColour = nullptr;
    QToolButton* Bold = nullptr;
    QToolButton* Italic = nullptr;
    QToolButton* Underline = nullptr;
    QToolButton* AlignButtons[3] = {};
    QToolButton* Superscript = nullptr;
    QToolButton* Subscript = nullptr;
};

} // namespace kivo
