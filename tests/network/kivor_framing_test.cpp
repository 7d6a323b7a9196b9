// KIVORA framing: header bytes, schema to stream version, refused schemas and magic, unknown types.
#include "NetworkMessage.h"
#include "log_capture.h"

#include <QBuffer>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace NetworkMessage;

namespace {
// Builds a header with a plain QDataStream, so a test can hand the reader values that Builder
// itself refuses, such as schema 4 or a wrong magic. The three integers take four big-endian bytes
// each and the id a four-byte count plus its bytes: the id "A" makes 12 + 4 + 1 = 17 bytes.
QByteArray header(quint32 m, quint32 schema, quint32 type, QByteArray const &id)
{
    QByteArray bytes;
    QDataStream out{&bytes, QIODevice::WriteOnly};
    out << m << schema << type << id;
    return bytes;
}

// Turns a throw into text that can be compared. A missing throw gives "nothing thrown", which
// matches no expected message; an exception that is not a std::runtime_error passes through and
// fails the test in gtest.
std::string thrown_by(std::function<void()> const &f)
{
    try {
        f();
    } catch (std::runtime_error const &e) {
        return e.what();
    }
    return "nothing thrown";
}
} // namespace

TEST(KivorFraming, HeaderBytesOfSchemaTwoStatusFromA)
{
    QByteArray bytes;
    // The constructor alone must write the whole header, as nothing is streamed afterwards and the
    // bytes are compared while the builder is still alive.
    Builder out{&bytes, Status, QStringLiteral("A"), 2};
    EXPECT_EQ(out.status(), QDataStream::Ok);
    EXPECT_EQ(bytes.toHex(' '), QByteArray{"ad bc cb da 00 00 00 02 00 00 00 01 00 00 00 01 41"});
}

TEST(KivorFraming, SchemaSelectsTheStreamVersionForWritingAndReading)
{
    struct Case
    {
        quint32 schema;
        int version;
    };
    for (auto const &c : {Case{0, QDataStream::Qt_5_0}, Case{1, QDataStream::Qt_5_0}, Case{2, QDataStream::Qt_5_2},
                          Case{3, QDataStream::Qt_5_4}}) {
        SCOPED_TRACE(c.schema);
        QByteArray bytes;
        Builder out{&bytes, Heartbeat, QStringLiteral("id"), c.schema};
        EXPECT_EQ(out.version(), c.version);
        Reader in{bytes};
        EXPECT_EQ(in.version(), c.version);
        EXPECT_EQ(in.schema(), c.schema);
        EXPECT_EQ(in.type(), Heartbeat);
        EXPECT_EQ(in.status(), QDataStream::Ok);
    }
    // The numbers themselves, since Qt's default may move on.
    EXPECT_EQ(stream_version(1), 13);
    EXPECT_EQ(stream_version(2), 15);
    EXPECT_EQ(stream_version(3), 16);
}

TEST(KivorFraming, WritingSchemaFourThrowsAndWritesNothing)
{
    // Schema 3 is the last one accepted, so 4 is the first past the limit. 0xFFFFFFFF would be -1
    // as a signed number and slip under an upper limit, so it holds the check to unsigned.
    for (quint32 schema : {4u, 7u, 0xFFFFFFFFu}) {
        QByteArray bytes;
        EXPECT_EQ(thrown_by([&] { Builder out(&bytes, Status, QStringLiteral("A"), schema); }),
                  "Unrecognized message schema");
        // The refusal has to come before the first byte goes out; a magic number already written
        // would leave half a header behind.
        EXPECT_TRUE(bytes.isEmpty());
    }
    // The same rule for the constructor that takes a device, which the test opens itself and which
    // must still be empty after the throw.
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    EXPECT_EQ(thrown_by([&] { Builder out(&device, Status, QStringLiteral("A"), 4); }), "Unrecognized message schema");
    EXPECT_EQ(device.size(), 0);
}

TEST(KivorFraming, ReaderRefusesBadMagicShortDatagramsAndHighSchemas)
{
    struct Case
    {
        QByteArray bytes;
        std::string error;
    };
    // The first two have the right magic and fail on the schema alone. The third swaps the outer
    // two magic bytes. The last two are too short to hold the four magic bytes, which counts as a
    // format error and not as a schema error.
    Case const cases[] = {
        {header(0xADBCCBDA, 7, 1, "A"), "Unrecognized message schema"},
        {header(0xADBCCBDA, 4, 0, "A"), "Unrecognized message schema"},
        {header(0xDABCCBAD, 2, 1, "A"), "Invalid message format"},
        {QByteArray::fromHex("adbccb"), "Invalid message format"},
        {QByteArray{}, "Invalid message format"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(thrown_by([&] { Reader in{c.bytes}; }), c.error);
    }
}

TEST(KivorFraming, TypesAboveSixteenReadAsSeventeenWithOneDebugLine)
{
    // The capture must exist before the reader, because the debug line is logged while the reader
    // is being constructed.
    qvtest::LogCapture log;
    Reader in{header(0xADBCCBDA, 3, 20, "LOGGER")};
    EXPECT_EQ(in.type(), Unknown);
    EXPECT_EQ(int(in.type()), 17);
    // Fatal on purpose: front() below needs at least one line in the list.
    ASSERT_EQ(log.count(QStringLiteral("Unrecognized message type:")), 1) << log.all().toStdString();
    auto const line = log.lines().front();
    EXPECT_EQ(line.type, QtDebugMsg);
    EXPECT_TRUE(line.text.contains(QStringLiteral(" 20 "))) << line.text.toStdString();
    EXPECT_TRUE(line.text.contains(QStringLiteral("from id:"))) << line.text.toStdString();
    EXPECT_TRUE(line.text.contains(QStringLiteral("LOGGER"))) << line.text.toStdString();

    // Dropping the earlier line lets the size check at the end speak for the known types alone. 16
    // is the highest of them, next to the first unknown number, 17.
    log.clear();
    for (quint32 known : {10u, 13u, 16u}) {
        Reader ok{header(0xADBCCBDA, 2, known, "A")};
        EXPECT_EQ(quint32(ok.type()), known);
    }
    EXPECT_EQ(log.size(), 0u);
}

TEST(KivorFraming, IdRoundTripsAsUtf8AndACutHeaderShowsInTheStatus)
{
    QByteArray bytes;
    {
        Builder out{&bytes, Location, QStringLiteral("Lögbuch ✓"), 3};
    }
    Reader in{bytes};
    EXPECT_EQ(in.id(), QStringLiteral("Lögbuch ✓"));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // The id is the last part of the header, so a reader of a bare header must stop exactly at its
    // end.
    EXPECT_TRUE(in.atEnd());

    // From 8 bytes on, magic and schema are whole, so the constructor does not throw and the loss
    // has to show in the status. The id is 12 bytes of UTF-8 (two for ö, three for ✓), which makes
    // the header 12 + 4 + 12 = 28 bytes and the last cut 27.
    for (int cut = 8; cut < bytes.size(); ++cut) {
        Reader shorter{bytes.left(cut)};
        EXPECT_NE(shorter.status(), QDataStream::Ok) << cut;
    }
}

TEST(KivorFraming, TextCountsBeyondTheDatagramAreRefusedBeforeReading)
{
    struct Case
    {
        QByteArray bytes;
        QDataStream::Status status;
        QByteArray text;
        bool null;
    };
    // A zero count gives an empty text that is not null, while ffffffff marks a null one and is no
    // error. A count of 4 with three bytes left is corrupt, as are the huge counts, which must not
    // lead to an allocation of that size. With two bytes the count itself is cut, hence
    // ReadPastEnd.
    Case const cases[] = {
        {QByteArray::fromHex("00000003414243"), QDataStream::Ok, "ABC", false},
        {QByteArray::fromHex("00000000"), QDataStream::Ok, "", false},
        {QByteArray::fromHex("ffffffff"), QDataStream::Ok, {}, true},
        {QByteArray::fromHex("00000004414243"), QDataStream::ReadCorruptData, {}, true},
        {QByteArray::fromHex("7ffffff0"), QDataStream::ReadCorruptData, {}, true},
        {QByteArray::fromHex("fffffffe41"), QDataStream::ReadCorruptData, {}, true},
        {QByteArray::fromHex("0000"), QDataStream::ReadPastEnd, {}, true},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        QDataStream in{c.bytes};
        QByteArray const text = read_text(in);
        EXPECT_EQ(in.status(), c.status);
        EXPECT_EQ(text, c.text);
        // QByteArray compares null and empty as equal, so the comparison above cannot tell them
        // apart.
        EXPECT_EQ(text.isNull(), c.null);
    }
}
