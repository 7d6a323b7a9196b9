#pragma once
// What the activity views and the receive road ask of the station's log and of the geodesy: worked
// before, the details logged for a call, and the vector between two grids with its texts. The
// window holds one; the default knows nothing, so the columns fed from it stay empty until the
// logging side installs its own.
#include <QString>
#include <QtGlobal>

#include <limits>

class StationData
{
public:
    // Azimuth in degrees and distance in km from one grid to another; both NaN when unknown, the
    // distance +infinity when it is below 120 km and a grid is shorter than 6 characters.
    struct Vector
    {
        double azimuth = std::numeric_limits<double>::quiet_NaN();
        double distance = std::numeric_limits<double>::quiet_NaN();
    };

    // The details of a call from its logged contacts; the date as "yyyyMMdd".
    struct CallDetails
    {
        QString grid;
        QString date;
        QString name;
        QString comment;
    };

    virtual ~StationData() = default;

    // True when the log holds a contact with the call on the band; an empty band matches any.
    virtual bool hasWorkedBefore(QString const &call, QString const &band) = 0;
    // Fills each still empty text of `details` from the first logged contact with the call that
    // has it; true when any contact was found. An empty call finds nothing.
    virtual bool findCallDetails(QString const &call, CallDetails &details) = 0;
    virtual Vector vector(QString const &fromGrid, QString const &toGrid) = 0;

    // Texts of a vector, each empty when its value is unknown: the distance ("<" in front of an
    // infinite one, counted as 120 km; with units "%1 km" or "%1 mi"), the azimuth (whole degrees,
    // with units followed by "°") and the compass point.
    virtual QString distanceText(Vector const &v, bool miles, bool units) = 0;
    virtual QString azimuthText(Vector const &v, bool units) = 0;
    virtual QString compassText(Vector const &v) = 0;

    // Changes whenever an answer above may change (a contact logged, the log read again), so that
    // the views ask again only then.
    virtual quint64 revision() = 0;
};

// The default: no log, no geodesy.
class NoStationData final : public StationData
{
public:
    bool hasWorkedBefore(QString const &, QString const &) override { return false; }
    bool findCallDetails(QString const &, CallDetails &) override { return false; }
    Vector vector(QString const &, QString const &) override { return {}; }
    QString distanceText(Vector const &, bool, bool) override { return {}; }
    QString azimuthText(Vector const &, bool) override { return {}; }
    QString compassText(Vector const &) override { return {}; }
    quint64 revision() override { return 0; }
};
