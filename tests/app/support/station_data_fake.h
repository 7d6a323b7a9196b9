// A table-driven stand-in for the station's log and geodesy behind the window's station-data
// seam: vectors per grid pair, a few logged calls, and the texts formed as the seam describes.
#pragma once
#include "StationData.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <cmath>

namespace qvtest {

// Tests fill the public tables directly or through setVector, and the overrides answer from them
// on each call without caching, so a change shows at the next lookup.
class FakeStationData final : public StationData
{
public:
    struct Logged
    {
        CallDetails details;
        QSet<QString> bands;
    };

    // The key is ordered: a vector set from A to B does not answer a query from B to A.
    QHash<QPair<QString, QString>, Vector> vectors; // (from, to) to vector
    QHash<QString, Logged> log;                     // call to what the log holds
    int detailLookups = 0;

    void setVector(QString const &from, QString const &to, double azimuth, double distance)
    {
        // Grids are stored as given, but vector() trims its arguments, so a key with outer blanks
        // would not be found.
        vectors.insert({from, to}, Vector{azimuth, distance});
    }

    bool hasWorkedBefore(QString const &call, QString const &band) override
    {
        auto const it = log.constFind(call);
        // An empty band asks for a contact on any band.
        return it != log.constEnd() && (band.isEmpty() || it->bands.contains(band));
    }

    bool findCallDetails(QString const &call, CallDetails &details) override
    {
        // Counted before the early return, so misses and empty calls count too.
        ++detailLookups;
        auto const it = log.constFind(call);
        if (call.isEmpty() || it == log.constEnd())
            return false;
        // Pairs of pointers, target and source: only fields the caller left empty are filled, so
        // values already in details win over the log.
        for (auto [mine, theirs] : {std::pair{&details.grid, &it->details.grid},
                                    {&details.date, &it->details.date},
                                    {&details.name, &it->details.name},
                                    {&details.comment, &it->details.comment}})
            if (mine->isEmpty())
                *mine = *theirs;
        return true;
    }

    Vector vector(QString const &from, QString const &to) override
    {
        return vectors.value({from.trimmed(), to.trimmed()}, Vector{});
    }

    QString distanceText(Vector const &v, bool miles, bool units) override
    {
        if (std::isnan(v.distance))
            return {};
        // An infinite distance means "closer than 120 km": it reads "<120 km", or "<75 mi" since
        // 120 / 1.609344 = 74.56 rounds to 75.
        bool const under = std::isinf(v.distance);
        double const km = under ? 120.0 : v.distance;
        long const value = std::lround(miles ? km / 1.609344 : km);
        QString const number = (under ? QStringLiteral("<") : QString()) + QString::number(value);
        return units ? QStringLiteral("%1 %2").arg(number, miles ? QStringLiteral("mi") : QStringLiteral("km"))
                     : number;
    }

    QString azimuthText(Vector const &v, bool units) override
    {
        if (std::isnan(v.azimuth))
            return {};
        long const degrees = std::lround(v.azimuth);
        return units ? QStringLiteral("%1°").arg(degrees) : QString::number(degrees);
    }

    QString compassText(Vector const &v) override
    {
        if (std::isnan(v.azimuth))
            return {};
        static char const *const points[] = {"↑N", "↗NE", "→E", "↘SE", "↓S", "↙SW", "←W", "↖NW"};
        // Each point covers 45 degrees centred on it, and the modulo wraps the last half sector to
        // north: 350 gives 372.5 / 45 = 8, then 0. The azimuth must not be negative enough to give
        // a negative index.
        return QString::fromUtf8(points[static_cast<int>((v.azimuth + 22.5) / 45) % 8]);
    }

    // The tables above are changed in place by the tests: the revision follows their contents.
    quint64 revision() override
    {
        quint64 sum = 0; // independent of the tables' order
        for (auto it = log.cbegin(); it != log.cend(); ++it) {
            auto const &d = it->details;
            // Bands are an unordered set, hence the commutative hash. The seeds 1, 2 and 3 set
            // calls, bands and vectors apart; detailLookups stays out, so a lookup does not change
            // the revision.
            sum += qHashMulti(1, it.key(), d.grid, d.date, d.name, d.comment) +
                   qHashRangeCommutative(it->bands.cbegin(), it->bands.cend(), 2);
        }
        for (auto it = vectors.cbegin(); it != vectors.cend(); ++it)
            sum += qHashMulti(3, it.key(), it->azimuth, it->distance);
        return sum;
    }
};

} // namespace qvtest
