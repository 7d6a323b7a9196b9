/*
 * Finds the band of a frequency and the limits of a named band, and shows the same constant table
 * as a Qt model. ADIF_bands holds the data; lower_limits is derived from it, while band_names
 * repeats the names by hand in the same row order, so a row number from one array indexes the
 * others. Adding or moving a band means editing both lists alike and keeping the rows ascending
 * without overlap, because the frequency lookup depends on it.
 */
#include "Bands.h"

#include <QCoreApplication>

#include <array>

namespace {
// One table row; the limits are in Hz and both ends belong to the band.
struct ADIFBand
{
    char const *name;
    Radio::Frequency lower;
    Radio::Frequency upper;
};

// clang-format off
constexpr std::array<ADIFBand, 30> ADIF_bands{{
    {"2190m",       136000u,       137000u},
    {"630m",        472000u,       479000u},
    {"560m",        501000u,       504000u},
    {"160m",       1800000u,      2000000u},
    {"80m",        3500000u,      4000000u},
    {"60m",        5060000u,      5450000u},
    {"40m",        7000000u,      7300000u},
    {"30m",       10000000u,     10150000u},
    {"20m",       14000000u,     14350000u},
    {"17m",       18068000u,     18168000u},
    {"15m",       21000000u,     21450000u},
    {"12m",       24890000u,     24990000u},
    {"10m",       28000000u,     29700000u},
    {"6m",        50000000u,     54000000u},
    {"4m",        70000000u,     71000000u},
    {"2m",       144000000u,    148000000u},
    {"1.25m",    222000000u,    225000000u},
    {"70cm",     420000000u,    450000000u},
    {"33cm",     902000000u,    928000000u},
    {"23cm",    1240000000u,   1300000000u},
    {"13cm",    2300000000u,   2450000000u},
    {"9cm",     3300000000u,   3500000000u},
    {"6cm",     5650000000u,   5925000000u},
    {"3cm",    10000000000u,  10500000000u},
    {"1.25cm", 24000000000u,  24250000000u},
    {"6mm",    47000000000u,  47200000000u},
    {"4mm",    75500000000u,  81000000000u},
    {"2.5mm", 119980000000u, 120020000000u},
    {"2mm",   142000000000u, 149000000000u},
    {"1mm",   241000000000u, 250000000000u},
}};
// clang-format on

constexpr int band_count = int(ADIF_bands.size());

// The lower limits alone, gathered at compile time, so the count in find() runs over one dense
// array instead of stepping across names and upper limits.
constexpr auto lower_limits = [] {
    std::array<Radio::Frequency, band_count> limits{};
    for (int i = 0; i < band_count; ++i)
        limits[i] = ADIF_bands[i].lower;
    return limits;
}();

// The names as texts with static data: handing one out copies nothing and counts no references.
// clang-format off
QString const band_names[band_count] = {
    QStringLiteral("2190m"), QStringLiteral("630m"), QStringLiteral("560m"), QStringLiteral("160m"), QStringLiteral("80m"),
    QStringLiteral("60m"), QStringLiteral("40m"), QStringLiteral("30m"), QStringLiteral("20m"), QStringLiteral("17m"),
    QStringLiteral("15m"), QStringLiteral("12m"), QStringLiteral("10m"), QStringLiteral("6m"), QStringLiteral("4m"),
    QStringLiteral("2m"), QStringLiteral("1.25m"), QStringLiteral("70cm"), QStringLiteral("33cm"), QStringLiteral("23cm"),
    QStringLiteral("13cm"), QStringLiteral("9cm"), QStringLiteral("6cm"), QStringLiteral("3cm"), QStringLiteral("1.25cm"),
    QStringLiteral("6mm"), QStringLiteral("4mm"), QStringLiteral("2.5mm"), QStringLiteral("2mm"), QStringLiteral("1mm"),
};
// clang-format on

QString const &band_name(int row) { return band_names[row]; }

// The class has no Q_OBJECT macro and so no tr() context of its own; the context "Bands" is named
// by hand here.
QString tr_text(char const *text) { return QCoreApplication::translate("Bands", text); }

int alignment(Qt::Alignment a) { return int(a); }
} // namespace

Bands::Bands(QObject *parent) : QAbstractTableModel{parent} {}

QString Bands::find(Frequency f) const
{
    // The rows ascend and do not overlap, so only the last row whose lower limit is at or below
    // f can hold it. Counting those rows takes 30 comparisons and no branch.
    int below = 0;
#pragma GCC unroll 30
    for (auto const lower : lower_limits)
        below += lower <= f ? 1 : 0;
    // For 14074000 nine lower limits (2190m to 20m) are at or below f, so row 8 is tested and
    // gives "20m". 14400000 also counts nine but lies above 14350000, so the result is empty.
    // Below 136000 the count is 0, and the first test keeps row -1 from being read.
    if (below > 0 && f <= ADIF_bands[below - 1].upper)
        return band_name(below - 1);
    return {};
}

int Bands::find(QString const &band) const
{
    for (int row = 0; row < band_count; ++row)
        if (band == QLatin1String(ADIF_bands[row].name))
            return row;
    return -1;
}

bool Bands::findFreq(QString const &band, Frequency *lower, Frequency *upper) const
{
    // The lookup comes before any write, so an unknown name leaves the caller's variables as they
    // were.
    auto const row = find(band);
    if (row < 0)
        return false;
    if (lower)
        *lower = ADIF_bands[row].lower;
    if (upper)
        *upper = ADIF_bands[row].upper;
    return true;
}

QString const &Bands::oob()
{
    // Translated once, on the first call, and then kept, so a translator installed later does not
    // change it. The lasting object is also what lets the function return a reference.
    static QString const name = QObject::tr("OOB");
    return name;
}

// The iterator holds just a row number and checks no range, so end() must not be dereferenced.
QString Bands::const_iterator::operator*() const { return band_name(row_); }

Bands::const_iterator Bands::begin() const { return const_iterator{0}; }

Bands::const_iterator Bands::end() const { return const_iterator{band_count}; }

// A valid parent has no children: the table is flat, and views must not find rows below a cell.
int Bands::rowCount(QModelIndex const &parent) const { return parent.isValid() ? 0 : band_count; }

int Bands::columnCount(QModelIndex const &parent) const { return parent.isValid() ? 0 : 3; }

Qt::ItemFlags Bands::flags(QModelIndex const &index) const
{
    // The drop flag is added for the invalid index too, which is how Qt names the area outside the
    // items.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
}

QVariant Bands::data(QModelIndex const &index, int role) const
{
    // An invalid index stands for "in no band", so a view can display the result of a failed
    // lookup as the out-of-band name.
    if (!index.isValid())
        return role == Qt::DisplayRole ? QVariant{oob()} : QVariant{};
    auto const row = index.row();
    auto const column = index.column();
    if (row < 0 || row >= band_count || column < 0 || column > 2)
        return {};
    auto const &band = ADIF_bands[row];
    auto const limit = [&](int c) -> QVariant { return c == 1 ? band.lower : band.upper; };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return column == 0 ? QVariant{band_name(row)} : limit(column);
    // The name column answers with the lower limit, so sorting by this role follows frequency.
    // Sorted as text, "10m" would come before "160m", although 160m is the lower band.
    case Qt::UserRole:
        return column == 0 ? QVariant{band.lower} : limit(column);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return column == 0   ? tr_text("Band name")
               : column == 1 ? tr_text("Lower frequency limit")
                             : tr_text("Upper frequency limit");
    case Qt::TextAlignmentRole:
        return column == 0 ? alignment(Qt::AlignHCenter | Qt::AlignVCenter)
                           : alignment(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant Bands::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            return tr_text("Band");
        case 1:
            return tr_text("Lower Limit");
        case 2:
            return tr_text("Upper Limit");
        default:
            return {};
        }
    }
    // Vertical headers and the other roles get Qt's defaults, which number the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}
