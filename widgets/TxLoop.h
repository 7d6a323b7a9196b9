#pragma once
// A repeat loop: plans one transmission every loop period, each planned instant on a boundary of
// the submode's transmit period on the drift-corrected clock, and signals triggerTxNow a transmit
// lead before each planned instant. The main window owns two ("HB calls", "CQ calls").
#include "TwoPhaseSignal.h"
#include "Varicode.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(txloop_zel)

class TxLoop : public TwoPhaseSignal
{
    Q_OBJECT
public:
    static constexpr qint64 MAX_TX_DELAY_MS = 1000;

    explicit TxLoop(QString name);
    ~TxLoop() override;

    // Read by the main window: a transmission is planned, and for when.
    bool isActive() const { return active_; }
    QDateTime nextActivity() const { return nextActivity_; }

    qint64 txDelayMs() const { return txDelayMs_; }
    qint64 loopPeriodMs() const { return loopPeriodMs_; }
    Varicode::SubmodeType submode() const { return submode_; }
    QString const &name() const { return name_; }

signals:
    void triggerTxNow() const;
    void nextActivityChanged(QDateTime next) const;
    void canceled() const;

public slots:
    // Refusals (a period of 0 or less, a submode whose period does not fit the loop period, a lead
    // outside 0 to MAX_TX_DELAY_MS) throw std::invalid_argument and change nothing.
    void onTxLoopPeriodChangeStart(qint64 loop_period_ms);
    void onLoopCancel();
    void onDriftChange(qint64 new_drift);
    void onModeChange(Varicode::SubmodeType new_submode);
    void onTxDelayChange(qint64 tx_delay_ms);
    void onPlumbingCompleted() const override;

private slots:
    void onTimer();

private:
    static qint64 now();
    qint64 modePeriodMs() const;
    void restart(qint64 loop_period_ms);
    // Arms the timer to wake the loop `waitMs` from `nowMs`. A QTimer holds at most an int of
    // milliseconds, so long waits are slept in parts.
    void arm(qint64 nowMs, qint64 waitMs);

    QString name_;
    QDateTime nextActivity_;
    qint64 txDelayMs_ = 100;
    QTimer timer_{this};
    Varicode::SubmodeType submode_ = Varicode::Slow;
    bool active_ = false;
    qint64 loopPeriodMs_ = 600000;
    qint64 wakeAtMs_ = 0;
    bool partialWait_ = false;
};
