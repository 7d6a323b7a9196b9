/*
 * Translates modes to display names and back and lists them as rows numbered like the enumerators.
 * It follows the same pattern as the region model, so a new mode needs its enumerator before the
 * end marker and its name at the same place in the table.
 */
#include "Modes.h"

#include "enum_stream.h"

#include <array>

namespace {
// The end marker sets the size. An enumerator added without a name here leaves a null pointer at
// its place.
constexpr std::array<char const *, Modes::MODES_END_SENTINAL_AND_COUNT> mode_names{"All", "ZEL"};
}

Modes::Modes(QObject *parent) : QAbstractListModel{parent} {}

QString Modes::name(Mode m)
{
    return m >= ALL && m < MODES_END_SENTINAL_AND_COUNT ? QString::fromLatin1(mode_names[m]) : QString{};
}

Modes::Mode Modes::value(QString const &s)
{
    // Names are compared exactly, so "zel" does not match "ZEL" and gives ALL.
    for (int m = 0; m < MODES_END_SENTINAL_AND_COUNT; ++m)
        if (s == QLatin1String(mode_names[m]))
            return static_cast<Mode>(m);
    return ALL;
}

int Modes::rowCount(QModelIndex const &parent) const { return parent.isValid() ? 0 : MODES_END_SENTINAL_AND_COUNT; }

QVariant Modes::data(QModelIndex const &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= MODES_END_SENTINAL_AND_COUNT)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return name(static_cast<Mode>(index.row()));
    // The row number is the mode's value, so a combo box can convert between the two without a
    // lookup.
    case Qt::EditRole:
        return index.row();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return tr("Mode");
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant Modes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Mode");
    return QAbstractListModel::headerData(section, orientation, role);
}

QDataStream &operator<<(QDataStream &s, Modes::Mode const &m) { return enum_stream::write(s, m); }
QDataStream &operator>>(QDataStream &s, Modes::Mode &m)
{
    enum_stream::read(s, m);
    if (m == Modes::MODES_END_SENTINAL_AND_COUNT) // the end marker is no mode: reads as ALL
        m = Modes::ALL;
    return s;
}
QString enum_to_qstring(Modes::Mode const &m) { return enum_stream::to_qstring(m); }
