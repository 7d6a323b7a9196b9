#pragma once
// Value types of the waterfall display that are passed through signals or kept in the settings.
#include <QDataStream>
#include <QFlags>
#include <QMetaType>

namespace WF {

// Which trace the spectrum part of the waterfall shows; stored as an unsigned 32-bit value.
enum class Spectrum : quint32 { Current = 0, Cumulative = 1, LinearAvg = 2 };

QDataStream &operator<<(QDataStream &, Spectrum);
QDataStream &operator>>(QDataStream &, Spectrum &);

// Flags passed with each waterfall row.
enum class Sink { Block = 1, Row = 2 };
Q_DECLARE_FLAGS(Sinks, Sink)

// Registers the stored types. The settings file records a stored value's type by its
// registered alias, so each type gets exactly one: "Spectrum" for WF::Spectrum and "Colours"
// for WF::Palette::Colours (which also converts to and from a plain list of QColor).
// Safe to call more than once.
void registerMetaTypes();

} // namespace WF

Q_DECLARE_OPERATORS_FOR_FLAGS(WF::Sinks)
Q_DECLARE_METATYPE(WF::Spectrum)
