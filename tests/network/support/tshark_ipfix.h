// Wraps captured UDP payloads into a pcap file (raw IPv4, 127.0.0.1 to port 4739) and decodes it
// with tshark, the independent IPFIX decoder: one row of named fields per datagram.
#pragma once
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace qvtest {
// Turns UDP payloads into a capture file and reads it back as named fields through an external
// tshark. writePcap puts a handmade IPv4 and UDP header before each payload, and tsharkFields
// writes the file to a temporary directory, runs tshark on it and splits the output into one map
// per printed line. The file is closed when writePcap returns, so tshark finds it complete.
inline void writePcap(QString const &path, std::vector<QByteArray> const &payloads)
{
    QFile file{path};
    file.open(QIODevice::WriteOnly);
    QDataStream out{&file};
    // The reader learns the byte order of the file headers from the magic number, while the packet
    // headers below stay big-endian as on the wire.
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(0xa1b2c3d4) << quint16(2) << quint16(4) << qint32(0) << quint32(0) << quint32(65535)
        << quint32(101); // LINKTYPE_RAW
    quint32 second = 1700000000;
    for (auto const &payload : payloads) {
        QByteArray packet;
        QDataStream ip{&packet, QIODevice::WriteOnly}; // network byte order
        // Both lengths are 16-bit and include headers: a payload of 100 bytes gives an IP length
        // of 128 and a UDP length of 108. A payload may have at most 65507 bytes.
        quint16 const total = quint16(20 + 8 + payload.size());
        ip << quint8(0x45) << quint8(0) << total << quint16(0) << quint16(0) << quint8(64) << quint8(17) << quint16(0)
           << quint32(0x7f000001) << quint32(0x7f000001);
        // A UDP checksum of 0 means none was computed, which IPv4 allows.
        ip << quint16(40000) << quint16(4739) << quint16(8 + payload.size()) << quint16(0);
        packet += payload;
        // Captured and original length are equal, which marks the packet as not cut short.
        out << second++ << quint32(0) << quint32(packet.size()) << quint32(packet.size());
        out.writeRawData(packet.constData(), int(packet.size()));
    }
}

// One map per datagram: field name to its occurrences (tshark's aggregator splits them).
inline std::vector<QMap<QString, QStringList>> tsharkFields(std::vector<QByteArray> const &payloads,
                                                            QStringList const &fields, QString *errors = nullptr)
{
    std::vector<QMap<QString, QStringList>> rows;
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("ipfix.pcap"));
    writePcap(path, payloads);
    QStringList args{QStringLiteral("-n"),          QStringLiteral("-r"),          path,
                     QStringLiteral("-T"),          QStringLiteral("fields"),      QStringLiteral("-E"),
                     QStringLiteral("separator=|"), QStringLiteral("-E"),          QStringLiteral("aggregator=;"),
                     QStringLiteral("-E"),          QStringLiteral("occurrence=a")};
    for (auto const &f : fields)
        args << QStringLiteral("-e") << f;
    QProcess tshark;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Times are printed in UTC, so expected values do not depend on the zone of the machine.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    tshark.setProcessEnvironment(env);
    tshark.start(QStringLiteral(QV_TSHARK), args);
    tshark.waitForFinished(120000);
    if (errors)
        *errors = QString::fromUtf8(tshark.readAllStandardError());
    QStringList const lines = QString::fromUtf8(tshark.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (auto const &line : lines) {
        // The output ends with a line end, so the split leaves an empty last piece.
        if (line.isEmpty())
            continue;
        QStringList const values = line.split(QLatin1Char('|'));
        QMap<QString, QStringList> row;
        // With two fields, a;b|c gives the lists a, b and c. An absent field becomes an empty
        // list, not a list holding one empty string.
        for (int i = 0; i < fields.size() && i < values.size(); ++i)
            row[fields[i]] = values[i].isEmpty() ? QStringList{} : values[i].split(QLatin1Char(';'));
        rows.push_back(row);
    }
    return rows;
}
} // namespace qvtest
