#pragma once
// The date cell of the message table: it sorts by the whole seconds since 1970-01-01 UTC kept
// under its user role, not by its text.
#include <QTableWidgetItem>

class DateItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(QTableWidgetItem const &other) const override;
};
