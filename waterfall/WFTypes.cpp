#include "WFTypes.h"

QDataStream &operator<<(QDataStream &s, Spectrum v) { return s << quint32(v); }

QDataStream &operator>>(QDataStream &s, Spectrum &v)
{
    quint32 raw = 0;
    s >> raw;
    v = Spectrum(raw);
    return s;
}

QDataStream &operator<<(QDataStream &s, Colours const &c)
{
    return s << static_cast<QList<QColor> const &>(c);
}

QDataStream &operator>>(QDataStream &s, Colours &c) { return s >> static_cast<QList<QColor> &>(c); }

namespace WF {
void registerMetaTypes()
{
    static bool const done = [] {
        QMetaType const spectrum = QMetaType::fromType<Spectrum>();
        QMetaType const colours = QMetaType::fromType<Colours>();
        spectrum.id();
        colours.id();
        QMetaType::registerNormalizedTypedef("WF::Spectrum", spectrum);
        QMetaType::registerNormalizedTypedef("WF::Palette::Colours", colours);
        if (!QMetaType::hasRegisteredConverterFunction<QList<QColor>, Colours>())
            QMetaType::registerConverter<QList<QColor>, Colours>([](QList<QColor> const &l) { return Colours{l}; });
        if (!QMetaType::hasRegisteredConverterFunction<Colours, QList<QColor>>())
            QMetaType::registerConverter<Colours, QList<QColor>>([](Colours const &c) { return QList<QColor>{c}; });
        return true;
    }();
    (void)done;
}
} // namespace WF
