#include "windows/shared/MessageWindow.h"

#include "windows/shared/Seams.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kivo {

TfmBigMessage::TfmBigMessage(const QString& title, const QString& text, const QStringList& buttons, QWidget* parent)
    : QDialog(parent), Text(new QPlainTextEdit(this)), FindEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("fmBigMessage"));
    setWindowTitle(title);
    Text->setObjectName(QStringLiteral("meMessage"));
    Text->setReadOnly(true);
    Text->setPlainText(text);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    FindEdit->setObjectName(QStringLiteral("edFind"));
    FindEdit->setClearButtonEnabled(true);
    FindEdit->setPlaceholderText(DictText("Find_hint", "Rechercher"));
    connect(FindEdit, &QLineEdit::returnPressed, this, &TfmBigMessage::Find);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, FindEdit, [this] { FindEdit->setFocus(); FindEdit->selectAll(); });

    auto* row = new QHBoxLayout;
    row->addWidget(FindEdit, 1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(buttons[i], this);
        b->setObjectName(QStringLiteral("bbButton%1").arg(i));
        b->setDefault(i == 0);
        connect(b, &QPushButton::clicked, this, [this, i] {
            PressedButton = i;
            accept();
        });
        row->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text, 1);
    layout->addLayout(row);
    resize(640, 360);
}

void TfmBigMessage::Find()
{
    if (!Text->find(FindEdit->text())) {
        Text->moveCursor(QTextCursor::Start); // wrap around once
        Text->find(FindEdit->text());
    }
}

int ShowBigMessage(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons)
{
    TMessageRequest request{QMessageBox::Warning, title, text, QMessageBox::Ok};
    if (MessageAnswererSet())
        return ShowMessage(parent, request) == QMessageBox::Ok ? 0 : -1;
    TfmBigMessage window(title, text, buttons, parent);
    window.exec();
    return window.Pressed();
}

} // namespace kivo
