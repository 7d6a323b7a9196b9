/*
 * Turns two locator texts into a bearing and a distance, and those into display text. vector()
 * normalises both texts, looks the pair up in a two-level cache, and on a miss has compute() place
 * both points and run the inverse formula. The cache is shared by all callers under one mutex, and
 * the invalid, "close" and ordinary results all travel as plain floats (NaN, infinity, number).
 */
#include "Geodesic.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <list>
#include <utility>

namespace {

// A least-recently-used map of a fixed capacity; every entry costs 1.
template <typename Value>
class LruCache
{
public:
    explicit LruCache(int capacity) : capacity_{capacity} {}

    Value *find(QString const &key)
    {
        auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        // Even a lookup reorders the list, so readers need the lock as much as writers do.
        // Splicing moves the node without invalidating its iterator, so index_ stays correct.
        order_.splice(order_.begin(), order_, *it);
        return &order_.front().second;
    }

    Value &insert(QString const &key, Value value)
    {
        if (Value *existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        if (int(order_.size()) >= capacity_) {
            // The key is read from the last node, so the index entry has to go before the node
            // does.
            index_.remove(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, std::move(value));
        index_.insert(key, order_.begin());
        return order_.front().second;
    }

private:
    using Entry = std::pair<QString, Value>;
    int capacity_;
    std::list<Entry> order_;
    // These iterators point into order_. Moving a cache keeps them valid, but a copy of a filled
    // one would still point into the source's list.
    QHash<QString, typename std::list<Entry>::iterator> index_;
};

constexpr int kCacheSize = 100;

QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

LruCache<LruCache<Geodesic::Vector>> &cache()
{
    static LruCache<LruCache<Geodesic::Vector>> c{kCacheSize};
    return c;
}

// The trimmed, upper-cased locator when it is valid, else a null string.
QString validLocator(QStringView text)
{
    // Accepted lengths are 4, 6, 8, 10 and 12. Only ASCII letters are upper-cased; any other
    // character fails the range check for its place. Since the result is the cache key, " jo22"
    // and "JO22" share one entry.
    QStringView const t = text.trimmed();
    qsizetype const n = t.size();
    if (n < 4 || n > 12 || n % 2)
        return {};
    QString key(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = t[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        key[i] = QChar(c);
        bool ok = false;
        switch (i) {
        case 0:
        case 1:
            ok = c >= u'A' && c <= u'R';
            break;
        case 4:
        case 5:
        case 8:
        case 9:
            ok = c >= u'A' && c <= u'X';
            break;
        default:
            ok = c >= u'0' && c <= u'9';
        }
        if (!ok)
            return {};
    }
    return key;
}

struct Position
{
    float lat;  // degrees north
    float west; // degrees west
};

// The position the locator names, refined as far as its first eight characters allow.
Position position(QString const &key)
{
    auto v = [&key](int i) -> float {
        char16_t const c = key[i].unicode();
        return float(c >= u'A' ? c - u'A' : c - u'0');
    };
    qsizetype const n = key.size();
    // Missing pairs are filled with values near the middle of the square: index 12 is the letter
    // M, and the defaults below equal those of the digit 4. So "JO22" is placed exactly where
    // "JO22MM44" is, at about 52.54 north and -5.08 west, that is 5.08 east.
    float const s6 = n > 4 ? v(5) : 12.f;
    float const s5 = n > 4 ? v(4) : 12.f;
    float const e8 = n >= 8 ? (v(7) + 0.5f) * 15.f : 67.5f;
    float const e7 = n >= 8 ? (v(6) + 0.5f) * 30.f : 135.f;
    float const lat = -90.f + 10.f * v(1) + v(3) + (s6 + 0.5f) * 2.5f / 60.f + e8 / 3600.f;
    float const west = 180.f - 20.f * v(0) - 2.f * v(2) - (s5 + 0.5f) * 5.f / 60.f - e7 / 3600.f;
    return {lat, west};
}

// The second-order inverse solution on Clarke 1866; Real is float as specified, or double where
// float cancels out (points a kilometre or two apart).
template <typename Real>
Geodesic::Vector inverse(Real P1, Real L1, Real P2, Real L2)
{
    Real const a = Real(6378206.4);
    Real const boa = Real(0.9966099);
    Real const f2 = Real(0.0016950369);
    Real const f4 = Real(0.00084751844);
    Real const f64 = Real(1.7957188e-7);
    Real const k = Real(0.017453292);
    Real const twoPi = Real(6.2831855);

    Real const dL = k * L2 - k * L1;
    Real const b1 = std::atan(boa * std::tan(k * P1));
    Real const b2 = std::atan(boa * std::tan(k * P2));
    Real const M = (b1 + b2) / 2, N = (b2 - b1) / 2;
    Real const sM = std::sin(M), cM = std::cos(M), sN = std::sin(N), cN = std::cos(N);
    Real const s = std::sin(dL / 2);

    // Lam is the squared sine of half the arc d: 0 for coincident points, 1 for antipodal ones. V
    // divides by Lam and U by 1 - Lam, so compute() deals with both of those cases before calling.
    Real const Lam = sN * sN + (cN * cN - sM * sM) * s * s;
    Real const c = 1 - 2 * Lam;
    Real const d = std::acos(c);
    Real const sd = std::sin(d);
    Real const T = d / sd;

    Real const U = 2 * (sM * cN) * (sM * cN) / (1 - Lam);
    Real const V = 2 * (cM * sN) * (cM * sN) / Lam;
    Real const X = U + V, Y = U - V;
    Real const D = 4 * T * T, E = -2 * c, A = -D * E;

    Real const dist =
        a * sd * (T - f4 * (T * X - Y) + f64 * (X * (A + (T - (A + E) / 2) * X) + Y * (E * Y - 2 * D) + D * X * Y)) /
        1000;

    Real const Q = -(E * (4 - X) + 2 * Y) * (f2 * T + f64 * (32 * T + (A - 20 * T) * X - 2 * (D + 2) * Y)) / 4;
    Real const H = std::tan((dL + Q * std::tan(dL)) / 2);
    Real alpha = std::atan2(cN, sM * H) + twoPi - std::atan2(sN, cM * H);
    while (alpha < 0)
        alpha += twoPi;
    while (alpha >= twoPi)
        alpha -= twoPi;
    // Longitudes count westward here, so alpha turns against the compass; subtracting it from 360
    // gives the clockwise bearing. An alpha of 0 therefore yields 360, not 0.
    Real const az = 360 - alpha / k;
    return {Geodesic::Azimuth(float(az)), Geodesic::Distance(float(dist))};
}

Geodesic::Vector compute(QString const &k1, QString const &k2)
{
    if (k1 == k2)
        return {0.f, 0.f};
    auto const p1 = position(k1), p2 = position(k2);
    if (std::fabs(p1.lat - p2.lat) < 0.02f && std::fabs(p1.west - p2.west) < 0.02f)
        return {0.f, 0.f};
    // The difference lies between -360 and 360, so adding 720 keeps fmod's argument positive: -180
    // becomes 540 and +180 becomes 900, and both reduce to 180.
    float const t = std::fmod(p1.west - p2.west + 720.f, 360.f);
    if (std::fabs(p1.lat + p2.lat) < 0.000001f && std::fabs(t - 180.f) < 0.000001f)
        return {0.f, Geodesic::kAntipodalKm};
    auto result = inverse<float>(p1.lat, p1.west, p2.lat, p2.west);
    // With a Lam near 1e-8, 1 - 2 * Lam rounds to 1 in float, so d and sd are 0 and T is 0/0, a
    // NaN. Double keeps those digits.
    if (!std::isfinite(float(result.azimuth)) || !std::isfinite(float(result.distance)))
        result = inverse<double>(p1.lat, p1.west, p2.lat, p2.west);
    return result;
}
} // namespace

namespace Geodesic {

// clang-format off
static char16_t const kCompass[8][4] = {
    u"\u2191N", u"\u2197NE", u"\u2192E", u"\u2198SE", u"\u2193S", u"\u2199SW", u"\u2190W", u"\u2196NW",
};
// clang-format on

QStringView Azimuth::compass() const
{
    if (!isValid())
        return {};
    // Adding half a sector centres each direction on its bearing. The remainder wraps the last
    // half sector back to north: 350 gives 372.5 / 45, so 8, then 0.
    int const index = int((value_ + 22.5f) / 45.f) % 8;
    // Shorter rows are padded with zeros; a view built from an array ends at the first one.
    return QStringView(kCompass[index]);
}

QString Azimuth::toString(bool units) const
{
    if (!isValid())
        return {};
    long const degrees = std::lround(value_);
    return units ? QStringLiteral("%1°").arg(degrees) : QString::number(degrees);
}

QString Distance::toString(bool miles, bool units) const
{
    if (!isValid())
        return {};
    bool const close = isClose();
    // Infinity can't be rounded to a whole number, so the limit itself is used: 120 km, or 74.56
    // and so "<75" in miles.
    double value = close ? 120.0 : double(value_);
    if (miles)
        value /= 1.609344;
    long const number = std::lround(value);
    if (units)
        return (close ? QStringLiteral("<%1 %2") : QStringLiteral("%1 %2"))
            .arg(number)
            .arg(miles ? QStringLiteral("mi") : QStringLiteral("km"));
    return close ? QStringLiteral("<%1").arg(number) : QString::number(number);
}

Vector vector(QStringView origin, QStringView remote)
{
    // The lock is held through the computation as well, because the pointers into the cache are
    // only good until another insert evicts their entry.
    QMutexLocker lock(&cacheMutex());
    QString const k1 = validLocator(origin);
    QString const k2 = validLocator(remote);
    if (k1.isNull() || k2.isNull())
        return {};
    if (auto *inner = cache().find(k1))
        if (auto *hit = inner->find(k2))
            return *hit;
    Vector result = compute(k1, k2);
    bool const coarse = k1.size() < 6 || k2.size() < 6;
    // This also catches two equal short locators: "JO22" to "JO22" computes as 0 km but is stored
    // as "close", while its azimuth stays 0.
    if (coarse && float(result.distance) < 120.f)
        result.distance = Distance(std::numeric_limits<float>::infinity());
    auto *inner = cache().find(k1);
    if (!inner)
        inner = &cache().insert(k1, LruCache<Vector>{kCacheSize});
    // The pair is stored in one direction only, as the way back has another azimuth. Evicting an
    // origin drops all its remotes with it.
    inner->insert(k2, result);
    return result;
}
} // namespace Geodesic
