// Datagrams from the outside logger over KIVORA: the message header reader on its own, then the
// client's whole parse step (header, schema negotiation, every request body). Input: one datagram.
#include "KIVORMessageClient.h"
#include "NetworkMessage.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTime>

#include <exception>

namespace {
KIVORMessageClient *client()
{
    // a literal server address and port 0: the socket binds, nothing reaches a logger
    static auto *c = new KIVORMessageClient{"FUZZ", "1", "", "127.0.0.1", 0, {}, 1};
    return c;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static auto *app = new QCoreApplication{*argc, *argv};
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules("*.warning=false");
    client()->enable(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    auto const datagram = qvfuzz::bytes(data, size);
    try {
        NetworkMessage::Reader in{datagram};
        in.schema();
        in.type();
        in.id();
        while (in.status() == QDataStream::Ok && !in.atEnd())
            NetworkMessage::read_text(in);
    } catch (std::exception const &) {
    }
    client()->process_datagram(datagram, QHostAddress{QHostAddress::LocalHost});
    return 0;
}

// Requests of every type the client reads, in each schema, written by our own builder.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    using namespace NetworkMessage;
    for (quint32 schema : {2u, 3u}) {
        auto const seed = [&](Type type, char const *name, auto &&body) {
            QByteArray bytes;
            Builder out{&bytes, type, QStringLiteral("LOGGER"), schema};
            body(out);
            qvfuzz::writeSeed(folder, QString("%1_%2").arg(QLatin1String(name)).arg(schema), bytes);
        };
        seed(Heartbeat, "heartbeat", [](Builder &o) { o << quint32(3) << QByteArray("1.0") << QByteArray("r1"); });
        seed(Clear, "clear", [](Builder &o) { o << quint8(2); });
        seed(Reply, "reply", [](Builder &o) {
            o << QTime(1, 2, 3) << qint32(-3) << 0.25f << quint32(1500) << QByteArray("ZEL") << QByteArray("K1ABC HI")
              << false << quint8(2);
        });
        seed(Close, "close", [](Builder &) {});
        seed(Replay, "replay", [](Builder &) {});
        seed(HaltTx, "halt", [](Builder &o) { o << true; });
        seed(FreeText, "free_text", [](Builder &o) { o << QByteArray("HELLO WORLD") << true; });
        seed(Location, "location", [](Builder &o) { o << QByteArray("FN42hk"); });
        seed(LoggedADIF, "adif", [](Builder &o) { o << QByteArray("<call:5>K1ABC <EOR>"); });
    }
}
