#pragma once
// Maidenhead locators as they leave the station: the form every report of a heard station's grid
// must have (spot server, PSK Reporter, APRS-IS, local API clients).
#include <QString>

namespace qv {

// A Maidenhead locator of 2, 4, 6 or 8 characters: a field pair A to R, then in turn a pair of
// digits, a subsquare pair A to X and an extended-square pair of digits; letters in either case.
inline bool isMaidenheadLocator(QString const &text)
{
    qsizetype const n = text.size();
    if (n < 2 || n > 8 || n % 2 != 0)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t const c = text[i].toUpper().unicode();
        switch (i / 2) {
        case 0:
            if (c < u'A' || c > u'R')
                return false;
            break;
        case 2:
            if (c < u'A' || c > u'X')
                return false;
            break;
        default:
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    return true;
}

// A heard grid as it may be reported: without surrounding white space when that is a locator,
// otherwise empty (nothing is better than a malformed locator).
inline QString reportableLocator(QString const &grid)
{
    QString const trimmed = grid.trimmed();
    return isMaidenheadLocator(trimmed) ? trimmed : QString{};
}

} // namespace qv
