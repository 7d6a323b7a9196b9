// Azimuth and distance between locators: GeodSolve on Clarke 1866 as the reference for the
// computation, exact checks for the special values, the text forms and the compass.
#include "Geodesic.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTextStream>

#include <cmath>
#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

// The position a locator names (degrees north, degrees east), as the locator rules define it.
std::pair<double, double> position(QString const &loc)
{
    // Expects a valid locator of at least four characters; the indexes are not checked here.
    QString const l = loc.trimmed().toUpper();
    auto v = [&](int i) { return double(l[i].isLetter() ? l[i].unicode() - 'A' : l[i].unicode() - '0'); };
    // Missing pairs get fixed values equal to "MM" and "44", so "FN42" is placed where "FN42MM44"
    // is. Characters after the eighth are not looked at.
    double const s6 = l.size() > 4 ? v(5) : 12, s5 = l.size() > 4 ? v(4) : 12;
    double const e8 = l.size() >= 8 ? (v(7) + 0.5) * 15 : 67.5, e7 = l.size() >= 8 ? (v(6) + 0.5) * 30 : 135;
    // For "JJ00": -90 + 90 + 0 + 12.5 * 2.5 / 60 + 67.5 / 3600, about 0.5396 degrees north.
    double const lat = -90 + 10 * v(1) + v(3) + (s6 + 0.5) * 2.5 / 60 + e8 / 3600;
    // Longitude is worked out as degrees west and negated on return. For "JJ00" this gives about
    // -1.0792 west, so 1.0792 east.
    double const west = 180 - 20 * v(0) - 2 * v(2) - (s5 + 0.5) * 5 / 60 - e7 / 3600;
    return {lat, -west};
}

struct Reference
{
    double azimuth; // 0..360
    double km;
};

// GeodSolve's inverse solution on Clarke 1866 for each pair of locators.
QList<Reference> geodSolve(QList<QPair<QString, QString>> const &pairs)
{
    QByteArray input;
    for (auto const &[a, b] : pairs) {
        auto const p1 = position(a), p2 = position(b);
        // Nine decimals keep rounding of the input far below the tolerances. Plain %1 markers
        // write a decimal point whatever the default locale is.
        input += QStringLiteral("%1 %2 %3 %4\n")
                     .arg(p1.first, 0, 'f', 9)
                     .arg(p1.second, 0, 'f', 9)
                     .arg(p2.first, 0, 'f', 9)
                     .arg(p2.second, 0, 'f', 9)
                     .toLatin1();
    }
    QString errors;
    // The axis and flattening select Clarke 1866. With the tool's default ellipsoid the reference
    // would describe another earth.
    QByteArray const out =
        run(QStringLiteral("GeodSolve"), {"-i", "-e", "6378206.4", "1/294.9786982", "-p", "6"}, input, &errors);
    // A fatal assertion needs a function returning void, so this one only records the failure. The
    // list then comes back empty and the caller's size check stops the test.
    EXPECT_FALSE(out.isNull()) << "GeodSolve (geographiclib-tools): " << errors.toStdString();
    QList<Reference> result;
    for (auto const &line : out.split('\n')) {
        auto const f = line.simplified().split(' ');
        // The output ends with a line end, which leaves an empty last entry after the split; it
        // has fewer than three fields and is passed over.
        if (f.size() < 3)
            continue;
        // The first field is the azimuth at the start point, given from -180 to 180, so -90
        // becomes 270. The third is the distance in metres.
        double az = f[0].toDouble();
        if (az < 0)
            az += 360;
        result.append({az, f[2].toDouble() / 1000});
    }
    return result;
}

// Takes the short way round the circle: 359.9 and 0.1 differ by 359.8 and the result is 0.2.
// Without this, directions just either side of north would look far apart.
double angleDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

TEST(Geodesic, AgreesWithGeodSolve)
{
    struct Case
    {
        char const *what;
        QString from, to;
        // In degrees. Near the antipode a small shift in position swings the direction widely, so
        // that case is allowed more.
        double azimuthTolerance;
    };
    Case const cases[] = {
        {"across the Atlantic", "FN31pr", "JN58td", 0.1},
        {"the other way", "JN58td", "FN31pr", 0.1},
        {"short, in one square", "IO91wm", "IO91xm", 0.1},
        {"2 degrees east on the equator band", "JJ00", "JJ10", 0.1},
        {"over the date line", "RL99wx", "AL09bx", 0.1},
        {"near the pole", "JR19mm", "RR19mm", 0.1},
        {"southern hemisphere, long", "QF56od", "GF15wc", 0.1},
        {"8, 10 and 12 characters (the last four are not used)", "JO65ab12", "KO85ts00aa22", 0.1},
        {"a kilometre apart: float cancels, double takes over", "KP20aa00", "KP20aa30", 0.1},
        {"near the antipode", "JI04AL04", "AJ06AL05", 0.5},
    };
    QList<QPair<QString, QString>> pairs;
    for (auto const &c : cases)
        pairs.append({c.from, c.to});
    auto const reference = geodSolve(pairs);
    // Must be fatal: the loop below indexes reference by case number and would run past the end of
    // a short list.
    ASSERT_EQ(qsizetype(std::size(cases)), reference.size());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        auto const &c = cases[i];
        SCOPED_TRACE(c.what);
        auto const v = Geodesic::vector(c.from, c.to);
        // Rules out both special values, NaN for no answer and infinity for the near marker.
        ASSERT_TRUE(std::isfinite(float(v.distance))) << float(v.distance);
        EXPECT_NEAR(reference[i].km, float(v.distance), 1.0);
        EXPECT_LE(angleDiff(reference[i].azimuth, float(v.azimuth)), c.azimuthTolerance)
            << reference[i].azimuth << " vs " << float(v.azimuth);
        // These pairs have a true direction, so due north would have to read 360. Zero is the
        // value SpecialPairs expects for identical and antipodal points.
        EXPECT_GT(float(v.azimuth), 0.f);
        EXPECT_LE(float(v.azimuth), 360.f);
    }
}

TEST(Geodesic, SpecialPairs)
{
    struct Case
    {
        char const *what;
        QString from, to;
        float azimuth, km; // NaN: none; +inf: the near marker
        QString azText, kmText, miText, compass;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The antipodal pair is exact: "JI04AL04" lies at -5.50208, 0.04583 and "AJ05AL05" at 5.50208,
    // -179.95417. In "FN42aa01" the last digit adds 15 seconds, about 0.004 degrees, well within
    // 0.02. The dotless i upper-cases to a plain I, so a check made only after upper-casing would
    // accept it.
    Case const cases[] = {
        {"the same locator", "FN42mm", "fn42MM", 0, 0, "0°", "0 km", "0 mi", u"\u2191N"_qs},
        {"the same square, too coarse to say", "FN42", "fn42", 0, inf, "0°", "<120 km", "<75 mi", u"\u2191N"_qs},
        {"positions within 0.02 degrees", "FN42aa00", "FN42aa01", 0, 0, "0°", "0 km", "0 mi", u"\u2191N"_qs},
        {"antipodal points", "JI04AL04", "AJ05AL05", 0, Geodesic::kAntipodalKm, "0°", "20004 km", "12430 mi",
         u"\u2191N"_qs},
        {"a square and the one north of it", "FN42", "FN43", 360, inf, "360°", "<120 km", "<75 mi", u"\u2191N"_qs},
        {"an odd length", "FN4", "FN42", nan, nan, {}, {}, {}, {}},
        {"too long", "FN42aa00aa00aa", "FN42", nan, nan, {}, {}, {}, {}},
        {"a letter past R", "FN42", "SN42", nan, nan, {}, {}, {}, {}},
        {"a letter past X", "FN42ya", "FN42", nan, nan, {}, {}, {}, {}},
        {"a letter in a digit place", "FN4a", "FN42", nan, nan, {}, {}, {}, {}},
        {"a non-ASCII letter that upper-cases to one", "FN42", u"\u0131O91"_qs, nan, nan, {}, {}, {}, {}},
        {"empty", "", "FN42", nan, nan, {}, {}, {}, {}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        auto const v = Geodesic::vector(c.from, c.to);
        // NaN equals nothing, itself included, so it needs its own branch; the near marker is
        // likewise asked for by isClose().
        if (std::isnan(c.azimuth))
            EXPECT_TRUE(std::isnan(float(v.azimuth)));
        else
            EXPECT_FLOAT_EQ(c.azimuth, float(v.azimuth));
        if (std::isnan(c.km))
            EXPECT_TRUE(std::isnan(float(v.distance)));
        else if (std::isinf(c.km))
            EXPECT_TRUE(v.distance.isClose());
        else
            EXPECT_FLOAT_EQ(c.km, float(v.distance));
        // Qt treats a null and an empty string as equal, so this comparison alone would accept ""
        // for a missing azimuth. The isNull() check after it tells them apart.
        EXPECT_EQ(c.azText, v.azimuth.toString(true));
        EXPECT_EQ(c.azText.isNull(), v.azimuth.toString(false).isNull());
        EXPECT_EQ(c.kmText, v.distance.toString(false, true));
        EXPECT_EQ(c.miText, v.distance.toString(true, true));
        EXPECT_EQ(c.compass, v.azimuth.compass().toString());
    }
}

TEST(Geodesic, CoarseAndFineNeighbours)
{
    // Two squares a degree of latitude apart: as 4-character locators only "under 120 km", as
    // 6-character ones with the same subsquare about 111 km.
    auto const coarse = Geodesic::vector(u"FN42", u"FN43");
    EXPECT_TRUE(coarse.distance.isClose());
    // The first argument of toString() selects miles, the second adds the unit. The "<" belongs to
    // the number and stays without the unit.
    EXPECT_EQ("<120", coarse.distance.toString(false, false));
    EXPECT_EQ("<75", coarse.distance.toString(true, false));
    auto const fine = Geodesic::vector(u"FN42mm", u"FN43mm");
    EXPECT_NEAR(111.0, float(fine.distance), 1.0);
    EXPECT_EQ(u"\u2191N"_qs, fine.azimuth.compass().toString());
    // A 4-character pair far enough apart gives its number.
    auto const east = Geodesic::vector(u"JJ00", u"JJ10");
    EXPECT_NEAR(90.0, float(east.azimuth), 0.5);
    // The two squares are two degrees of longitude apart close to the equator, about 2 * 111.3 =
    // 222.6 km, which is shown as 223.
    EXPECT_NEAR(223.0, float(east.distance), 1.5);
    EXPECT_EQ(u"\u2192E"_qs, east.azimuth.compass().toString());
    EXPECT_EQ("223", east.distance.toString(false, false));
    // Case and blanks do not matter, and repeated questions give the same answer.
    auto const again = Geodesic::vector(u"  jj00 ", u"jj10");
    EXPECT_EQ(float(east.azimuth), float(again.azimuth));
    EXPECT_EQ(float(east.distance), float(again.distance));
}

TEST(Geodesic, TextForms)
{
    struct Case
    {
        float azimuth;
        QString compass, text;
    };
    // Each compass point covers 45 degrees around its direction: 22.4 is still north, 22.5 is
    // northeast, and 337.5 is north again. The text rounds halves up and does not wrap, so 359.6
    // reads 360 and not 0.
    Case const compass[] = {
        {0.f, u"\u2191N"_qs, "0°"},      {22.4f, u"\u2191N"_qs, "22°"},   {22.5f, u"\u2197NE"_qs, "23°"},
        {90.f, u"\u2192E"_qs, "90°"},    {135.f, u"\u2198SE"_qs, "135°"}, {180.f, u"\u2193S"_qs, "180°"},
        {225.f, u"\u2199SW"_qs, "225°"}, {270.f, u"\u2190W"_qs, "270°"},  {315.f, u"\u2196NW"_qs, "315°"},
        {337.5f, u"\u2191N"_qs, "338°"}, {359.6f, u"\u2191N"_qs, "360°"}, {360.f, u"\u2191N"_qs, "360°"},
    };
    for (auto const &c : compass) {
        Geodesic::Azimuth const a(c.azimuth);
        EXPECT_EQ(c.compass, a.compass().toString()) << c.azimuth;
        EXPECT_EQ(c.text, a.toString(true)) << c.azimuth;
        // Without the unit only the degree sign is missing, so the expected text is cut by one
        // character.
        EXPECT_EQ(c.text.chopped(1), a.toString(false)) << c.azimuth;
    }
    struct Distance
    {
        float km;
        QString km1, mi1, km0, mi0;
    };
    float const inf = std::numeric_limits<float>::infinity();
    // Kilometres and miles are each rounded from the unrounded value: 1.5 km is 0.93 miles and
    // reads 1 mi, while the kilometre form reads 2 km.
    Distance const distances[] = {
        {0.f, "0 km", "0 mi", "0", "0"},
        {100.f, "100 km", "62 mi", "100", "62"},
        {1.5f, "2 km", "1 mi", "2", "1"},
        {inf, "<120 km", "<75 mi", "<120", "<75"},
    };
    for (auto const &d : distances) {
        Geodesic::Distance const v(d.km);
        EXPECT_EQ(d.km1, v.toString(false, true));
        EXPECT_EQ(d.mi1, v.toString(true, true));
        EXPECT_EQ(d.km0, v.toString(false, false));
        EXPECT_EQ(d.mi0, v.toString(true, false));
    }
}
} // namespace
