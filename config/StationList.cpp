/*
 * Keeps the schedule rows in an inner table model and presents them through a sorting proxy.
 * Indexes that callers see belong to the proxy; they are mapped to source rows before the list is
 * touched, and new rows are mapped back. Changes to the row count are wrapped in the model's begin
 * and end calls, which keep the proxy's mapping in step. Cell edits and dropped descriptions share
 * one path, setData, which also keeps the band in line with an edited frequency. The stream
 * operators at the end write and read a row field by field.
 */
#include "StationList.h"

#include "Bands.h"
#include "DriftingDateTime.h"
#include "FrequencyList.h"
#include "stream_lists.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QMimeData>
#include <QTime>

#include <algorithm>

namespace {
// Names the translation context itself, because the inner model has no Q_OBJECT and so no context
// of its own.
QString tr_text(char const *text) { return QCoreApplication::translate("StationList", text); }

int centred() { return int(Qt::AlignHCenter | Qt::AlignVCenter); }

// An invalid date-time, which setData stores for a text it cannot parse, gives an empty text.
QString time_text(QDateTime const &t) { return t.isValid() ? t.time().toString(QStringLiteral("hh:mm")) : QString{}; }
} // namespace

class StationList::impl final : public QAbstractTableModel
{
public:
    // The values are the column positions, and SENTINAL, being last, equals the number of columns
    // (5). A new column must go before it.
    enum Column { band_column, frequency_column, switch_at_column, switch_until_column, description_column, SENTINAL };

    impl(Bands const *bands, Stations stations, QObject *parent)
        : QAbstractTableModel{parent}, bands_{bands}, stations_{std::move(stations)}
    {}

    // Swaps the new rows in and returns the previous ones. The reset makes views and the proxy
    // read everything again, so indexes taken earlier are no longer valid.
    Stations station_list(Stations stations)
    {
        beginResetModel();
        std::swap(stations_, stations);
        endResetModel();
        return stations;
    }

    // Appends a row and returns its source index, or an invalid index when an equal row is already
    // there. With three rows present, the new one gets row 3, the size before the append.
    QModelIndex add(Station const &station)
    {
        if (stations_.contains(station))
            return {};
        auto const row = int(stations_.size());
        beginInsertRows(QModelIndex{}, row, row);
        stations_.append(station);
        endInsertRows();
        return index(row, 0);
    }

    // Looks for a band whose display text equals the name exactly. The index returned belongs to
    // the bands model, not to this one, and is invalid without a match.
    QModelIndex first_matching_band(QString const &band_name) const
    {
        auto const hits = bands_->match(bands_->index(0, 0), Qt::DisplayRole, band_name, 1, Qt::MatchExactly);
        return hits.isEmpty() ? QModelIndex{} : hits.first();
    }

    bool row_exists(QModelIndex const &index) const
    {
        return index.isValid() && index.row() >= 0 && index.row() < rowCount();
    }

    // Cells have no children, so a valid parent counts zero rows; removeRows relies on this to
    // refuse such a parent.
    int rowCount(QModelIndex const &parent = QModelIndex{}) const override
    {
        return parent.isValid() ? 0 : int(stations_.size());
    }
    int columnCount(QModelIndex const &parent = QModelIndex{}) const override
    {
        return parent.isValid() ? 0 : SENTINAL;
    }

    // Drops are allowed even for an invalid index, which lets frequencies be dropped on the empty
    // area of a view. The band cell can be dragged but not edited in a view, since the band
    // follows from the frequency.
    Qt::ItemFlags flags(QModelIndex const &index) const override
    {
        auto result = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
        if (row_exists(index)) {
            switch (index.column()) {
            case band_column:
                result |= Qt::ItemIsDragEnabled;
                break;
            case frequency_column:
            case switch_at_column:
            case switch_until_column:
                result |= Qt::ItemIsEditable;
                break;
            case description_column:
                result |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
                break;
            }
        }
        return result;
    }

    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    // Answers per column and role. UserRole is the proxy's sort key, so it must return values that
    // order properly, not the formatted text.
    QVariant data(QModelIndex const &index, int role) const override
    {
        if (!row_exists(index))
            return {};
        auto const &station = stations_.at(index.row());
        switch (index.column()) {
        case band_column:
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
                return station.band_name_;
            // Sorts by the key that the bands model gives the band rather than by its name. A band
            // that model does not know has no key.
            case Qt::UserRole: {
                auto const row = bands_->find(station.band_name_);
                return row < 0 ? QVariant{} : bands_->data(bands_->index(row, 0), Qt::UserRole);
            }
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Band name");
            case Qt::TextAlignmentRole:
                return centred();
            }
            break;
        case frequency_column:
            switch (role) {
            case Qt::DisplayRole:
                return Radio::pretty_frequency_MHz_string(station.frequency_) + QStringLiteral(" MHz");
            // Editing and sorting work on the bare number; only the display text is formatted and
            // carries the unit.
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            case Qt::UserRole:
                return station.frequency_;
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Frequency");
            case Qt::TextAlignmentRole:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            }
            break;
        case switch_at_column:
        case switch_until_column: {
            auto const &t = index.column() == switch_at_column ? station.switch_at_ : station.switch_until_;
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            // The text also serves as sort key: with hours and minutes padded to two digits, text
            // order is time order, as "09:30" comes before "10:00". Empty texts come first in
            // ascending order.
            case Qt::UserRole:
                return time_text(t);
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return index.column() == switch_at_column
                           ? tr_text("Switch at this time")
                           : tr_text("Switch until this time\nFrequency will not return at end time.\nEnter a new line "
                                     "to return to original or other frequency.");
            case Qt::TextAlignmentRole:
                return centred();
            }
            break;
        }
        case description_column:
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
            case Qt::UserRole:
                return station.antenna_description_;
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return tr_text("Antenna description");
            case Qt::TextAlignmentRole:
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            }
            break;
        }
        return {};
    }

    // Stores an edit and announces the cells it touches. False means that nothing was stored and
    // no signal was sent.
    bool setData(QModelIndex const &index, QVariant const &value, int role) override
    {
        if (!row_exists(index) || role != Qt::EditRole)
            return false;
        QList<int> const roles{Qt::EditRole};
        // Refers into the list itself, so slots called by the signals below must not add or remove
        // rows.
        auto &station = stations_[index.row()];
        switch (index.column()) {
        // Accepts only names that the bands model holds and leaves the frequency as it is.
        case band_column: {
            auto const band = first_matching_band(value.toString());
            if (!band.isValid())
                return false;
            station.band_name_ = bands_->data(band, Qt::DisplayRole).toString();
            Q_EMIT dataChanged(index, index, roles);
            return true;
        }
        case frequency_column: {
            bool ok = false;
            auto frequency = value.toULongLong(&ok);
            if (!ok)
                return false;
            // Zero asks for the lower limit of the row's current band. When no such band is found,
            // the zero is stored as entered.
            if (frequency == 0) {
                Frequency lower = 0;
                if (bands_->findFreq(station.band_name_, &lower, nullptr))
                    frequency = lower;
            }
            // An unchanged frequency counts as no edit, which spares the views and other listeners
            // a signal.
            if (frequency == station.frequency_)
                return false;
            station.frequency_ = frequency;
            Q_EMIT dataChanged(index, index, roles);
            // The band is derived again from the new frequency, and its cell is announced only if
            // the name changed. Without this step the row would keep the band of its old
            // frequency.
            auto const band = bands_->find(frequency);
            if (band != station.band_name_) {
                station.band_name_ = band;
                auto const band_index = this->index(index.row(), band_column);
                Q_EMIT dataChanged(band_index, band_index, roles);
            }
            return true;
        }
        case switch_at_column:
        case switch_until_column: {
            // Pads a short entry with zeros on the left to the five characters of "hh:mm": "9:30"
            // becomes "09:30", which the parser below accepts.
            auto text = value.toString();
            if (text.size() <= 4)
                text = text.rightJustified(5, QLatin1Char('0'));
            auto const time = QTime::fromString(text, Qt::TextDate);
            // An unparsable time is stored as an invalid date-time and shows as an empty text.
            auto const stamp = time.isValid() ? QDateTime{QDate{2000, 1, 1}, time, Qt::UTC} : QDateTime{};
            // The other time keeps its value, but its cell is announced too, so views read both
            // ends of the period again.
            auto const other_column = index.column() == switch_at_column ? switch_until_column : switch_at_column;
            (index.column() == switch_at_column ? station.switch_at_ : station.switch_until_) = stamp;
            Q_EMIT dataChanged(index, index, roles);
            auto const other = this->index(index.row(), other_column);
            Q_EMIT dataChanged(other, other, roles);
            return true;
        }
        case description_column:
            station.antenna_description_ = value.toString();
            Q_EMIT dataChanged(index, index, roles);
            return true;
        }
        return false;
    }

    // Titles the columns; row headers and other roles come from the base class, which numbers the
    // rows from 1.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case band_column:
                return tr_text("Band");
            case frequency_column:
                return tr_text("Freq. (MHz)");
            case switch_at_column:
                return tr_text("Switch at (UTC)");
            case switch_until_column:
                return tr_text("Until (UTC)");
            case description_column:
                return tr_text("Description");
            default:
                return {};
            }
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Inserts default rows before the given row; a row equal to the row count appends. Row 2 with
    // count 3 announces rows 2 to 4. Inserting each at the same position is enough because the new
    // rows are all alike.
    bool insertRows(int row, int count, QModelIndex const &parent) override
    {
        if (count <= 0 || row < 0 || row > rowCount())
            return false;
        beginInsertRows(parent, row, row + count - 1);
        for (int i = 0; i < count; ++i)
            stations_.insert(row, Station{});
        endInsertRows();
        return true;
    }

    // Refuses a range that is empty or runs past the end, before anything is announced. With four
    // rows, row 3 and count 1 passes (3 + 1 = 4), while count 2 is refused.
    bool removeRows(int row, int count, QModelIndex const &parent) override
    {
        if (count <= 0 || row < 0 || row + count > rowCount(parent))
            return false;
        beginRemoveRows(parent, row, row + count - 1);
        stations_.remove(row, count);
        endRemoveRows();
        return true;
    }

    // Both types can be dropped here, but a drag started here carries only the first, as mimeData
    // shows.
    QStringList mimeTypes() const override { return {descriptions_mime_type(), FrequencyList_v3::mime_type()}; }

    // Writes the display texts one after another in the order of the indexes, without a count;
    // dropMimeData reads until the data ends. The caller takes over the returned object.
    QMimeData *mimeData(QModelIndexList const &indexes) const override
    {
        auto *data = new QMimeData;
        QByteArray bytes;
        QDataStream stream{&bytes, QIODevice::WriteOnly};
        for (auto const &index : indexes)
            if (index.isValid())
                stream << index.data(Qt::DisplayRole).toString();
        data->setData(descriptions_mime_type(), bytes);
        return data;
    }

    // Handles two kinds of drop. Texts dropped on a description cell overwrite that cell and those
    // below it, in source row order; dropped frequencies become new rows wherever they land. The
    // row and column arguments are unused, so texts dropped between rows, where the parent is
    // invalid, do not count as dropped on a cell.
    bool dropMimeData(QMimeData const *data, Qt::DropAction action, int, int, QModelIndex const &parent) override
    {
        if (action == Qt::IgnoreAction)
            return true;
        if (parent.isValid() && parent.column() == description_column && data->hasFormat(descriptions_mime_type())) {
            // Drag data can come from any program: stop at the first text that does not read
            // whole.
            QDataStream stream{data->data(descriptions_mime_type())};
            auto target = index(parent.row(), description_column);
            // Texts that run past the last row are discarded (an invalid index's row is -1:
            // moving on from it would start again at the top).
            while (target.isValid() && !stream.atEnd()) {
                QString text;
                stream >> text;
                if (stream.status() != QDataStream::Ok)
                    break;
                // With five rows, three texts dropped on row 3 fill rows 3 and 4; the index for
                // row 5 is then invalid, which ends the loop and leaves out the third.
                setData(target, text, Qt::EditRole);
                target = index(target.row() + 1, description_column);
            }
            return true;
        }
        if (data->hasFormat(FrequencyList_v3::mime_type())) {
            for (auto const &item : frequency_items_from_drag_data(data->data(FrequencyList_v3::mime_type()))) {
                auto const band = bands_->find(item.frequency_);
                // Searches the list afresh for each item, including rows added earlier in this
                // drop. Two dropped frequencies of one band therefore add only the first, and a
                // band already scheduled gets no further row.
                auto const known = std::any_of(stations_.cbegin(), stations_.cend(),
                                               [&](Station const &s) { return s.band_name_ == band; });
                if (known)
                    continue;
                auto const switch_at = DriftingDateTime::currentDateTimeUtc();
                auto const switch_until = DriftingDateTime::currentDateTimeUtc();
                add(Station{band, item.frequency_, switch_at, switch_until, QString{}});
            }
            return true;
        }
        return false;
    }

    // Not owned; it must outlive this model, which asks it for names, limits and sort keys.
    Bands const *bands_;
    // The outer class reads this directly, but changes must go through the methods above, so that
    // the proxy is told of them.
    Stations stations_;
};

StationList::StationList(Bands const *bands, QObject *parent) : StationList{bands, Stations{}, parent} {}

StationList::StationList(Bands const *bands, Stations stations, QObject *parent)
    : QSortFilterProxyModel{parent}, m_{bands, std::move(stations), parent}
{
    setSourceModel(m_.get());
    // Without this role the proxy would sort by display text, which puts "14" before "7".
    setSortRole(Qt::UserRole);
}

// Defined here because destroying the inner model needs its full type, which only this file has.
StationList::~StationList() = default;

QString const &StationList::descriptions_mime_type()
{
    static QString const type = QStringLiteral("application/kivo.antenna-descriptions");
    return type;
}

// Replaces all rows and hands back the previous list.
auto StationList::station_list(Stations stations) -> Stations { return m_->station_list(std::move(stations)); }

// Refers to the live list in source order, not in the sorted order of the proxy; later edits show
// through it.
auto StationList::station_list() const -> Stations const & { return m_->stations_; }

// The inner add has already announced the row when its index is mapped, so the proxy knows it. A
// duplicate gives an invalid index here as well.
QModelIndex StationList::add(Station station) { return mapFromSource(m_->add(station)); }

// Removes the first equal row; indexOf gives -1 when there is none, and the result is then false.
bool StationList::remove(Station station)
{
    auto const row = m_->stations_.indexOf(station);
    return row >= 0 && m_->removeRows(int(row), 1, QModelIndex{});
}

// Takes proxy indexes, one per row to remove, since each index stands for one removal. All are
// mapped to source rows before the first removal, because removing rows changes the mapping.
bool StationList::removeDisjointRows(QModelIndexList rows)
{
    QList<int> source_rows;
    for (auto const &index : rows)
        source_rows.append(mapToSource(index).row());
    // Going from the highest row down keeps the remaining numbers right. For rows 1 and 4,
    // removing 1 first would move the old row 5 to position 4, and the wrong row would go next. A
    // failure stops the loop, but rows already removed stay removed.
    std::sort(source_rows.begin(), source_rows.end(), std::greater<>{});
    for (int row : source_rows)
        if (!m_->removeRows(row, 1, QModelIndex{}))
            return false;
    return true;
}

// The order and the types written here are the stored format and must match the reading operator
// below. The cast fixes the frequency at 64 bits, signed.
QDataStream &operator<<(QDataStream &s, StationList::Station const &station)
{
    return s << station.band_name_ << static_cast<qint64>(station.frequency_) << station.switch_at_
             << station.switch_until_ << station.antenna_description_;
}

QDataStream &operator>>(QDataStream &s, StationList::Station &station)
{
    qint64 frequency = 0;
    s >> station.band_name_ >> frequency >> station.switch_at_ >> station.switch_until_ >> station.antenna_description_;
    station.frequency_ = static_cast<Radio::Frequency>(frequency);
    for (auto *t : {&station.switch_at_, &station.switch_until_}) {
        // Relabels the stored clock reading as UTC without shifting it: a time read as 14:30 local
        // becomes 14:30 UTC. Converting first would move the schedule by the local offset.
        t->setTimeSpec(Qt::UTC);
        *t = t->toUTC();
    }
    return s;
}

QDataStream &operator>>(QDataStream &s, StationList::Stations &list) { return stream_lists::read_counted(s, list); }

QDebug operator<<(QDebug d, StationList::Station const &station)
{
    // Restores the caller's spacing settings when the function returns, so that nospace() affects
    // only this row.
    QDebugStateSaver saver{d};
    d.nospace() << "Station(" << station.band_name_ << ", " << station.frequency_ << ", " << station.switch_at_ << ", "
                << station.switch_until_ << ", " << station.antenna_description_ << ')';
    return d;
}
