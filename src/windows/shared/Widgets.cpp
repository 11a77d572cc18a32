#include "windows/shared/Widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QVBoxLayout>

namespace kivo {

TRadioGroup::TRadioGroup(const QString& objectName, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Group(new QButtonGroup(this)), Layout(new QVBoxLayout(this))
{
    setObjectName(objectName);
    SetItems(items);
    connect(Group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit ItemIndexChanged(id);
    });
}

QStringList TRadioGroup::Items() const
{
    QStringList list;
    for (QAbstractButton* b : Group->buttons())
        list << b->text();
    return list;
}

void TRadioGroup::SetItems(const QStringList& items)
{
    const QList<QAbstractButton*> buttons = Group->buttons();
    if (buttons.size() == items.size()) {
        for (int i = 0; i < items.size(); ++i)
            buttons[i]->setText(items[i]);
        return;
    }
    const int keep = ItemIndex();
    for (QAbstractButton* b : buttons) {
        Group->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        Group->addButton(b, i);
        Layout->addWidget(b);
    }
    if (keep >= 0)
        SetItemIndex(keep);
}

int TRadioGroup::ItemIndex() const { return Group->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = Group->button(index))
        b->setChecked(true);
}

TCheckedComboBox::TCheckedComboBox(QWidget* parent) : QComboBox(parent)
{
    setModel(new QStandardItemModel(this));
    view()->viewport()->installEventFilter(this);
    // The closed box shows the checked items, not a current item.
    setEditable(false);
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] {
        UpdateText();
        emit CheckedChanged();
    });
}

void TCheckedComboBox::AddCheckItem(const QString& text, bool checked)
{
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    static_cast<QStandardItemModel*>(model())->appendRow(item);
    UpdateText();
}

bool TCheckedComboBox::Checked(int index) const
{
    return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckedComboBox::SetChecked(int index, bool checked)
{
    setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool TCheckedComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // A click on an item toggles it and keeps the list open, as a checked list does.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            SetChecked(index.row(), !Checked(index.row()));
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void TCheckedComboBox::UpdateText()
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        if (Checked(i))
            names << itemText(i).remove(QLatin1Char('&'));
    setPlaceholderText(names.join(QStringLiteral(", ")));
    setCurrentIndex(-1);
}

void TIncrementalSearchView::keyboardSearch(const QString& search)
{
    if (!LastKey.isValid() || LastKey.elapsed() > QApplication::keyboardInputInterval())
        Typed.clear();
    LastKey.restart();
    Typed += search;
    const int row = Matcher ? Matcher(Typed) : -1;
    if (row >= 0 && model() != nullptr)
        setCurrentIndex(model()->index(row, 0));
}

QLabel* NewLabel(const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    if (buddy != nullptr)
        l->setBuddy(buddy);
    return l;
}

TWizardHeading LayOutWizard(QDialog* dialog, QStackedWidget* pages, QWidget* left,
                            std::initializer_list<QPushButton*> buttons)
{
    TWizardHeading h;
    h.Title = new QLabel;
    h.Title->setObjectName(QStringLiteral("laPageTitle"));
    QFont big = h.Title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    h.Title->setFont(big);
    h.Subtitle = new QLabel;
    h.Subtitle->setObjectName(QStringLiteral("laPageSubtitle"));
    h.Subtitle->setWordWrap(true);
    auto* row = new QHBoxLayout;
    if (left != nullptr)
        row->addWidget(left);
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(h.Title);
    layout->addWidget(h.Subtitle);
    layout->addWidget(pages, 1);
    layout->addLayout(row);
    return h;
}

} // namespace kivo
