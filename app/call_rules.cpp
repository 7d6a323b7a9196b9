#include "call_rules.h"

#include "Radio.h"
#include "Varicode.h"

namespace qv::rx {

bool heartbeatTooSoon(QDateTime const &last, QDateTime const &now)
{
    return last.isValid() && last.secsTo(now) < kHeartbeatMinimumSeconds;
}

bool isMyCallIncluded(QString const &text, QString const &myCallsign)
{
    const QString base = Radio::base_callsign(myCallsign);
    if (base.isEmpty() || !text.contains(base))
        return false;
    const QStringList calls = Varicode::parseCallsigns(text);
    return calls.contains(base) || calls.contains(myCallsign);
}

bool isAllCallIncluded(QString const &text)
{
    return text.contains(QLatin1String("@ALLCALL")) || text.contains(QLatin1String("@HB"));
}

bool isGroupCallIncluded(QString const &text, QSet<QString> const &myGroups) { return myGroups.contains(text); }

} // namespace qv::rx
