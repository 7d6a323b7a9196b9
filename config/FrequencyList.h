#pragma once
// The working frequencies: items of frequency, mode, IARU region and description, held by a
// private table model and shown through this sort-and-filter proxy, which hides the items not
// meant for the selected region and mode and sorts by the user role. Items are stored in the
// settings, in ".qrg" files and in drag data ("application/kivo.Frequencies") in one stream
// form; the two older item forms stay readable.
#include "IARURegions.h"
#include "Modes.h"
#include "Radio.h"
#include "pimpl.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QModelIndexList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

class Bands;
class QDebug;

// The oldest form: frequency and mode. Readable and writable, used nowhere.
class FrequencyList
{
public:
    struct Item
    {
        Radio::Frequency frequency_{0};
        Modes::Mode mode_{Modes::ALL};
    };
};

// The previous form: no description. Read from the older settings key and ".qrg" files.
class FrequencyList_v2
{
public:
    struct Item
    {
        Radio::Frequency frequency_{0};
        Modes::Mode mode_{Modes::ALL};
        IARURegions::Region region_{IARURegions::ALL};
    };
    using FrequencyItems = QList<Item>;
};

class FrequencyList_v3 final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using Frequency = Radio::Frequency;

    struct Item
    {
        Frequency frequency_{0};
        Modes::Mode mode_{Modes::ALL};
        IARURegions::Region region_{IARURegions::ALL};
        QString description_;

        bool operator==(Item const &) const = default;
    };
    using FrequencyItems = QList<Item>;

    // Walks the visible rows in proxy order.
    class const_iterator
    {
    public:
        const_iterator(FrequencyList_v3 const *parent, int row) : parent_{parent}, row_{row} {}
        Item const &operator*() const;
        Item const *operator->() const;
        const_iterator &operator++();
        bool operator==(const_iterator const &) const = default;

    private:
        FrequencyList_v3 const *parent_;
        int row_;
    };

    explicit FrequencyList_v3(Bands const *bands, QObject *parent = nullptr);
    ~FrequencyList_v3() override;

    // Replaces all items (a model reset); returns the previous ones.
    FrequencyItems frequency_list(FrequencyItems);
    // All items in storage order, unfiltered.
    FrequencyItems const &frequency_list() const;
    // The item of each given proxy index (one per row), in the given order.
    FrequencyItems frequency_list(QModelIndexList const &) const;
    // Appends the given items that are not stored yet (equal incoming items are all added).
    void frequency_list_merge(FrequencyItems const &);

    // Appends one item unless an equal one is stored; the new row's proxy index, invalid for a
    // duplicate or when the filter hides the row.
    QModelIndex add(Item);
    // Removes the first equal item.
    bool remove(Item);
    // Removes the rows of the given proxy indexes (one per row), highest source row first.
    bool removeDisjointRows(QModelIndexList);

    // The visible row whose frequency is closest to f within f's band (ties keep the earlier
    // row), or -1.
    int best_working_frequency(Frequency f) const;
    // The first visible row of the named band, or -1 (also for an empty name).
    int best_working_frequency(QString const &band) const;

    const_iterator begin() const;
    const_iterator end() const;
    // The first visible row with exactly this frequency, or end().
    const_iterator find(Frequency) const;

    // Band names of the visible items; a frequency in no band gives the empty name.
    QSet<QString> filtered_bands() const;
    // Band names of all items that match the region or the mode (either alone admits).
    QSet<QString> all_bands(IARURegions::Region = IARURegions::ALL, Modes::Mode = Modes::ALL) const;

    Q_SLOT void filter(IARURegions::Region, Modes::Mode);
    Q_SLOT void reset_to_defaults();

    static QString const &mime_type();

protected:
    bool filterAcceptsRow(int source_row, QModelIndex const &source_parent) const override;

private:
    class impl;
    pimpl<impl> m_;
};

// Items read one after another until the data ends, as drag data carries them (no count). A
// truncated or damaged item ends the reading and is dropped; an item whose frequency reads
// negative as a signed 64-bit number is damaged and skipped.
FrequencyList_v3::FrequencyItems frequency_items_from_drag_data(QByteArray const &);

QDataStream &operator<<(QDataStream &, FrequencyList::Item const &);
QDataStream &operator>>(QDataStream &, FrequencyList::Item &);
QDataStream &operator<<(QDataStream &, FrequencyList_v2::Item const &);
QDataStream &operator>>(QDataStream &, FrequencyList_v2::Item &);
QDataStream &operator<<(QDataStream &, FrequencyList_v3::Item const &);
QDataStream &operator>>(QDataStream &, FrequencyList_v3::Item &);

// Counted lists (the QList form). Reading takes no memory on trust from the count, and a list
// that ends early reads as empty with the stream's status set.
QDataStream &operator>>(QDataStream &, FrequencyList_v2::FrequencyItems &);
QDataStream &operator>>(QDataStream &, FrequencyList_v3::FrequencyItems &);

QDebug operator<<(QDebug, FrequencyList_v2::Item const &);
QDebug operator<<(QDebug, FrequencyList_v3::Item const &);

Q_DECLARE_METATYPE(FrequencyList_v2::Item)
Q_DECLARE_METATYPE(FrequencyList_v3::Item)
