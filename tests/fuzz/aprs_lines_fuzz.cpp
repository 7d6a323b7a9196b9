// Lines from the APRS-IS server: the client's intake (line splitting, the length bound, comment
// lines, the message pattern and its "{id}") and the relay that decides what of a message goes
// out on the air. Input: the bytes received, in chunks whose sizes the first byte picks.
#include "APRSISClient.h"
#include "AprsInboundRelay.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>

namespace {
class Settings final : public AprsRelaySettings
{
public:
    bool spot_to_aprs_relay() const override { return true; }
    QSet<QString> spot_blacklist() const override { return {"N0BAD"}; }
    int callsign_aging() const override { return 30; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static auto *app = new QCoreApplication{*argc, *argv};
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules("*.warning=false\n*.debug=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static Settings const settings;
    // no connection is made: the client is never asked to send
    APRSISClient client{"127.0.0.1", 9};
    AprsInboundRelay relay{&settings,
                           [](QString const &call) {
                               return AprsInboundRelay::CallActivityInfo{!call.isEmpty() && call.front() != u'X',
                                                                         QDateTime::currentDateTimeUtc().addSecs(-60)};
                           },
                           {},
                           [queued = false](QString const &) mutable { return queued = !queued; }, // full at times
                           [](QString const &, QString const &, QString const &) {}};
    QObject::connect(&client, &APRSISClient::messageReceived, &relay, &AprsInboundRelay::onMessageReceived);
    std::size_t const chunk = std::size_t(data[0]) * 4 + 1;
    for (std::size_t at = 1; at < size; at += chunk)
        client.takeReceived(qvfuzz::bytes(data + at, std::min(chunk, size - at)));
    return 0;
}

// Server lines of the kinds the intake meets: its comments and messages to our station, with
// and without an id, in the form our own client writes its frames.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QByteArray const comment = "# aprsc 2.1.10 26 Dec 2026 12:00:00 GMT T2TEST 10.0.0.1:14580\r\n";
    QByteArray const message = "K1ABC>APZQVX,TCPIP*,qAC,T2TEST::W9XY-9   :HELLO THERE{42\r\n";
    QByteArray const noId = "DL1XYZ>APRS,TCPIP*::W9XY     :ack7\r\n";
    QByteArray const closed = "JA1ZZZ>APRS::W9XY     :QRV ON 20M{AB}\r\n";
    qvfuzz::writeSeed(folder, "comment", QByteArray(1, char(16)) + comment);
    qvfuzz::writeSeed(folder, "message", QByteArray(1, char(3)) + message);
    qvfuzz::writeSeed(folder, "session", QByteArray(1, char(200)) + comment + message + noId + closed);
    qvfuzz::writeSeed(folder, "frame",
                      QByteArray(1, char(50)) + APRSISClient::loginFrame("W9XY", "g/W9XY").toLatin1() + message);
}
