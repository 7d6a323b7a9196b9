// What a log answers, as one comparable list: every contact, call by call (in order) with its
// contacts most recent first. Two readings of one file must give the same list.
#pragma once
#include "ADIF.h"

#include <QStringList>

namespace qvlogtest {

inline QStringList tableOf(ADIF const &adif)
{
    QStringList calls = adif.getUniqueCallList();
    calls.sort();
    QStringList out;
    for (auto const &call : calls)
        for (auto const &q : adif.find(call))
            out << QStringList{q.call, q.band, q.mode, q.submode, q.grid, q.date, q.name, q.comment}.join(u'\x1f');
    return out;
}

} // namespace qvlogtest
