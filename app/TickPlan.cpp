#include "TickPlan.h"

#include <QTime>

namespace tick {

SecondPlan planSecond(SecondInputs const &in)
{
    SecondPlan plan;
    int const period = in.period > 0 ? in.period : 1;
    plan.periodStart = in.second % period == 0;
    plan.early = plan.periodStart || (in.second - 1) % period == 0 || in.rxActivityWaiting;
    plan.tryBandHop = plan.periodStart;
    bool const mayWork = plan.periodStart || !in.transmitting;
    plan.runChain = mayWork && (plan.early || in.activityProcessingRequested);
    plan.processTxQueue = mayWork;
    plan.redrawTables = mayWork && (plan.early || in.activityDisplayRequested);
    plan.updateDisplays = mayWork;
    plan.saveScreenState = plan.periodStart || in.screenStateSaveRequested;
    return plan;
}

int nextTickDelay(qint64 correctedMs)
{
    auto const into = ((correctedMs % 100) + 100) % 100;
    return static_cast<int>(100 - into);
}

qint64 msMinuteError(qint64 correctedMs)
{
    auto const ms = ((correctedMs % 1000) + 1000) % 1000;
    auto const s = (((correctedMs - ms) / 1000) % 60 + 60) % 60;
    return s <= 30 ? -(1000 * s + ms) : 1000 * (60 - s) - ms;
}

QString clockText(QDateTime const &now, qint64 driftMs)
{
    QString text =
        now.date().toString(QStringLiteral("yyyy MMM dd")) + QLatin1Char(' ') + now.time().toString(Qt::TextDate);
    if (driftMs != 0)
        text += QStringLiteral(" (%1%2ms)").arg(driftMs > 0 ? QStringLiteral("+") : QString{}).arg(driftMs);
    else
        text += QLatin1Char(' ');
    return text;
}

QString txStatusText(QString const &frameText, bool tuning)
{
    QString const text = tuning ? QStringLiteral("Tx: TUNE") : QStringLiteral("Tx: %1").arg(frameText);
    return text.left(40).trimmed();
}

} // namespace tick
