/*
 * Builds and reads the length-tagged text exchanged with Commander, without any input or output of
 * its own. Lengths count QString characters, not encoded bytes.
 */
#include "DXLabSuiteCommanderText.h"

#include <QRegularExpression>

#include <cmath>

namespace commander_text {
// For example, xcvrfreq with 14,074.000 gives "<xcvrfreq:10>14,074.000".
QString parameter(QString const &tag, QString const &value)
{
    return QStringLiteral("<%1:%2>%3").arg(tag).arg(value.size()).arg(value);
}

QString command(QString const &name, QString const &parameters)
{
    return QStringLiteral("<command:%1>%2<parameters:%3>%4")
        .arg(name.size())
        .arg(name)
        .arg(parameters.size())
        .arg(parameters);
}

QString frequency_to_string(Radio::Frequency f)
{
    // The small offset keeps the value from falling just below the wanted thousandth.
    return QStringLiteral("%L1").arg(f / 1e3 + 0.0001, 10, 'f', 3, QLatin1Char(' '));
}

std::optional<Radio::Frequency> string_to_frequency(QString text, QLocale const &group_locale)
{
    text.replace(QChar{QChar::ReplacementCharacter}, group_locale.groupSeparator());
    bool ok = false;
    auto const value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || value < 0.)
        return std::nullopt;
    // The offset adds 0.1 Hz before the cast truncates, so a product just under a whole hertz does
    // not lose one.
    auto const hz = (value + 0.0001) * 1000.;
    // The bound is 2^64; casting a double beyond the integer's range would be undefined.
    if (!(hz < 18446744073709551616.))
        return std::nullopt;
    return static_cast<Radio::Frequency>(hz);
}

QString reply_value(QString const &reply)
{
    auto const close = reply.indexOf(QLatin1Char('>'));
    return close < 0 ? reply : reply.mid(close + 1);
}

// "<CmdFreq:10>14,07" holds 5 of 10 characters and is incomplete. Text that neither has such a
// header nor could be the start of one counts as complete, so the reader does not wait for more.
bool reply_complete(QString const &reply)
{
    static QRegularExpression const header{QStringLiteral("^<[A-Za-z]+:(\\d{1,6})>")};
    static QRegularExpression const partial{QStringLiteral("^<[A-Za-z]*(:\\d{0,6})?$")};
    auto const m = header.match(reply);
    if (m.hasMatch()) {
        return reply.size() - m.capturedLength(0) >= m.captured(1).toInt();
    }
    // A reply cut inside its header, such as "<CmdFr", is not a whole reply yet.
    return !partial.match(reply).hasMatch();
}
} // namespace commander_text
