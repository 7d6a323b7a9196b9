#ifndef QV_RIG_RADIO_H
#define QV_RIG_RADIO_H

// Frequency types of the whole program and helpers for frequency text and compound callsigns.

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace Radio {
using Frequency = quint64;     // hertz
using FrequencyDelta = qint64; // hertz
using Frequencies = QList<Frequency>;

// Registers the three types under "Frequency", "FrequencyDelta" and "Frequencies".
void register_types();

// Parses a frequency given as text (read with the locale) or as a number. scale is the power of
// ten that turns the value's unit into hertz (6 for MHz). A value that is not a number, negative
// or too large for 64 bits gives 0 (and *ok false when ok is given).
Frequency frequency(QVariant const &value, int scale, bool *ok = nullptr, QLocale const & = QLocale());
// The same with a signed result; a value outside the signed 64-bit range gives 0.
FrequencyDelta frequency_delta(QVariant const &value, int scale, bool *ok = nullptr, QLocale const & = QLocale());

// MHz with six decimals, e.g. "14.078000".
QString frequency_MHz_string(Frequency, QLocale const & = QLocale());
QString frequency_MHz_string(FrequencyDelta, QLocale const & = QLocale());
// The same with a no-break space before the last three digits, e.g. "14.078 000".
QString pretty_frequency_MHz_string(Frequency, QLocale const & = QLocale());
QString pretty_frequency_MHz_string(FrequencyDelta, QLocale const & = QLocale());
// value in units of 10^scale Hz
QString pretty_frequency_MHz_string(double value, int scale, QLocale const & = QLocale());

bool is_callsign(QString const &);
bool is_compound_callsign(QString const &);
// The callsign part of a compound callsign, in upper case.
QString base_callsign(QString);
// The part of a compound callsign that decides the country.
QString effective_prefix(QString);
} // namespace Radio

#endif
