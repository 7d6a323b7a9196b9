// Column visibility and sort choices of the activity tables, and their menus.
#include "UI_Constructor.h"

void UI_Constructor::buildColumnLabelMap() {}

QString UI_Constructor::columnLabel(QString const &column) const { return m_columnLabels.value(column, column); }

bool UI_Constructor::showColumn(QString const &, QString const &, bool default_) const { return default_; }

void UI_Constructor::setShowColumn(QString const &, QString const &, bool) {}

void UI_Constructor::buildShowColumnsMenu(QMenu *, QString const &) {}

QString UI_Constructor::getSortBy(QString const &key, QString const &defaultValue) const
{
    return m_sortBy.value(key, defaultValue).toString();
}

UI_Constructor::SortByReverse UI_Constructor::getSortByReverse(QString const &key, QString const &defaultValue) const
{
    return SortByReverse::fromString(getSortBy(key, defaultValue));
}

void UI_Constructor::setSortBy(QString const &key, QString const &value) { m_sortBy.insert(key, value); }

void UI_Constructor::buildSortByMenu(QMenu *, QString const &, QString const &, QList<QPair<QString, QString>> const &)
{}

void UI_Constructor::buildBandActivitySortByMenu(QMenu *) {}

void UI_Constructor::buildCallActivitySortByMenu(QMenu *) {}
