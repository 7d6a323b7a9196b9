/*
 * Judges text as it is typed and rewrites it in upper case even when rejecting it; callsigns go
 * through one regular expression, locators through a check of each character by its position.
 */
#include "validators.h"

CallsignValidator::CallsignValidator(QObject *parent, bool allow_compound)
    : QValidator{parent}, re_{allow_compound ? QStringLiteral("^[A-Za-z0-9/]+$") : QStringLiteral("^[A-Za-z0-9]+$")}
{}

QValidator::State CallsignValidator::validate(QString &input, int &pos) const
{
    auto const match = re_.match(input, 0, QRegularExpression::PartialPreferCompleteMatch);
    input = input.toUpper();
    // The pattern sets no limit on slashes, so K1/A/B/C would otherwise match.
    if (input.count(QLatin1Char('/')) > 2)
        return Invalid;
    if (match.hasMatch())
        return Acceptable;
    if (input.isEmpty() || match.hasPartialMatch())
        return Intermediate;
    pos = int(input.size());
    return Invalid;
}

namespace Maidenhead::detail {
namespace {
bool fits(QChar c, int position)
{
    // Position 5 lies in pair 2, an even pair past the first, so A to X fit.
    auto const pair = position / 2;
    if (pair % 2 == 1)
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    auto const last = pair == 0 ? QLatin1Char('R') : QLatin1Char('X');
    return c >= QLatin1Char('A') && c <= last;
}
} // namespace

QValidator::State validate(QString &input, int pos, int min_pairs, int max_pairs)
{
    input = input.toUpper();
    if (input.isEmpty())
        return QValidator::Intermediate;
    if (input.size() > 2 * max_pairs)
        return QValidator::Invalid;
    // The first misfit decides: F1 is Invalid with the cursor at 2, Intermediate with it at 1.
    for (int i = 0; i < input.size(); ++i)
        if (!fits(input.at(i), i))
            return i >= pos ? QValidator::Intermediate : QValidator::Invalid;
    // Half a pair is unfinished, so FN3 stays Intermediate even when min_pairs is 1.
    return input.size() >= 2 * min_pairs && input.size() % 2 == 0 ? QValidator::Acceptable : QValidator::Intermediate;
}
} // namespace Maidenhead::detail
