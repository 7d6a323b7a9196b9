/*
 * Compares cells as 64-bit numbers; a cell without one counts as 0.
 */
#include "DateItem.h"

bool DateItem::operator<(QTableWidgetItem const &other) const
{
    return data(Qt::UserRole).toLongLong() < other.data(Qt::UserRole).toLongLong();
}
