#include "WFTypes.h"

#include "WFPalette.h"

namespace WF {

QDataStream &operator<<(QDataStream &s, Spectrum v) { return s << quint32(v); }

QDataStream &operator>>(QDataStream &s, Spectrum &v)
{
    quint32 raw = 0;
    s >> raw;
    v = Spectrum(raw);
    return s;
}

QDataStream &operator<<(QDataStream &s, Palette::Colours const &c)
{
    return s << static_cast<QList<QColor> const &>(c);
}

// Colour by colour, in the list's own stream layout: the toolkit's list reader reserves room for
// the stored count before a single colour is read, so a damaged settings file claiming a thousand
// million colours asked for 17 GB at every start. Memory now grows only with colours present.
QDataStream &operator>>(QDataStream &s, Palette::Colours &c)
{
    c.clear();
    quint32 count = 0;
    s >> count;
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        QColor colour;
        s >> colour;
        if (s.status() == QDataStream::Ok)
            c.append(colour);
    }
    if (s.status() != QDataStream::Ok)
        c.clear();
    return s;
}

void registerMetaTypes()
{
    static bool const done = [] {
        qRegisterMetaType<Spectrum>();
        qRegisterMetaType<Palette::Colours>();
        QMetaType::registerNormalizedTypedef("Spectrum", QMetaType::fromType<Spectrum>());
        QMetaType::registerNormalizedTypedef("Colours", QMetaType::fromType<Palette::Colours>());
        using Colours = Palette::Colours;
        if (!QMetaType::hasRegisteredConverterFunction<QList<QColor>, Colours>())
            QMetaType::registerConverter<QList<QColor>, Colours>([](QList<QColor> const &l) { return Colours{l}; });
        if (!QMetaType::hasRegisteredConverterFunction<Colours, QList<QColor>>())
            QMetaType::registerConverter<Colours, QList<QColor>>([](Colours const &c) { return QList<QColor>{c}; });
        return true;
    }();
    (void)done;
}

} // namespace WF
