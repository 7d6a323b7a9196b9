#pragma once
// The band-hopping schedule: rows that switch the station to a frequency at a time of day until
// another time of day, with the frequency's band and an antenna description. A private table
// model owns the rows; this proxy sorts by the user role and filters nothing. Working
// frequencies dropped onto it add rows; descriptions can be dragged from row to row.
#include "Radio.h"
#include "pimpl.h"

#include <QDataStream>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QModelIndexList>
#include <QSortFilterProxyModel>
#include <QString>

class Bands;
class QDebug;

class StationList final : public QSortFilterProxyModel
{
public:
    using Frequency = Radio::Frequency;

    struct Station
    {
        QString band_name_;
        Frequency frequency_{0};
        QDateTime switch_at_;
        QDateTime switch_until_;
        QString antenna_description_;

        bool operator==(Station const &) const = default;
    };
    using Stations = QList<Station>;

    explicit StationList(Bands const *bands, QObject *parent = nullptr);
    StationList(Bands const *bands, Stations, QObject *parent = nullptr);
    ~StationList() override;

    // Replaces all rows (a model reset); returns the previous ones.
    Stations station_list(Stations);
    // All rows in storage order.
    Stations const &station_list() const;

    // Appends a row unless an equal one exists; the new row's proxy index, invalid for a
    // duplicate.
    QModelIndex add(Station);
    // Removes the first equal row.
    bool remove(Station);
    // Removes the rows of the given proxy indexes (one per row), highest source row first.
    bool removeDisjointRows(QModelIndexList);

    static QString const &descriptions_mime_type();

private:
    class impl;
    pimpl<impl> m_;
};

QDataStream &operator<<(QDataStream &, StationList::Station const &);
// Re-labels both date-times as UTC (date and clock fields kept), so a time stored without zone
// reads back as the same UTC time of day.
QDataStream &operator>>(QDataStream &, StationList::Station &);
// A counted list; one that ends early reads as empty with the stream's status set.
QDataStream &operator>>(QDataStream &, StationList::Stations &);

QDebug operator<<(QDebug, StationList::Station const &);

Q_DECLARE_METATYPE(StationList::Station)
