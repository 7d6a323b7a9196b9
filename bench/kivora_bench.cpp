// Prints the cost, in microseconds per call, of building and sending one KIVORA Decode and one
// Status to a loopback listener (target: under 20 us each) and of reading one incoming request
// through the client's parse step (target: under 5 us).
#include "KIVORMessageClient.h"
#include "NetworkMessage.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include <chrono>
#include <cstdio>

namespace {
// Calls fn with the running index and prints the mean. The clock is read only before and after the
// whole loop, so its own cost is spread over all calls; single slow calls do not show.
template <typename Fn>
double measure(char const *label, long iterations, double target_us, Fn &&fn)
{
    // Runs a tenth of the calls plus one, so at least one even for tiny counts, before the clock
    // starts. Side effects of fn happen here too.
    for (long i = 0; i < iterations / 10 + 1; ++i) // warm up
        fn(i);
    auto const start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i)
        fn(i);
    auto const stop = std::chrono::steady_clock::now();
    double const us = std::chrono::duration<double, std::micro>(stop - start).count() / double(iterations);
    std::printf("%-44s %9.2f us/call  (target < %.0f us, %ld calls) %s\n", label, us, target_us, iterations,
                us < target_us ? "ok" : "OVER");
    return us;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QUdpSocket sink; // never read: the kernel drops what overflows, the client's writes still count
    // Port 0 lets the system choose a free port. The bind has to come before the client is built,
    // which takes the chosen number from localPort().
    sink.bind(QHostAddress::LocalHost, 0);
    KIVORMessageClient client{QStringLiteral("QuorvexMax"),
                              QStringLiteral("0.1.0"),
                              QString{},
                              QStringLiteral("127.0.0.1"),
                              sink.localPort(),
                              {},
                              1};
    client.set_heartbeat_interval(3600000);

    // The index varies the arguments, with the third running from -25 to 24 and the fifth from 500
    // to 2499, so the messages are not all identical.
    measure("KIVORA Decode, build and send", 200000, 20, [&](long i) {
        client.decode(true, QTime{12, 0, 15}, int(i % 50) - 25, 0.25f, quint32(500 + i % 2000), QStringLiteral("ZEL"),
                      QStringLiteral("K1ABC: K2XYZ SNR -12 ~"), false, false);
    });
    measure("KIVORA Status, build and send", 200000, 20, [&](long i) {
        client.status_update(14078000 + quint64(i), QStringLiteral("ZEL"), QStringLiteral("K2XYZ"), QString{},
                             QStringLiteral("ZEL"), true, false, true, 1500, 1500, QStringLiteral("K1ABC"),
                             QStringLiteral("FN42"), QStringLiteral("EM10"), false, QStringLiteral("ZEL"), false, 0,
                             0xFFFFFFFFu, 0xFFFFFFFFu, QString{}, QStringLiteral("K2XYZ SNR?"));
    });

    QByteArray request;
    {
        // The Builder writes into request through the pointer; the block ends it before the bytes
        // are used.
        NetworkMessage::Builder out{&request, NetworkMessage::FreeText, QStringLiteral("LOGGER"), 3};
        out << QByteArray("K2XYZ HELLO FROM THE LOGGER") << true;
    }
    client.enable(true);
    long texts = 0;
    // With no receiver object given, the lambda runs directly in the emitting call, so texts is up
    // to date when measure returns.
    QObject::connect(&client, &KIVORMessageClient::free_text, [&](QString const &, bool) { ++texts; });
    QHostAddress const server{QStringLiteral("127.0.0.1")};
    // Hands the bytes straight to process_datagram, so receiving from a socket is not in the
    // figure.
    measure("KIVORA FreeText request, read and signalled", 1000000, 5,
            [&](long) { client.process_datagram(request, server); });
    // Includes the warm-up: if every request is signalled, 1,000,000 measured calls and 100,001
    // before them give 1100001.
    std::printf("requests signalled: %ld\n", texts);
    return 0;
}
