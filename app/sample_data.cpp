/*
 * Supplies the constant stations and the frame that the sample mode feeds into the window.
 */
#include "sample_data.h"

namespace qv::sample {

// The list is built on the first call and lives until the program ends, so callers may keep
// references into it. Callers pick stations by index: reordering changes who plays which part.
QList<Station> const &stations()
{
    // clang-format off
    static QList<Station> const list{
        {QStringLiteral("Q0AAA"), QStringLiteral("JO22")},   {QStringLiteral("Q1BBB"), QStringLiteral("FN31pr")},
        {QStringLiteral("Q2CCC"), QStringLiteral("EM73")},   {QStringLiteral("Q3DDD"), QStringLiteral("IO91wm")},
        {QStringLiteral("Q4EEE"), QStringLiteral("")},       {QStringLiteral("Q5FFF"), QStringLiteral("PM95")},
        {QStringLiteral("Q6GGG"), QStringLiteral("QF56")},   {QStringLiteral("Q7HHH"), QStringLiteral("GG66")},
        {QStringLiteral("Q8III"), QStringLiteral("KP20")},   {QStringLiteral("Q9JJJ"), QStringLiteral("DM79")},
        {QStringLiteral("Q0KKK/P"), QStringLiteral("JN58")}, {QStringLiteral("Q1LLL/M"), QStringLiteral("FN42")},
        {QStringLiteral("Q2MMM/QRP"), QStringLiteral("")},   {QStringLiteral("QX/Q3NNN"), QStringLiteral("KM72")},
    };
    // clang-format on
    return list;
}

QString frame() { return QStringLiteral("Q0AAAQ1BBB+0"); }

} // namespace qv::sample
