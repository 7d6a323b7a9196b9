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

QDataStream &operator>>(QDataStream &s, Palette::Colours &c) { return s >> static_cast<QList<QColor> &>(c); }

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
