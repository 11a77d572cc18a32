#pragma once
// Small composite widgets the windows share: a radio group with item texts (one
// caption, one button per item, an index), and a combo box whose items carry check
// boxes (the kind filter of the construction list).
#include <QComboBox>
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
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

} // namespace kivo
