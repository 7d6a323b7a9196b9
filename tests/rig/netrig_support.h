// Shared pieces of the network rig tests: a recorder of a rig's signals, a PTT-only rig double
// and a fixed number style for the frequency texts.
#pragma once

#include "TransceiverBase.h"

#include <QAbstractSocket>
#include <QLocale>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>
#include <ostream>
#include <sys/ioctl.h>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(QString const &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace qvtest {

// Bytes that have reached a socket and were not read yet: Qt's buffer and the kernel's queue.
inline qint64 unread_bytes(QAbstractSocket *socket)
{
    int queued{0};
    if (socket->socketDescriptor() != -1)
        ::ioctl(static_cast<int>(socket->socketDescriptor()), FIONREAD, &queued);
    return socket->bytesAvailable() + queued;
}

struct RigRecorder
{
    std::vector<std::pair<Transceiver::TransceiverState, unsigned>> updates;
    std::vector<QString> failures;
    std::vector<int> resolutions;
    int finished = 0;

    void attach(Transceiver *rig)
    {
        QObject::connect(
            rig, &Transceiver::update, rig,
            [this](Transceiver::TransceiverState const &s, unsigned n) { updates.emplace_back(s, n); },
            Qt::DirectConnection);
        QObject::connect(
            rig, &Transceiver::failure, rig, [this](QString const &r) { failures.push_back(r); }, Qt::DirectConnection);
        QObject::connect(
            rig, &Transceiver::resolution, rig, [this](int r) { resolutions.push_back(r); }, Qt::DirectConnection);
        QObject::connect(
            rig, &Transceiver::finished, rig, [this] { ++finished; }, Qt::DirectConnection);
    }
    QString last_failure() const { return failures.empty() ? QString{} : failures.back(); }
    Transceiver::TransceiverState last_state() const
    {
        return updates.empty() ? Transceiver::TransceiverState{} : updates.back().first;
    }
};

// A PTT-only rig standing in for a serial line: records PTT requests and can be made to fail
// opening or keying.
class PttRigDouble : public TransceiverBase
{
public:
    bool fail_start = false;
    bool fail_ptt = false;
    std::vector<bool> ptt_requests;
    int starts = 0, stops = 0;

protected:
    int do_start() override
    {
        ++starts;
        if (fail_start)
            throw error{QStringLiteral("PTT port cannot be opened")};
        return 0;
    }
    void do_stop() override { ++stops; }
    void do_frequency(Frequency, MODE, bool) override {}
    void do_tx_frequency(Frequency, MODE, bool) override {}
    void do_mode(MODE) override {}
    void do_ptt(bool on) override
    {
        ptt_requests.push_back(on);
        if (fail_ptt)
            throw error{QStringLiteral("PTT line did not switch")};
        update_PTT(on);
    }
    void do_sync(bool, bool) override {}
};

inline Transceiver::TransceiverState rig_request(Radio::Frequency rx, Radio::Frequency tx = 0,
                                                 Transceiver::MODE mode = Transceiver::UNK, bool ptt = false)
{
    Transceiver::TransceiverState s;
    s.online = true;
    s.rx_frequency = rx;
    s.tx_frequency = tx;
    s.mode = mode;
    s.ptt = ptt;
    return s;
}

inline void use_english_numbers() { QLocale::setDefault(QLocale{QLocale::English, QLocale::UnitedStates}); }

} // namespace qvtest
