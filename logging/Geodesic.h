#pragma once
// Azimuth and distance from one Maidenhead locator to another on the Clarke 1866 ellipsoid, with
// their display texts. Results are cached per pair; any thread may ask.
#include <QString>
#include <QStringView>

#include <cmath>
#include <limits>

namespace Geodesic {

// Degrees clockwise from true north, seen from the first locator; NaN when there is none.
class Azimuth
{
public:
    constexpr Azimuth(float degrees = std::numeric_limits<float>::quiet_NaN()) : value_{degrees} {}
    constexpr operator float() const { return value_; }
    bool isValid() const { return !std::isnan(value_); }
    // An arrow and the direction in eight points ("↑N"); empty when there is no azimuth.
    QStringView compass() const;
    // Whole degrees, with "°" when units is set; a null string when there is no azimuth.
    QString toString(bool units = true) const;

private:
    float value_;
};

// Kilometres; NaN when there is none, +infinity for "under 120 km" (a locator too coarse to say).
class Distance
{
public:
    constexpr Distance(float km = std::numeric_limits<float>::quiet_NaN()) : value_{km} {}
    constexpr operator float() const { return value_; }
    bool isValid() const { return !std::isnan(value_); }
    bool isClose() const { return std::isinf(value_) && value_ > 0; }
    // Whole kilometres or miles, with the unit when units is set; the near marker prints as
    // "<120" ("<75" in miles); a null string when there is no distance.
    QString toString(bool miles, bool units = true) const;

private:
    float value_;
};

struct Vector
{
    Azimuth azimuth;
    Distance distance;
};

// From the first locator to the second (4 to 12 characters, any case, blanks around ignored);
// both NaN when either is not a valid locator.
Vector vector(QStringView origin, QStringView remote);

// The distance given for antipodal points: half the meridian of the ellipsoid, over the poles.
inline constexpr float kAntipodalKm = 20003.78f;
} // namespace Geodesic
