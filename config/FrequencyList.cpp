/*
 * Keeps a flat list of frequency items in a table model and answers row queries through proxy rows
 * mapped back to positions in that list. Edits, additions and removals go through the model, which
 * brackets each change of rows with Qt's begin and end calls so that the proxy can follow. Row
 * numbers handed out are proxy rows and go stale when the list, the sort order or the filter
 * changes. Merging, removal by value and the defaults work on the storage itself, hidden items
 * included. The stream operators at the end fix the order of fields in stored and dragged items.
 */
#include "FrequencyList.h"

#include "Bands.h"
#include "stream_lists.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <limits>

namespace {
// The context is spelled out because the model below has no Q_OBJECT of its own, so its tr() would
// look the texts up under the base class. Renaming the context loses the existing translations.
QString tr_text(char const *text) { return QCoreApplication::translate("FrequencyList_v3", text); }

FrequencyList_v3::FrequencyItems const &default_frequency_list()
{
    // Built on the first call and then shared by later ones. Frequencies are in Hz, so 14078000 is
    // 14.078 MHz. The region ALL lets each default pass whatever region is being filtered for.
    static FrequencyList_v3::FrequencyItems const list = [] {
        FrequencyList_v3::FrequencyItems items;
        for (Radio::Frequency f : {1843500u, 3578000u, 5363000u, 7078000u, 10130000u, 14078000u, 18104000u, 21078000u,
                                   24922000u, 28078000u, 50318000u, 144178000u})
            items.append({f, Modes::ZEL, IARURegions::ALL, QStringLiteral("")});
        return items;
    }();
    return list;
}

int centred() { return int(Qt::AlignHCenter | Qt::AlignVCenter); }

} // namespace

// ---- the private table model -----------------------------------------------------------------

class FrequencyList_v3::impl final : public QAbstractTableModel
{
public:
    // The values are the column numbers that views see, and SENTINAL doubles as the column count.
    // A new column goes before it and needs a case in data() and headerData(), and in setData() if
    // it can be edited.
    enum Column { region_column, mode_column, frequency_column, frequency_mhz_column, description_column, SENTINAL };

    impl(Bands const *bands, QObject *parent) : QAbstractTableModel{parent}, bands_{bands} {}

    // Swapping leaves the old list in the parameter, which is then returned, so the caller gets
    // the previous items without a second copy being made here. The reset tells the proxy to drop
    // all its row mappings.
    FrequencyItems frequency_list(FrequencyItems items)
    {
        beginResetModel();
        std::swap(frequency_list_, items);
        endResetModel();
        return items;
    }

    QModelIndex add(Item const &item)
    {
        // A duplicate has to match in all four fields. The same frequency and mode with another
        // description counts as a new item.
        if (frequency_list_.contains(item))
            return {};
        auto const row = int(frequency_list_.size());
        beginInsertRows(QModelIndex{}, row, row);
        frequency_list_.append(item);
        endInsertRows();
        return index(row, 0);
    }

    // One insertion at the end for all of them.
    void append(FrequencyItems const &items)
    {
        if (items.isEmpty())
            return;
        auto const first = int(frequency_list_.size());
        // Qt wants the first and last new row, both inclusive: three items added to a list of
        // twelve announce rows 12 to 14. An empty list would announce a last row before the first,
        // hence the early return.
        beginInsertRows(QModelIndex{}, first, first + int(items.size()) - 1);
        frequency_list_.append(items);
        endInsertRows();
    }

    int rowCount(QModelIndex const &parent = QModelIndex{}) const override
    {
        return parent.isValid() ? 0 : int(frequency_list_.size());
    }
    int columnCount(QModelIndex const &parent = QModelIndex{}) const override
    {
        return parent.isValid() ? 0 : SENTINAL;
    }

    Qt::ItemFlags flags(QModelIndex const &index) const override
    {
        // Drops are enabled even for an invalid index, which is what a view passes for the area
        // outside the rows. The MHz column shows the same number as the frequency column, so it is
        // neither edited nor dragged.
        auto result = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
        if (index.isValid() && index.row() < rowCount() && index.column() != frequency_mhz_column &&
            index.column() < SENTINAL)
            result |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
        return result;
    }

    QString frequency_text(Frequency f) const
    {
        // A frequency outside the known bands comes back with an empty band name and is shown as
        // "OOB", so the brackets are not left empty.
        auto band = bands_->find(f);
        if (band.isEmpty())
            band = QStringLiteral("OOB");
        return Radio::pretty_frequency_MHz_string(f) + QStringLiteral(" MHz (") + band + QLatin1Char(')');
    }

    QVariant data(QModelIndex const &index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
            index.column() >= SENTINAL)
            return {};
        auto const &item = frequency_list_.at(index.row());
        switch (index.column()) {
        case region_column:
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            case Qt::UserRole:
                // The edit role gives the display name, not the number, because setData() turns
                // the text back into a region by that same name.
                return IARURegions::name(item.region_);
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("IARU Region");
            case Qt::TextAlignmentRole:
                return centred();
            }
            break;
        case mode_column:
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            case Qt::UserRole:
                return Modes::name(item.mode_);
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Mode");
            case Qt::TextAlignmentRole:
                return centred();
            }
            break;
        case frequency_column:
            switch (role) {
            case Qt::DisplayRole:
                return frequency_text(item.frequency_);
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            case Qt::UserRole:
                // The bare number serves editing and, through the user role, sorting. Sorted by
                // the display text, "14.078" would come before "3.578".
                return item.frequency_;
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Frequency");
            case Qt::TextAlignmentRole:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            }
            break;
        case frequency_mhz_column:
            switch (role) {
            case Qt::DisplayRole:
                return frequency_text(item.frequency_);
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
                return Radio::frequency_MHz_string(item.frequency_);
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Frequency (MHz)");
            case Qt::TextAlignmentRole:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            }
            break;
        case description_column:
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            case Qt::UserRole:
                return item.description_;
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Description");
            case Qt::TextAlignmentRole:
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            }
            break;
        }
        return {};
    }

    bool setData(QModelIndex const &index, QVariant const &value, int role) override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != Qt::EditRole)
            return false;
        // Each case returns false when the value is the one already held, so views and the proxy
        // hear about real changes alone.
        QList<int> const roles{Qt::EditRole};
        auto &item = frequency_list_[index.row()];
        switch (index.column()) {
        case region_column: {
            // Text that names no region turns into ALL instead of being refused, so a mistyped
            // name widens the item to every region.
            auto const region = IARURegions::value(value.toString());
            if (region == item.region_)
                return false;
            item.region_ = region;
            Q_EMIT dataChanged(index, index, roles);
            return true;
        }
        case mode_column: {
            auto const mode = Modes::value(value.toString());
            if (mode == item.mode_)
                return false;
            item.mode_ = mode;
            Q_EMIT dataChanged(index, index, roles);
            return true;
        }
        case frequency_column: {
            bool ok = false;
            // The edit value is a whole number of Hz. Text such as "14.078" fails the conversion
            // and leaves the item as it was.
            auto const frequency = value.toULongLong(&ok);
            if (!ok || frequency == item.frequency_)
                return false;
            item.frequency_ = frequency;
            Q_EMIT dataChanged(this->index(index.row(), mode_column), index, roles);
            return true;
        }
        case description_column: {
            auto const text = value.toString();
            if (text == item.description_)
                return false;
            item.description_ = text;
            Q_EMIT dataChanged(index, index, roles);
            return true;
        }
        default:
            return false;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < SENTINAL) {
            switch (section) {
            case region_column:
                return tr_text("IARU Region");
            case mode_column:
                return tr_text("Mode");
            case frequency_column:
                return tr_text("Frequency");
            case frequency_mhz_column:
                return tr_text("Frequency (MHz)");
            case description_column:
                return tr_text("Description");
            }
        }
        // Vertical headers and the other roles fall through to the base class, which numbers the
        // rows from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    bool insertRows(int row, int count, QModelIndex const &parent) override
    {
        // Inserting at row == rowCount() is allowed and appends.
        if (count <= 0 || row < 0 || row > rowCount())
            return false;
        beginInsertRows(parent, row, row + count - 1);
        // Every new item goes in at the same row. As the items are all alike, the order in which
        // they push each other down does not matter.
        for (int i = 0; i < count; ++i)
            frequency_list_.insert(row, Item{0, Modes::ALL, IARURegions::ALL, QStringLiteral("")});
        endInsertRows();
        return true;
    }

    bool removeRows(int row, int count, QModelIndex const &parent) override
    {
        if (count <= 0 || row < 0 || row + count > rowCount(parent))
            return false;
        // The list may be touched only between the begin and end calls: the proxy still needs the
        // old rows at the first and the new ones at the second.
        beginRemoveRows(parent, row, row + count - 1);
        frequency_list_.remove(row, count);
        endRemoveRows();
        return true;
    }

    QStringList mimeTypes() const override { return {mime_type()}; }

    QMimeData *mimeData(QModelIndexList const &indexes) const override
    {
        auto *data = new QMimeData;
        QByteArray bytes;
        QDataStream stream{&bytes, QIODevice::WriteOnly};
        // A selected row arrives as one index per cell. Taking the frequency column alone writes
        // each such row once, and the items follow one another without a count, as
        // frequency_items_from_drag_data() expects.
        for (auto const &index : indexes)
            if (index.isValid() && index.column() == frequency_column && index.row() < rowCount())
                stream << frequency_list_.at(index.row());
        data->setData(mime_type(), bytes);
        return data;
    }

    // Not owned. It is used without a null check, so it must be valid and outlive the model.
    Bands const *bands_;
    FrequencyItems frequency_list_;
    // The filter is kept beside the items but applied by the proxy in filterAcceptsRow(). With ALL
    // in both fields nothing is hidden.
    IARURegions::Region region_filter_{IARURegions::ALL};
    Modes::Mode mode_filter_{Modes::ALL};
};

// ---- the proxy ---------------------------------------------------------------------------------

FrequencyList_v3::FrequencyList_v3(Bands const *bands, QObject *parent)
    : QSortFilterProxyModel{parent}, m_{bands, parent}
{
    setSourceModel(m_.get());
    // Without this the proxy would sort by the display role, where frequencies are text.
    setSortRole(Qt::UserRole);
}

FrequencyList_v3::~FrequencyList_v3() = default;

QString const &FrequencyList_v3::mime_type()
{
    static QString const type = QStringLiteral("application/kivo.Frequencies");
    return type;
}

auto FrequencyList_v3::frequency_list(FrequencyItems items) -> FrequencyItems
{
    return m_->frequency_list(std::move(items));
}

// Refers to the live list, so its content changes with later edits and a caller that needs a
// snapshot must copy it.
auto FrequencyList_v3::frequency_list() const -> FrequencyItems const & { return m_->frequency_list_; }

auto FrequencyList_v3::frequency_list(QModelIndexList const &indexes) const -> FrequencyItems
{
    FrequencyItems items;
    // Each index must be a valid one of this proxy. An invalid index maps to row -1, which is
    // outside what at() accepts.
    for (auto const &index : indexes)
        items.append(m_->frequency_list_.at(mapToSource(index).row()));
    return items;
}

void FrequencyList_v3::frequency_list_merge(FrequencyItems const &items)
{
    // Collecting the new items first lets the model announce them in one insertion; when nothing
    // is new, append() returns without any signal.
    FrequencyItems fresh;
    for (auto const &item : items)
        if (!m_->frequency_list_.contains(item))
            fresh.append(item);
    m_->append(fresh);
}

QModelIndex FrequencyList_v3::add(Item item) { return mapFromSource(m_->add(item)); }

bool FrequencyList_v3::remove(Item item)
{
    // The search runs over the storage, so an item hidden by the filter is found and removed too.
    // A missing item gives -1 and the result false.
    auto const row = m_->frequency_list_.indexOf(item);
    return row >= 0 && m_->removeRows(int(row), 1, QModelIndex{});
}

bool FrequencyList_v3::removeDisjointRows(QModelIndexList rows)
{
    // All indexes are turned into source rows before the first removal, because each removal
    // shifts the proxy rows behind it.
    QList<int> source_rows;
    for (auto const &index : rows)
        source_rows.append(mapToSource(index).row());
    // Going from the highest row down keeps the remaining numbers right. With rows 2 and 5,
    // removing 2 first would move the item at 5 to 4. For the same reason a row listed twice would
    // take its neighbour along.
    std::sort(source_rows.begin(), source_rows.end(), std::greater<>{});
    for (int row : source_rows)
        if (!m_->removeRows(row, 1, QModelIndex{}))
            return false;
    return true;
}

int FrequencyList_v3::best_working_frequency(Frequency f) const
{
    // A frequency outside the bands has no candidates, although stored items outside the bands
    // share its empty name.
    auto const band = m_->bands_->find(f);
    if (band.isEmpty())
        return -1;
    int best = -1;
    auto best_distance = static_cast<quint64>(std::numeric_limits<qint64>::max());
    for (int row = 0; row < rowCount(); ++row) {
        auto const &item = m_->frequency_list_.at(mapToSource(index(row, 0)).row());
        if (m_->bands_->find(item.frequency_) != band)
            continue;
        // The unsigned subtraction wraps when the item lies above f, and the cast turns that into
        // a negative number. For f = 14074000 and an item at 14078000 the difference is -4000 and
        // the distance 4000. Negating in the unsigned type avoids overflow for the lowest signed
        // value.
        auto const difference = static_cast<qint64>(f - item.frequency_);
        auto const distance = difference < 0 ? 0 - static_cast<quint64>(difference) : static_cast<quint64>(difference);
        if (distance < best_distance) {
            best_distance = distance;
            best = row;
        }
    }
    return best;
}

int FrequencyList_v3::best_working_frequency(QString const &band) const
{
    if (band.isEmpty())
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (m_->bands_->find(m_->frequency_list_.at(mapToSource(index(row, 0)).row()).frequency_) == band)
            return row;
    return -1;
}

auto FrequencyList_v3::const_iterator::operator*() const -> Item const &
{
    // The row is mapped on each access, so an iterator is good only while order and filter stay as
    // they are, and end() must not be dereferenced.
    return parent_->m_->frequency_list_.at(parent_->mapToSource(parent_->index(row_, 0)).row());
}

auto FrequencyList_v3::const_iterator::operator->() const -> Item const * { return &**this; }

auto FrequencyList_v3::const_iterator::operator++() -> const_iterator &
{
    ++row_;
    return *this;
}

auto FrequencyList_v3::begin() const -> const_iterator { return const_iterator{this, 0}; }

auto FrequencyList_v3::end() const -> const_iterator { return const_iterator{this, rowCount()}; }

auto FrequencyList_v3::find(Frequency f) const -> const_iterator
{
    auto it = begin();
    for (; it != end(); ++it)
        if (it->frequency_ == f)
            break;
    return it;
}

QSet<QString> FrequencyList_v3::filtered_bands() const
{
    QSet<QString> result;
    for (auto const &item : *this)
        result << m_->bands_->find(item.frequency_);
    return result;
}

QSet<QString> FrequencyList_v3::all_bands(IARURegions::Region region, Modes::Mode mode) const
{
    QSet<QString> result;
    // Walks the storage instead of the proxy, so the filter in force does not affect the result.
    for (auto const &item : m_->frequency_list_)
        if (region == IARURegions::ALL || mode == Modes::ALL || item.region_ == region || item.mode_ == mode)
            result << m_->bands_->find(item.frequency_);
    return result;
}

void FrequencyList_v3::filter(IARURegions::Region region, Modes::Mode mode)
{
    if (region == m_->region_filter_ && mode == m_->mode_filter_)
        return;
    m_->region_filter_ = region;
    m_->mode_filter_ = mode;
    // The proxy cannot see that the two fields have changed, so it has to be told to ask
    // filterAcceptsRow() again for the rows.
    invalidateFilter();
}

void FrequencyList_v3::reset_to_defaults() { m_->frequency_list(default_frequency_list()); }

bool FrequencyList_v3::filterAcceptsRow(int source_row, QModelIndex const &) const
{
    // ALL works from both sides: as the filter it admits every item, and on an item it passes
    // every filter. With the filter at R1 and ZEL, an item for ALL and ZEL is shown and one for R2
    // and ZEL is hidden. Region and mode must both pass.
    auto const &item = m_->frequency_list_.at(source_row);
    return (m_->region_filter_ == IARURegions::ALL || item.region_ == IARURegions::ALL ||
            item.region_ == m_->region_filter_) &&
           (m_->mode_filter_ == Modes::ALL || item.mode_ == Modes::ALL || item.mode_ == m_->mode_filter_);
}

// ---- stream forms ------------------------------------------------------------------------------

FrequencyList_v3::FrequencyItems frequency_items_from_drag_data(QByteArray const &bytes)
{
    FrequencyList_v3::FrequencyItems items;
    QDataStream stream{bytes};
    while (!stream.atEnd()) {
        FrequencyList_v3::Item item;
        stream >> item;
        // After a failed read the position no longer marks the start of an item, so reading stops.
        // A negative frequency is different: the whole item has been consumed, and the next one
        // can still be read.
        if (stream.status() != QDataStream::Ok)
            break;
        if (static_cast<qint64>(item.frequency_) < 0)
            continue;
        items.append(std::move(item));
    }
    return items;
}

QDataStream &operator<<(QDataStream &s, FrequencyList::Item const &item)
{
    // The frequency travels as a signed 64-bit number in all three item forms, and reading casts
    // it back.
    return s << static_cast<qint64>(item.frequency_) << item.mode_;
}

QDataStream &operator>>(QDataStream &s, FrequencyList::Item &item)
{
    qint64 frequency = 0;
    s >> frequency >> item.mode_;
    item.frequency_ = static_cast<Radio::Frequency>(frequency);
    return s;
}

QDataStream &operator<<(QDataStream &s, FrequencyList_v2::Item const &item)
{
    return s << static_cast<qint64>(item.frequency_) << item.mode_ << item.region_;
}

QDataStream &operator>>(QDataStream &s, FrequencyList_v2::Item &item)
{
    qint64 frequency = 0;
    s >> frequency >> item.mode_ >> item.region_;
    item.frequency_ = static_cast<Radio::Frequency>(frequency);
    return s;
}

QDataStream &operator<<(QDataStream &s, FrequencyList_v3::Item const &item)
{
    return s << static_cast<qint64>(item.frequency_) << item.mode_ << item.region_ << item.description_;
}

QDataStream &operator>>(QDataStream &s, FrequencyList_v3::Item &item)
{
    qint64 frequency = 0;
    // The fields must be read in the order in which operator<< writes them. Changing either side
    // makes existing settings, files and drags unreadable.
    s >> frequency >> item.mode_ >> item.region_ >> item.description_;
    item.frequency_ = static_cast<Radio::Frequency>(frequency);
    return s;
}

QDataStream &operator>>(QDataStream &s, FrequencyList_v2::FrequencyItems &list)
{
    return stream_lists::read_counted(s, list);
}

QDataStream &operator>>(QDataStream &s, FrequencyList_v3::FrequencyItems &list)
{
    // As a plain function this overload is preferred to Qt's own template for QList, so reading
    // such a list with >> comes through here.
    return stream_lists::read_counted(s, list);
}

QDebug operator<<(QDebug d, FrequencyList_v2::Item const &item)
{
    // Restores the caller's spacing when the function returns, so nospace() does not leak into the
    // rest of the line.
    QDebugStateSaver saver{d};
    d.nospace() << "FrequencyItem(" << item.frequency_ << ", " << item.region_ << ", " << item.mode_ << ')';
    return d;
}

QDebug operator<<(QDebug d, FrequencyList_v3::Item const &item)
{
    QDebugStateSaver saver{d};
    d.nospace() << "FrequencyItem(" << item.frequency_ << ", " << item.region_ << ", " << item.mode_ << ')';
    return d;
}
