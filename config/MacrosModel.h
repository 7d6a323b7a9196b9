#pragma once
// The saved-message list of the settings dialog: a string-list model whose rows take no drops
// onto themselves, so a drag always lands between rows and moves them instead of overwriting
// one, and the delegate that edits a row in a line edit taking the message alphabet only.
#include <QRegularExpression>
#include <QStringListModel>
#include <QStyledItemDelegate>

class RearrangableMacrosModel final : public QStringListModel
{
    Q_OBJECT

public:
    using QStringListModel::QStringListModel;

    // The string-list flags without drop-enabled for an item; the root keeps them.
    Qt::ItemFlags flags(QModelIndex const &) const override;
};

class MessageItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    MessageItemDelegate(QRegularExpression alphabet, QObject *parent = nullptr);

    // A frameless line edit validated by the alphabet; what is typed keeps its case.
    QWidget *createEditor(QWidget *parent, QStyleOptionViewItem const &, QModelIndex const &) const override;

private:
    QRegularExpression alphabet_;
};
