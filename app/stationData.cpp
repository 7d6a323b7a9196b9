// What the activity views ask of the station's log and of the geodesy, answered by the window's
// log book and the locator geodesy of the logging library.
#include "StationData.h"

#include "Geodesic.h"
#include "LogBook.h"
#include "UI_Constructor.h"

#include <memory>

namespace {

// Adapts the log book and the geodesy to the interface the views use, keeping no results of its
// own.
class LogBookStationData final : public StationData
{
public:
    explicit LogBookStationData(LogBook const &book) : book_{book} {}

    bool hasWorkedBefore(QString const &call, QString const &band) override
    {
        return book_.hasWorkedBefore(call, band);
    }

    // An empty call returns false before the log book is asked, leaving the details as they were.
    bool findCallDetails(QString const &call, CallDetails &details) override
    {
        return !call.isEmpty() &&
               book_.findCallDetails(call, details.grid, details.date, details.name, details.comment);
    }

    Vector vector(QString const &fromGrid, QString const &toGrid) override
    {
        Geodesic::Vector const v = Geodesic::vector(fromGrid, toGrid);
        return {float(v.azimuth), float(v.distance)};
    }

    // Wraps the plain number in the geodesy type again, so the formatting stays with that library.
    QString distanceText(Vector const &v, bool miles, bool units) override
    {
        return Geodesic::Distance(float(v.distance)).toString(miles, units);
    }

    QString azimuthText(Vector const &v, bool units) override
    {
        return Geodesic::Azimuth(float(v.azimuth)).toString(units);
    }

    QString compassText(Vector const &v) override { return Geodesic::Azimuth(float(v.azimuth)).compass().toString(); }

    quint64 revision() override { return book_.revision(); }

private:
    // Not owned: the log book must outlive this object.
    LogBook const &book_;
};

} // namespace

// Ownership of the adapter passes on here; the window's log book must already exist, since it is
// dereferenced.
void UI_Constructor::installStationData() { setStationData(std::make_unique<LogBookStationData>(*m_logBook)); }
