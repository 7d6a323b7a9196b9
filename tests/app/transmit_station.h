// The real main window on the test clock, with the test as its rig: the GUI tick is run by hand
// at each 100-ms step, rig reports are handed to the window's rig-state slot, and the local API's
// UDP messages ("RIG.PTT", "TX.FRAME") arrive at a loopback listener.
#pragma once
#include "DriftingDateTime.h"
#include "Modulator.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "qt_wait.h"
#include "support/window_fixture.h"
#include "udp_listener.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace txtest {

// 2024-05-01 12:00:00 UTC: a boundary of every submode's period.
constexpr qint64 kMinute = 1714564800000;

struct ApiMessage
{
    QString type;
    QString value;
    QJsonObject params;
};

class TransmitStation
{
public:
    explicit TransmitStation(QVariantMap const &keys = {}, int submode = Varicode::Turbo)
    {
        fixture.setKey(QStringLiteral("Configuration/UDPEnabled"), true);
        fixture.setKey(QStringLiteral("Configuration/UDPServer"), QStringLiteral("127.0.0.1"));
        fixture.setKey(QStringLiteral("Configuration/UDPServerPort"), api.port());
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            fixture.setKey(it.key(), it.value());
        window = &fixture.start();
        clock = kMinute;
        DriftingDateTime::setSystemClockForTesting([this] { return clock.load(); });
        window->m_guiTimer.stop();
        // The test is the rig.
        QObject::disconnect(window->m_config.get(), &Configuration::transceiver_update, window, nullptr);
        compose = window->findChild<TransmitTextEdit *>(QStringLiteral("extFreeTextMsgEdit"));
        sendButton = window->findChild<QPushButton *>(QStringLiteral("startTxButton"));
        stopButton = window->findChild<QPushButton *>(QStringLiteral("stopTxButton"));
        txEnable = window->findChild<QPushButton *>(QStringLiteral("monitorTxButton"));
        hbButton = window->findChild<QPushButton *>(QStringLiteral("hbMacroButton"));
        cqButton = window->findChild<QPushButton *>(QStringLiteral("cqMacroButton"));
        autoreply = window->findChild<QAction *>(QStringLiteral("actionModeAutoreply"));
        txEnable->setChecked(true);
        rig.online = true;
        rig.rx_frequency = 14078000;
        rig.ptt = false;
        window->handle_transceiver_update(rig);
        window->setSubmode(submode);
        window->setupZEL();
        window->changeFreq(1500);
        sends = std::make_unique<QSignalSpy>(window, &UI_Constructor::sendMessage);
        ends = std::make_unique<QSignalSpy>(window, &UI_Constructor::endTransmitMessage);
        completed = std::make_unique<QSignalSpy>(window, &UI_Constructor::txMessageSent);
    }

    ~TransmitStation() { DriftingDateTime::setSystemClockForTesting({}); }

    int submode() const { return window->m_nSubMode; }
    qint64 periodMs() const { return qint64(ZEL::Submode::period(submode())) * 1000; }
    // The instant `seconds` into period `n` after kMinute.
    qint64 at(int n, double seconds) const { return kMinute + n * periodMs() + qint64(seconds * 1000 + 0.5); }

    // One GUI tick at the present test time.
    void tick()
    {
        window->guiUpdate();
        window->m_guiTimer.stop();
        QCoreApplication::processEvents();
    }
    // Ticks on every 100-ms step up to and including ms.
    void runUntil(qint64 ms)
    {
        while (clock < ms) {
            clock = std::min<qint64>(ms, (clock / 100 + 1) * 100);
            tick();
        }
    }
    // The rig reports its state, PTT as given.
    void report(bool ptt)
    {
        rig.ptt = ptt;
        window->handle_transceiver_update(rig);
    }
    // Waits until the modulator has taken every start and stop queued to its thread so far and is
    // idle. On the test clock a frame's start can still be waiting in that queue when the next
    // window opens, and the idle state read then is the one from before it: a marker queued
    // behind them runs only after them.
    bool modulatorIdle()
    {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            window->m_modulator, [taken] { *taken = true; }, Qt::QueuedConnection);
        return qvtest::waitFor([&] { return *taken && window->m_modulator->state() == Modulator::Idle; });
    }

    void type(QString const &text)
    {
        compose->setFocus();
        QTest::keyClicks(compose, text);
    }

    // The operator presses Enter in the compose box.
    void send() { QTest::keyClick(compose, Qt::Key_Return); }

    // With a message just sent from the box: its first frame goes on the air in period 1, the
    // rig confirming it, and halfway through `more` is typed at the end of the box.
    void typeAheadInFirstFrame(QString const &more)
    {
        runUntil(at(1, 0) - 200);
        report(true);
        runUntil(at(1, 2.0));
        compose->moveCursor(QTextCursor::End);
        type(more);
    }

    // Sends what the compose box holds, frame by frame from the opening edge of period
    // `firstPeriod` on, the rig confirming each frame at its opening edge. Returns the bits of the
    // frames as they went out; with `frameEnds`, the number of modulator stops that each closing
    // edge made.
    std::vector<int> sendConfirmed(int firstPeriod, int maxFrames = 10, std::vector<int> *frameEnds = nullptr)
    {
        std::vector<int> bits;
        int period = firstPeriod;
        while (window->m_autoTx && int(bits.size()) < maxFrames) {
            runUntil(at(period, 0) - 200); // the opening edge, one lead before the boundary
            if (!window->m_pttRequested)
                break;
            EXPECT_TRUE(modulatorIdle());
            report(true);
            bits.push_back(window->m_currentFrameBits);
            runUntil(at(period, ZEL::Submode::txDuration(submode()) - 0.1));
            int const before = int(ends->count());
            runUntil(at(period, ZEL::Submode::txDuration(submode()) + 0.1)); // the closing edge
            if (frameEnds)
                frameEnds->push_back(int(ends->count()) - before);
            if (!window->m_config->hold_ptt() || !window->m_autoTx) {
                qvtest::waitFor([&] { return !window->m_pttReleaseTimer.isActive(); });
                report(false);
            }
            ++period;
        }
        return bits;
    }

    // The local API messages of a type received so far.
    QList<ApiMessage> apiMessages(QString const &type)
    {
        QCoreApplication::processEvents();
        QList<ApiMessage> out;
        for (auto const &d : api.datagrams()) {
            auto const o = QJsonDocument::fromJson(d.data()).object();
            if (o.value(QStringLiteral("type")).toString() == type)
                out.append(
                    {type, o.value(QStringLiteral("value")).toString(), o.value(QStringLiteral("params")).toObject()});
        }
        return out;
    }
    // "on"/"off" of every "RIG.PTT" so far.
    QStringList pttMessages()
    {
        QStringList out;
        for (auto const &m : apiMessages(QStringLiteral("RIG.PTT")))
            out << m.value;
        return out;
    }
    // Waits for the n-th "RIG.PTT" message.
    bool waitForPttMessages(int n)
    {
        return qvtest::waitFor([&] { return pttMessages().size() >= n; });
    }

    qvtest::UdpListener api;
    qvtest::WindowFixture fixture;
    UI_Constructor *window = nullptr;
    std::atomic<qint64> clock{kMinute};
    Transceiver::TransceiverState rig;
    TransmitTextEdit *compose = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *txEnable = nullptr;
    QPushButton *hbButton = nullptr;
    QPushButton *cqButton = nullptr;
    QAction *autoreply = nullptr;
    std::unique_ptr<QSignalSpy> sends, ends, completed;
};

} // namespace txtest
