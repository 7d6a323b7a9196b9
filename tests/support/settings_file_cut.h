// A settings file cut as a crash or a full disk cuts it: at the end of a line.
#pragma once
#include <QByteArray>
#include <QList>

namespace qvtest {

// The file's text cut at the end of the line before its last setting (comment lines and blank
// lines after it go as well); nothing when it holds no setting.
inline QByteArray cutBeforeTheLastSetting(QByteArray const &whole)
{
    auto lines = whole.split('\n');
    while (!lines.isEmpty() && (!lines.last().contains('=') || lines.last().startsWith(';')))
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    lines.removeLast();
    return lines.join('\n') + '\n';
}

} // namespace qvtest
