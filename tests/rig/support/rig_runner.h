// Runs a rig object on its own thread, commanding it with queued calls as the configuration
// store does, and collects its signals on the test's thread.
#pragma once

#include "Transceiver.h"
#include "TransceiverBase.h"
#include "qt_wait.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include <memory>

namespace rigtest {
struct Report
{
    Transceiver::TransceiverState state;
    unsigned sequence_number;
};

class RigRunner
{
public:
    explicit RigRunner(std::unique_ptr<TransceiverBase> owned) : rig{owned.release()}
    {
        rig->moveToThread(&thread);
        QObject::connect(rig, &Transceiver::update, &context,
                         [this](Transceiver::TransceiverState const &s, unsigned n) {
                             updates << Report{s, n};
                         });
        QObject::connect(rig, &Transceiver::failure, &context, [this](QString const &r) { failures << r; });
        QObject::connect(rig, &Transceiver::finished, &context, [this] { ++finished; });
        QObject::connect(rig, &Transceiver::resolution, &context, [this](int r) { resolutions << r; });
        thread.start();
    }

    ~RigRunner()
    {
        // closes the rig first, as the client does, also when a test ended early
        QMetaObject::invokeMethod(
            rig,
            [r = rig] {
                r->stop();
                delete r;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    void start(unsigned n) { QMetaObject::invokeMethod(rig, "start", Qt::QueuedConnection, Q_ARG(unsigned, n)); }

    void set(Transceiver::TransceiverState const &s, unsigned n)
    {
        QMetaObject::invokeMethod(rig, "set", Qt::QueuedConnection, Q_ARG(Transceiver::TransceiverState, s),
                                  Q_ARG(unsigned, n));
    }

    void stop() { QMetaObject::invokeMethod(rig, "stop", Qt::QueuedConnection); }

    // One poll as the poll timer would run it; returns when it is done.
    void tick()
    {
        QMetaObject::invokeMethod(rig, "handle_timeout", Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }

    // The state the rig has recorded, read on its own thread.
    Transceiver::TransceiverState actual()
    {
        Transceiver::TransceiverState s;
        QMetaObject::invokeMethod(
            rig, [&] { s = rig->state(); }, Qt::BlockingQueuedConnection);
        return s;
    }

    // Waits for an update carrying the number, or a failure; true when the update came.
    bool wait_update(unsigned n, int timeout_ms = 15000)
    {
        auto const has = [&] {
            for (auto const &u : updates)
                if (u.sequence_number == n)
                    return true;
            return false;
        };
        qvtest::waitFor([&] { return has() || !failures.isEmpty(); }, timeout_ms);
        // let the rest of the command's signals arrive
        QCoreApplication::processEvents();
        return has() && failures.isEmpty();
    }

    // The last update with that number.
    Transceiver::TransceiverState reported(unsigned n) const
    {
        for (auto i = updates.size(); i > 0; --i)
            if (updates[i - 1].sequence_number == n)
                return updates[i - 1].state;
        return {};
    }

    QThread thread;
    TransceiverBase *rig;
    QObject context;
    QList<Report> updates;
    QStringList failures;
    QList<int> resolutions;
    int finished{0};
};
} // namespace rigtest
