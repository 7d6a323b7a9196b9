#pragma once
// Text helpers of the main window: the relative age shown in the activity tables and the
// filling of message templates from macro values.
#include <QDateTime>
#include <QMap>
#include <QString>

// "now", or the age on the drift-corrected clock as "<n>s" (multiples of 15), "<n>m", "<n>h" or
// "<n>d". A future or invalid time is "now".
QString since(QDateTime const &time);

// The step of since()'s caption for `time` seen at `now`: the caption changes exactly when the step
// does, so a view can keep a caption until then.
qint64 sinceStep(QDateTime const &time, QDateTime const &now);

// Replaces every key of `values` (in key order, case-sensitively) by its value in upper case;
// with prune, then deletes every leftover "<...>" token (a lone "<>" stays).
QString replaceMacros(QString const &text, QMap<QString, QString> const &values, bool prune);
