// The Commander rig over loopback against the stand-in of the Commander program, a peer that
// acknowledges late: after a command without an answer it has nothing to send, so the system
// delays its acknowledgement. Prints the time of a poll cycle right after a tuning command and
// of a PTT change, with the rig socket as built (low-delay option on) and with the option
// switched off again, as the rig had it before.
#include "DXLabSuiteCommanderTransceiver.h"
#include "netrig_support.h"
#include "support/fake_commander.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class BenchRig : public DXLabSuiteCommanderTransceiver
{
public:
    using DXLabSuiteCommanderTransceiver::DXLabSuiteCommanderTransceiver;
    using DXLabSuiteCommanderTransceiver::poll;
};

struct Figures
{
    std::vector<double> ms;
    void add(QElapsedTimer const &t) { ms.push_back(double(t.nsecsElapsed()) / 1e6); }
    double at(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    }
};

void run(qvtest::FakeCommander &fake, bool lowDelay, int rounds)
{
    BenchRig rig{nullptr, fake.server_text(), true, 0};
    rig.start(1);
    auto *socket = rig.findChild<QTcpSocket *>();
    if (!socket) {
        std::printf("the rig did not connect\n");
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, lowDelay ? 1 : 0);
    Figures poll, ptt;
    unsigned n = 2;
    for (int i = 0; i < rounds; ++i) {
        Radio::Frequency const f = 14074000 + 1000 * (i % 2);
        rig.set(qvtest::rig_request(f), n++); // CmdSetFreq: no answer
        QElapsedTimer t;
        t.start();
        rig.poll(); // CmdGetFreq, CmdSendSplit, CmdSendMode
        poll.add(t);
        t.start();
        rig.set(qvtest::rig_request(f, 0, Transceiver::UNK, i % 2 == 0), n++); // CmdTX/CmdRX, then CmdSendTx
        ptt.add(t);
    }
    rig.stop();
    std::printf("%-22s poll cycle after tuning: median %6.2f ms, 90%% %6.2f ms, max %6.2f ms\n",
                lowDelay ? "low delay (as built)" : "Nagle (as before)", poll.at(0.5), poll.at(0.9), poll.at(1.0));
    std::printf("%-22s PTT change:              median %6.2f ms, 90%% %6.2f ms, max %6.2f ms\n", "", ptt.at(0.5),
                ptt.at(0.9), ptt.at(1.0));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app{argc, argv};
    qvtest::use_english_numbers();
    DXLabSuiteCommanderTransceiver::set_timing({30000, 5000, 0});
    qvtest::FakeCommander fake;
    if (!fake.start())
        return 1;
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    std::printf("Commander rig, %d rounds of tune, poll and PTT change over loopback\n", rounds);
    run(fake, false, rounds);
    run(fake, true, rounds);
    return 0;
}
