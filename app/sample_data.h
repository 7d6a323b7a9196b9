#pragma once
// The fixed texts of the sample activity mode: fourteen fictional stations (the Q prefix belongs
// to no country, so none of them can be a real station), their grids, and the sample frame.
#include <QString>
#include <QStringList>

namespace qv::sample {

struct Station
{
    QString call;
    QString grid;
};

// The fourteen sample stations, plain calls first, then the compound ones.
QList<Station> const &stations();
// A 12-character frame parsed once to show the frame parser at work.
QString frame();

} // namespace qv::sample
