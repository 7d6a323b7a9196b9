#ifndef QV_RIG_DXLAB_SUITE_COMMANDER_TEXT_H
#define QV_RIG_DXLAB_SUITE_COMMANDER_TEXT_H

// Text forms of the Commander command interface: length-tagged command frames
// ("<command:N>name<parameters:M>..."), replies ("<CmdFreq:10>14,074.000") and kHz frequency text.

#include "Radio.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace commander_text {
// "<tag:L>value", L the number of characters of value.
QString parameter(QString const &tag, QString const &value);
// "<command:N>name<parameters:M>parameters".
QString command(QString const &name, QString const &parameters = QString{});

// kHz with three decimals in the default locale's number style, right-aligned in ten places.
QString frequency_to_string(Radio::Frequency);
// A reply value in kHz to hertz: U+FFFD stands for a group separator of group_locale; read in
// the C locale. Nothing for text that is not a finite, non-negative number in range.
std::optional<Radio::Frequency> string_to_frequency(QString text, QLocale const &group_locale);

// Everything after the first ">" (the whole reply when there is none).
QString reply_value(QString const &reply);
// False only while a reply whose header declares its value length ("<Name:N>") carries fewer
// than N value characters, or while that header itself is still incomplete.
bool reply_complete(QString const &reply);
} // namespace commander_text

#endif
