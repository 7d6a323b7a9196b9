#pragma once
// A lazily filled combo box whose entries carry check boxes: pressing an entry toggles it and
// leaves the list open, and the closed box shows the values of the ticked entries, joined by
// ", ". Each entry holds a display text, a check state and a value (Qt::UserRole + 1).

#include "LazyFillComboBox.h"

#include <QStyledItemDelegate>
#include <QVariant>

#include <memory>

class QStandardItem;
class QStandardItemModel;

class CheckableItemComboBox final : public LazyFillComboBox
{
    Q_OBJECT

public:
    static constexpr int value_role{Qt::UserRole + 1};

    explicit CheckableItemComboBox(QWidget *parent = nullptr);
    ~CheckableItemComboBox() override;

    // Appends an entry (checkable and enabled only, never selected); the model owns it.
    QStandardItem *addCheckItem(QString const &text, QVariant const &value, Qt::CheckState);

    bool eventFilter(QObject *, QEvent *) override;

    Q_SLOT void item_pressed(QModelIndex const &);
    Q_SLOT void model_data_changed();

private:
    void update_text();

    std::unique_ptr<QStandardItemModel> model_;
};

// Paints an entry as the base delegate does but without the selection colour over its check box.
class CheckableItemComboBoxStyledItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *, QStyleOptionViewItem const &, QModelIndex const &) const override;
};
