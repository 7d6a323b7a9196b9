/*
 * Maps each region to a fixed English display name and back, and offers the regions as list rows
 * whose row number is the enumerator's value. The stream operators hand over to enum_stream and
 * then keep the end marker out of the result.
 */
#include "IARURegions.h"

#include "enum_stream.h"

#include <array>

namespace {
// Indexed by enumerator, so the order must follow the enum. A surplus name does not compile, but a
// forgotten one leaves a null pointer.
constexpr std::array<char const *, IARURegions::SENTINAL> region_names{"All", "Region 1", "Region 2", "Region 3"};
}

IARURegions::IARURegions(QObject *parent) : QAbstractListModel{parent} {}

QString IARURegions::name(Region r)
{
    return r >= ALL && r < SENTINAL ? QString::fromLatin1(region_names[r]) : QString{};
}

IARURegions::Region IARURegions::value(QString const &s)
{
    // The comparison is exact and case-sensitive: "Region 2" gives R2, while "region 2" gives ALL.
    for (int r = 0; r < SENTINAL; ++r)
        if (s == QLatin1String(region_names[r]))
            return static_cast<Region>(r);
    return ALL;
}

int IARURegions::rowCount(QModelIndex const &parent) const { return parent.isValid() ? 0 : SENTINAL; }

QVariant IARURegions::data(QModelIndex const &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= SENTINAL)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return name(static_cast<Region>(index.row()));
    case Qt::EditRole:
        // Editing works with the number, unlike the frequency table, whose edit role carries the
        // name.
        return index.row();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return tr("IARU Region");
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant IARURegions::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("IARU Region");
    return QAbstractListModel::headerData(section, orientation, role);
}

QDataStream &operator<<(QDataStream &s, IARURegions::Region const &r) { return enum_stream::write(s, r); }
QDataStream &operator>>(QDataStream &s, IARURegions::Region &r)
{
    enum_stream::read(s, r);
    if (r == IARURegions::SENTINAL) // the end marker is no region: stored data naming it reads as ALL
        r = IARURegions::ALL;
    return s;
}
QString enum_to_qstring(IARURegions::Region const &r) { return enum_stream::to_qstring(r); }
