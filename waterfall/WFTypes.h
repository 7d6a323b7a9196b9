#pragma once
// Value types of the waterfall display that are passed through signals or kept in the settings.
//
// The settings file records the meta-type name of every stored custom value. Those names are
// the type names themselves, so the two stored types are declared at global scope under the
// names the settings use ("Spectrum", "Colours"); the WF:: names are aliases of them.
#include <QColor>
#include <QDataStream>
#include <QFlags>
#include <QList>
#include <QMetaType>

// Which trace the spectrum part of the waterfall shows; stored as an unsigned 32-bit value.
enum class Spectrum : quint32 { Current = 0, Cumulative = 1, LinearAvg = 2 };

QDataStream &operator<<(QDataStream &, Spectrum);
QDataStream &operator>>(QDataStream &, Spectrum &);

// An ordered list of colours, weakest signal first. Same stored form as a list of QColor.
class Colours : public QList<QColor>
{
public:
    using QList<QColor>::QList;
    Colours() = default;
    Colours(QList<QColor> const &other) : QList<QColor>(other) {}
    Colours(QList<QColor> &&other) : QList<QColor>(std::move(other)) {}
};

QDataStream &operator<<(QDataStream &, Colours const &);
QDataStream &operator>>(QDataStream &, Colours &);

namespace WF {
using Spectrum = ::Spectrum;

// Flags passed with each waterfall row.
enum class Sink { Block = 1, Row = 2 };
Q_DECLARE_FLAGS(Sinks, Sink)

// Registers the stored types under their settings names and the longer names as aliases,
// with conversions to and from a plain list of QColor. Safe to call more than once.
void registerMetaTypes();
} // namespace WF

Q_DECLARE_OPERATORS_FOR_FLAGS(WF::Sinks)
Q_DECLARE_METATYPE(Spectrum)
Q_DECLARE_METATYPE(Colours)
