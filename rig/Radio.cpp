/*
 * Converts between hertz and text, and takes compound callsigns apart. Both parsers share
 * scaled_value(), which marks unreadable text with NaN, and differ only in their range checks; the
 * MHz formatters all print six decimals, with prettify() adding the gap. The callsign functions
 * split at the first slash and compare the lengths of the two sides. Apart from the two regular
 * expressions, built once on first use, no state is held.
 */
#include "Radio.h"

#include <QMetaType>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace Radio {
namespace {
// Finds a digit next to a letter, in either order and anywhere in the text.
QRegularExpression const &valid_callsign_regexp()
{
    static QRegularExpression const re{R"(\d[[:alpha:]]|[[:alpha:]]\d)"};
    return re;
}

// Suffixes that say how a station operates rather than where; the anchors make the whole text
// match, so "P" is one and "PA" is not.
QRegularExpression const &non_prefix_suffix()
{
    static QRegularExpression const re{R"(\A([0-9AMPQR]|QRP|F[DF]|[AM]M|L[HT]|LGT)\z)"};
    return re;
}

// Value times 10^scale in extended precision, or NaN when it cannot be read.
long double scaled_value(QVariant const &value, int scale, QLocale const &locale)
{
    long double v;
    if (value.typeId() == QMetaType::QString) {
        bool parsed{false};
        double d = locale.toDouble(value.toString(), &parsed);
        if (!parsed)
            return std::numeric_limits<long double>::quiet_NaN();
        v = d;
    } else {
        v = value.toDouble();
    }
    return v * std::pow(10.0L, scale);
}

void set_ok(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}
} // namespace

void register_types()
{
    qRegisterMetaType<Frequency>("Frequency");
    qRegisterMetaType<FrequencyDelta>("FrequencyDelta");
    qRegisterMetaType<Frequencies>("Frequencies");
}

Frequency frequency(QVariant const &value, int scale, bool *ok, QLocale const &locale)
{
    auto const product = scaled_value(value, scale, locale);
    if (std::isnan(product)) {
        set_ok(ok, false);
        return 0;
    }
    // 2^64 exactly representable in long double; round halves away from zero first so a value
    // just below the limit cannot round past it.
    long double const limit = 18446744073709551616.0L;
    auto const rounded = std::round(product);
    // The sign is tested before rounding, so -0.3 is refused although it would round to zero. The
    // negated comparison keeps the limit itself out, as the cast needs a value below 2^64.
    if (product < 0 || !(rounded < limit)) {
        set_ok(ok, false);
        return 0;
    }
    set_ok(ok, true);
    return static_cast<Frequency>(rounded);
}

FrequencyDelta frequency_delta(QVariant const &value, int scale, bool *ok, QLocale const &locale)
{
    auto const product = scaled_value(value, scale, locale);
    if (std::isnan(product)) {
        set_ok(ok, false);
        return 0;
    }
    long double const limit = 9223372036854775808.0L; // 2^63
    auto const rounded = std::round(product);
    // The range is lopsided like the type: -2^63 is accepted, +2^63 is not.
    if (rounded < -limit || !(rounded < limit)) {
        set_ok(ok, false);
        return 0;
    }
    set_ok(ok, true);
    return static_cast<FrequencyDelta>(rounded);
}

QString frequency_MHz_string(Frequency f, QLocale const &locale) { return locale.toString(f / 1.e6, 'f', 6); }

QString frequency_MHz_string(FrequencyDelta d, QLocale const &locale) { return locale.toString(d / 1.e6, 'f', 6); }

namespace {
QString prettify(QString text)
{
    // With six decimals the last three digits are the hertz: "14.078000" becomes "14.078 000".
    if (text.size() >= 3)
        text.insert(text.size() - 3, QChar{0x00a0});
    return text;
}
} // namespace

QString pretty_frequency_MHz_string(Frequency f, QLocale const &locale)
{
    return prettify(frequency_MHz_string(f, locale));
}

QString pretty_frequency_MHz_string(FrequencyDelta d, QLocale const &locale)
{
    return prettify(frequency_MHz_string(d, locale));
}

// A value of 14078 with scale 3 is multiplied by 10^-3 and shows as 14.078 MHz.
QString pretty_frequency_MHz_string(double value, int scale, QLocale const &locale)
{
    // scale as for frequency (): the power of ten that turns the value's unit into hertz
    return prettify(locale.toString(value * std::pow(10., scale - 6), 'f', 6));
}

bool is_callsign(QString const &callsign) { return callsign.contains(valid_callsign_regexp()); }

bool is_compound_callsign(QString const &callsign) { return callsign.contains('/'); }

QString base_callsign(QString callsign)
{
    auto const slash = callsign.indexOf('/');
    if (slash >= 0) {
        auto const before = callsign.left(slash);
        auto const after = callsign.mid(slash + 1);
        // The longer side wins, and a tie goes to the part after the slash: "K1ABC/P" and
        // "DL/K1ABC" both give "K1ABC".
        callsign = after.size() < before.size() ? before : after;
    }
    return callsign.toUpper();
}

QString effective_prefix(QString callsign)
{
    auto const slash = callsign.indexOf('/');
    if (slash < 0)
        return callsign.toUpper();
    auto const before = callsign.left(slash);
    auto const after = callsign.mid(slash + 1);
    if (after.size() < before.size()) {
        // "K1ABC/P" keeps "K1ABC" because P is an operating suffix, while "K1ABC/VE3" gives "VE3".
        return non_prefix_suffix().match(after).hasMatch() ? before : after;
    }
    return before;
}
} // namespace Radio
