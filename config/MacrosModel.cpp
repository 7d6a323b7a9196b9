/*
 * Narrows two Qt classes for a reorderable list of messages: one removes a flag from items, the
 * other supplies a validating editor.
 */
#include "MacrosModel.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

Qt::ItemFlags RearrangableMacrosModel::flags(QModelIndex const &index) const
{
    auto const flags = QStringListModel::flags(index);
    return index.isValid() ? flags & ~Qt::ItemIsDropEnabled : flags;
}

MessageItemDelegate::MessageItemDelegate(QRegularExpression alphabet, QObject *parent)
    : QStyledItemDelegate{parent}, alphabet_{std::move(alphabet)}
{}

QWidget *MessageItemDelegate::createEditor(QWidget *parent, QStyleOptionViewItem const &, QModelIndex const &) const
{
    auto *editor = new QLineEdit{parent};
    editor->setFrame(false);
    // The editor is the validator's parent, so both are deleted together.
    editor->setValidator(new QRegularExpressionValidator{alphabet_, editor});
    return editor;
}
