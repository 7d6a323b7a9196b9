// Stored layout blobs in the toolkit's own layouts, with every field chosen by the test: for
// tests of windows that must drop a damaged stored layout (a huge handle, a frame a million
// pixels wide, a state cut short) and open with their defaults.
#pragma once
#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QRect>

namespace qvtest {

// A splitter state: marker, version, sizes, collapsible flag, handle width, opaque resize,
// orientation, children collapsible (version 1).
inline QByteArray splitterState(QList<qint32> const &sizes, qint32 handle = -1, qint32 orientation = Qt::Horizontal,
                                qint32 version = 1, qint32 marker = 0xff)
{
    QByteArray out;
    QDataStream s{&out, QIODevice::WriteOnly};
    s.setVersion(QDataStream::Qt_5_0);
    s << marker << version << quint32(sizes.size());
    for (auto v : sizes)
        s << v;
    s << false << handle << true << orientation;
    if (version >= 1)
        s << false;
    return out;
}

// A window geometry (version 3): frame, normal geometry, screen, flags, screen width, geometry;
// rectangles as left, top, right, bottom.
inline QByteArray geometryBlob(QRect const &r, quint32 magic = 0x1D9D0CB, quint16 major = 3)
{
    QByteArray out;
    QDataStream s{&out, QIODevice::WriteOnly};
    s.setVersion(QDataStream::Qt_4_0);
    auto const rect = [&s](QRect const &q) {
        s << qint32(q.left()) << qint32(q.top()) << qint32(q.right()) << qint32(q.bottom());
    };
    s << magic << major << quint16(0);
    rect(r);
    rect(r);
    s << qint32(0) << quint8(0) << quint8(0) << qint32(800);
    rect(r);
    return out;
}

// Damaged window geometries, each with a fragment of the reason a check gives for it.
struct DamagedBlob
{
    char const *name;
    QByteArray blob;
    char const *reason;
};

inline QList<DamagedBlob> damagedGeometries()
{
    auto const good = geometryBlob({100, 120, 700, 500});
    return {
        {"a million pixels wide", geometryBlob({0, 0, 1'000'000, 500}), "frame of 1000000 x 500 px"},
        {"no height", geometryBlob({0, 0, 700, 0}), "frame of 700 x 0 px"},
        {"far away", geometryBlob({900'000'000, 0, 700, 500}), "frame at 900000000"},
        {"wrong magic", geometryBlob({0, 0, 700, 500}, 0x1234), "no window geometry"},
        {"wrong version", geometryBlob({0, 0, 700, 500}, 0x1D9D0CB, 9), "unknown version 9"},
        {"cut short", good.left(40), "cut short"},
    };
}

} // namespace qvtest
