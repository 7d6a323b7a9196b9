// Runs the PyQt6 KIVORA peer (kivora_peer.py) as its own process and collects its JSON lines.
#pragma once
#include "qt_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <vector>

namespace qvtest {
// Talks to the peer in JSON lines over its standard input and output. The peer's first message
// carries its port, so ready() has to succeed before port() means anything. After that drain()
// sorts each line: received datagrams go to a list that the wait methods poll, and other lines
// count as answers, which is what send() waits for. The destructor asks the peer to quit before it
// resorts to killing it.
class KivoraPeer
{
public:
    KivoraPeer()
    {
        process_.setProgram(QStringLiteral(QV_PYQT6_PYTHON));
        process_.setArguments({QStringLiteral(QV_KIVORA_PEER_SCRIPT)});
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { drain(); });
        process_.start();
    }
    ~KivoraPeer()
    {
        // The peer gets 10 seconds to leave by itself after the quit command and the end of its
        // input. The second wait collects a killed process and returns at once if it has already
        // ended.
        if (process_.state() != QProcess::NotRunning) {
            process_.write("{\"cmd\":\"quit\"}\n");
            process_.closeWriteChannel();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for the peer's first line; false when the script did not start.
    bool ready(int timeoutMs = 30000)
    {
        return waitFor([this] { return port_ != 0; }, timeoutMs);
    }
    quint16 port() const { return port_; }
    bool strangerAvailable() const { return stranger_; }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

    // Sends one command (see kivora_peer.py) and waits until the peer has acted on it.
    bool send(QJsonObject const &command, int timeoutMs = 10000)
    {
        // The count is taken before the write so that a quick answer cannot be missed. Any answer
        // raises it, so commands must be sent one at a time.
        std::size_t const before = acks_;
        process_.write(QJsonDocument{command}.toJson(QJsonDocument::Compact) + '\n');
        return waitFor([&] { return acks_ > before; }, timeoutMs);
    }

    // Datagrams received so far, each {"size","hex","magic","schema","type","id","fields",...}.
    std::vector<QJsonObject> const &received() const { return received_; }
    std::vector<QJsonObject> ofType(int type) const
    {
        std::vector<QJsonObject> out;
        // A record without a numeric type reads as -1, so it is not mistaken for type 0.
        for (auto const &r : received_)
            if (r.value(QStringLiteral("type")).toInt(-1) == type)
                out.push_back(r);
        return out;
    }
    bool waitForCount(std::size_t count, int timeoutMs = 20000)
    {
        return waitFor([&] { return received_.size() >= count; }, timeoutMs);
    }
    bool waitForType(int type, std::size_t count = 1, int timeoutMs = 20000)
    {
        return waitFor([&] { return ofType(type).size() >= count; }, timeoutMs);
    }

private:
    void drain()
    {
        while (process_.canReadLine()) {
            QJsonObject const line = QJsonDocument::fromJson(process_.readLine()).object();
            // Port 0 stands for not started yet, which is what ready() tests.
            if (line.contains(QStringLiteral("port"))) {
                port_ = quint16(line.value(QStringLiteral("port")).toInt());
                stranger_ = line.value(QStringLiteral("stranger")).toBool();
            } else if (line.contains(QStringLiteral("recv"))) {
                received_.push_back(line.value(QStringLiteral("recv")).toObject());
            } else {
                ++acks_; // "sent", "ack" and "error" lines answer one command each
                lastAck_ = line;
            }
        }
    }

    QProcess process_;
    quint16 port_ = 0;
    bool stranger_ = false;
    std::size_t acks_ = 0;
    QJsonObject lastAck_;
    std::vector<QJsonObject> received_;
};
} // namespace qvtest
