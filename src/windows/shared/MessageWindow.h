#pragma once
// The long-message window: a title, a read-only text the user can search and copy,
// and one button per caption. Used for the list of load problems at start.
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QLineEdit;

namespace kivo {

// TfmBigMessage: the long-message window. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmBigMessage : public QDialog {
    Q_OBJECT
public:
    TfmBigMessage(const QString& title, const QString& text, const QStringList& buttons, QWidget* parent = nullptr);
    // Index of the button pressed; -1 when the window was closed otherwise.
    int Pressed() const { return PressedButton; }

private:
    void Find();

    QPlainTextEdit* Text;
    QLineEdit* FindEdit;
    int PressedButton = -1;
};

// Shows the window modally; answers the index of the pressed button (-1 when closed).
// Tests answer it through the message answerer (the request's title and text).
int ShowBigMessage(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons);

} // namespace kivo
