/*
 * Keeps the text of the closed box in step with the check states in a model that the box owns. A
 * press in the list reaches item_pressed, which toggles the entry; the model then emits
 * dataChanged, and model_data_changed rebuilds the text. A press on the read-only line edit is
 * caught by eventFilter and opens the list instead.
 */
#include "CheckableItemComboBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QStandardItemModel>

CheckableItemComboBox::CheckableItemComboBox(QWidget *parent)
    : LazyFillComboBox{parent}, model_{std::make_unique<QStandardItemModel>()}
{
    setModel(model_.get());
    setEditable(true);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
    setItemDelegate(new CheckableItemComboBoxStyledItemDelegate{this});
    // A read-only line edit still lets its text be selected, so a selection is dropped as soon as
    // it appears.
    connect(lineEdit(), &QLineEdit::selectionChanged, lineEdit(), &QLineEdit::deselect);
    connect(view(), &QAbstractItemView::pressed, this, &CheckableItemComboBox::item_pressed);
    connect(model_.get(), &QStandardItemModel::dataChanged, this, &CheckableItemComboBox::model_data_changed);
}

CheckableItemComboBox::~CheckableItemComboBox()
{
    // the view refers to the model: let it go first
    setModel(new QStandardItemModel{this});
}

QStandardItem *CheckableItemComboBox::addCheckItem(QString const &text, QVariant const &value, Qt::CheckState state)
{
    auto *item = new QStandardItem{text};
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setData(state, Qt::CheckStateRole);
    item->setData(value, value_role);
    model_->appendRow(item);
    // The item got its data before it joined the model, so no dataChanged was emitted for it and
    // the text must be rebuilt here.
    update_text();
    return item;
}

bool CheckableItemComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        showPopup();
        // Returning true ends the event here, so the line edit doesn't get the press.
        return true;
    }
    return false;
}

void CheckableItemComboBox::item_pressed(QModelIndex const &index)
{
    auto *item = model_->itemFromIndex(index);
    if (!item)
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CheckableItemComboBox::model_data_changed() { update_text(); }

void CheckableItemComboBox::update_text()
{
    // Values appear in row order, not in the order of ticking.
    QStringList ticked;
    for (int row = 0; row < model_->rowCount(); ++row) {
        auto const *item = model_->item(row);
        if (item->checkState() == Qt::Checked)
            ticked << item->data(value_role).toString();
    }
    lineEdit()->setText(ticked.join(QStringLiteral(", ")));
}

void CheckableItemComboBoxStyledItemDelegate::paint(QPainter *painter, QStyleOptionViewItem const &option,
                                                    QModelIndex const &index) const
{
    QStyleOptionViewItem plain{option};
    plain.showDecorationSelected = false;
    QStyledItemDelegate::paint(painter, plain, index);
}
