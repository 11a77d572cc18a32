#pragma once
// Small composite widgets the windows share: a radio group with item texts (one
// caption, one button per item, an index), a combo box whose items carry check
// boxes (the kind filter of the construction list), and the frame of the wizards.
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <initializer_list>

class QButtonGroup;
class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kivo {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& objectName, const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    // The item texts, in order.
    QStringList Items() const;
    void SetItems(const QStringList& items);
    // The checked item; -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    // A user's or the program's change of the checked item.
    void ItemIndexChanged(int index);

private:
    QButtonGroup* Group;
    QVBoxLayout* Layout;
};

class TCheckedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCheckedComboBox(QWidget* parent = nullptr);
    void AddCheckItem(const QString& text, bool checked);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);

signals:
    void CheckedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateText();
};

// A list in which typing jumps to the row the matcher answers for what was typed so
// far (the keys of one burst of typing add up, as in the platform's own lists).
class TIncrementalSearchView : public QTreeView {
    Q_OBJECT
public:
    // The visible row whose text starts with the typed text; -1 when none.
    using TMatcher = std::function<int(const QString& typed)>;
    explicit TIncrementalSearchView(QWidget* parent = nullptr) : QTreeView(parent) {}
    void SetMatcher(TMatcher matcher) { Matcher = std::move(matcher); }
    void keyboardSearch(const QString& search) override;

private:
    TMatcher Matcher;
    QString Typed;
    QElapsedTimer LastKey;
};

// A label with its object name (the dictionary key comes from it) and its buddy.
QLabel* NewLabel(const char* name, const QString& text, QWidget* buddy = nullptr);

// The title and subtitle lines of a wizard ("laPageTitle" bold and a quarter larger,
// "laPageSubtitle" wrapped).
struct TWizardHeading {
    QLabel* Title = nullptr;
    QLabel* Subtitle = nullptr;
};
// Lays out a wizard dialog: its heading over the pages, and below them a row with the
// widget on the left (may be none), a stretch and the buttons. Answers the heading.
TWizardHeading LayOutWizard(QDialog* dialog, QStackedWidget* pages, QWidget* left,
                            std::initializer_list<QPushButton*> buttons);

} // namespace kivo
