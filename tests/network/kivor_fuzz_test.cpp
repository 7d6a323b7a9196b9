// Seeded fuzz of the KIVORA reader and the client's parse step: valid requests of every type cut
// at every length, flipped bytes, inflated counts and random bytes. Nothing may crash or read past
// the datagram (ASan), every datagram either acts or leaves a log line, and a disabled client
// emits no request signal.
#include "KIVORMessageClient.h"
#include "NetworkMessage.h"
#include "log_capture.h"

#include <QHostAddress>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <random>

namespace {
using namespace NetworkMessage;

// Returns a whole message of the given type, with fields in the order its case writes them. The id
// LOGGER makes the header 22 bytes. Builder takes a Type, so numbers above Reserved16 are first
// written as Reserved16 and patched into the bytes at the end.
QByteArray message_of(quint32 type, quint32 schema)
{
    QByteArray bytes;
    Builder out{&bytes, static_cast<Type>(qMin<quint32>(type, Reserved16)), QStringLiteral("LOGGER"), schema};
    switch (type) {
    case Heartbeat:
        out << quint32(3) << QByteArray("1.0") << QByteArray("");
        break;
    case Status:
        out << quint64(14078000) << QByteArray("ZEL") << QByteArray("K1ABC") << QByteArray() << true << quint32(1500);
        break;
    case Clear:
        out << quint8(1);
        break;
    case Reply:
        out << QTime(1, 2, 3) << qint32(-3) << 0.25f << quint32(1500) << QByteArray("ZEL") << QByteArray("K1ABC")
            << false << quint8(2);
        break;
    case HaltTx:
        out << true;
        break;
    case FreeText:
        out << QByteArray("HELLO WORLD") << false;
        break;
    case Location:
        out << QByteArray("FN42hk");
        break;
    case LoggedADIF:
        out << QByteArray("<call:5>K1ABC <EOR>");
        break;
    default:
        out << QByteArray("tail");
        break;
    }
    // Bytes 0 to 3 are the magic, 4 to 7 the schema and 8 to 11 the type, big-endian: 20 becomes
    // 00 00 00 14. One byte is enough, as the test goes no higher than 20.
    if (type > Reserved16) { // a type number the reader does not know
        bytes[8] = 0;
        bytes[9] = 0;
        bytes[10] = 0;
        bytes[11] = char(type);
    }
    return bytes;
}

// A client with a spy on each of seven request signals. The client is declared before the spies
// because they are constructed on it, and the destructor body deletes them while it still exists.
class Harness
{
public:
    explicit Harness(bool enabled)
        : client{QStringLiteral("FUZZ"), QStringLiteral("1"), QString{}, QStringLiteral("127.0.0.1"), 0, {}, 1},
          spies{new QSignalSpy{&client, &KIVORMessageClient::clear_decodes},
                new QSignalSpy{&client, &KIVORMessageClient::reply},
                new QSignalSpy{&client, &KIVORMessageClient::close},
                new QSignalSpy{&client, &KIVORMessageClient::replay},
                new QSignalSpy{&client, &KIVORMessageClient::halt_tx},
                new QSignalSpy{&client, &KIVORMessageClient::free_text},
                new QSignalSpy{&client, &KIVORMessageClient::location}}
    {
        client.enable(enabled);
    }
    ~Harness() { qDeleteAll(spies); }
    // The sum grows over the life of the harness, so feed() compares it before and after a
    // datagram.
    int signal_count() const
    {
        int n = 0;
        for (auto *s : spies)
            n += s->count();
        return n;
    }

    KIVORMessageClient client;
    QList<QSignalSpy *> spies;
};

// Hands one datagram straight to the parse step, without a socket, and checks its effect by the
// growth of the signal and line counts. ASSERT macros need a void function, so the number of
// signals goes back through acted; a failure ends just this function, which is why callers wrap it
// in ASSERT_NO_FATAL_FAILURE.
void feed(Harness &h, qvtest::LogCapture &log, QByteArray const &datagram, bool enabled, std::size_t &acted)
{
    int const signals_before = h.signal_count();
    std::size_t const lines_before = log.size();
    h.client.process_datagram(datagram, QHostAddress{QStringLiteral("127.0.0.1")});
    int const signalled = h.signal_count() - signals_before;
    bool const logged = log.size() > lines_before;
    if (!enabled) {
        ASSERT_EQ(signalled, 0) << datagram.toHex().toStdString();
    }
    ASSERT_TRUE(signalled > 0 || logged) << "dropped without a trace: " << datagram.toHex().toStdString();
    // One datagram stands for one request at most, however it was mangled.
    ASSERT_LE(signalled, 1);
    acted += std::size_t(signalled);
}
} // namespace

TEST(KivorFuzz, MutatedDatagramsNeverCrashAndAlwaysLeaveATrace)
{
    // The trace prints the seed on failure; setting QV_FUZZ_SEED to it repeats the same sequence
    // of datagrams.
    unsigned const seed =
        qEnvironmentVariableIsSet("QV_FUZZ_SEED") ? qEnvironmentVariableIntValue("QV_FUZZ_SEED") : 20240501u;
    SCOPED_TRACE(seed);
    std::mt19937 rng{seed};
    // The rule turns on the category's debug lines, so a datagram dropped with a mere debug
    // message still counts as traced.
    qvtest::LogCapture log{QStringLiteral("kivor.zel.debug=true")};
    for (bool enabled : {true, false}) {
        Harness h{enabled};
        std::size_t acted = 0;
        for (quint32 type = 0; type <= 20; ++type) {
            for (quint32 schema = 0; schema <= 3; ++schema) {
                QByteArray const whole = message_of(type, schema);
                // Runs from the empty datagram up to and including the full size, so the unharmed
                // message is fed as well.
                for (int cut = 0; cut <= whole.size(); ++cut)
                    ASSERT_NO_FATAL_FAILURE(feed(h, log, whole.left(cut), enabled, acted));
                for (int round = 0; round < 40; ++round) {
                    QByteArray flipped = whole;
                    // One to four bytes. A place can be drawn twice and the new byte can equal the
                    // old one, so now and then a message stays as it was.
                    int const flips = 1 + int(rng() % 4);
                    for (int f = 0; f < flips; ++f)
                        flipped[int(rng() % flipped.size())] = char(rng());
                    ASSERT_NO_FATAL_FAILURE(feed(h, log, flipped, enabled, acted));

                    QByteArray inflated = whole;
                    // Starts behind the type, at the id's count, and ends where four bytes still
                    // fit. A Clear message has 23 bytes: 23 - 15 = 8, so at lies in 12 to 19 and
                    // the last write covers 19 to 22.
                    int const at = 12 + int(rng() % qMax(1, int(inflated.size()) - 15));
                    // Gives 0x7FFFFFF0 to 0x7FFFFFFE, far beyond any datagram yet still positive
                    // as a signed 32-bit number.
                    quint32 const count = 0x7FFFFFF0u + (rng() % 15);
                    for (int b = 0; b < 4 && at + b < inflated.size(); ++b)
                        inflated[at + b] = char(count >> (24 - 8 * b));
                    ASSERT_NO_FATAL_FAILURE(feed(h, log, inflated, enabled, acted));
                }
            }
        }
        for (int round = 0; round < 3000; ++round) {
            QByteArray noise(int(rng() % 96), Qt::Uninitialized);
            for (auto &c : noise)
                c = char(rng());
            // Pure noise hardly ever hits the four magic bytes, so odd rounds get them set to
            // reach the code behind that check. The schema runs from 0 to 4, and 4 is one the
            // reader refuses.
            if (round % 2 && noise.size() >= 8) { // right magic, random schema and rest
                noise[0] = char(0xAD);
                noise[1] = char(0xBC);
                noise[2] = char(0xCB);
                noise[3] = char(0xDA);
                noise[4] = noise[5] = noise[6] = 0;
                noise[7] = char(rng() % 5);
            }
            ASSERT_NO_FATAL_FAILURE(feed(h, log, noise, enabled, acted));
        }
        if (enabled) {
            // Without a lower limit the test would also pass if the client merely logged and never
            // acted.
            EXPECT_GT(acted, 100u); // the valid prefixes do act
        } else {
            EXPECT_EQ(acted, 0u);
        }
        log.clear();
    }
}
