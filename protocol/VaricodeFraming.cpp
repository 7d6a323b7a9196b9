// Message framing: which frame kinds carry a message, with prefixes, checksum and frame bits.
#include "Varicode.h"
#include "VaricodeTables.h"

#include <utility>

using namespace VaricodeTables;

namespace {
constexpr int kFirstFrame = 1;
constexpr int kLastFrame = 2;
constexpr int kFastDataFrame = 4;
} // namespace

QList<QPair<QString, int>> Varicode::buildMessageFrames(QString const &stationCall, QString const &stationGrid,
                                                        QString const &selectedCall, QString const &text, bool identify,
                                                        bool dataOnly, int submode, MessageInfo *info,
                                                        std::function<bool()> const &stopRequested)
{
    QList<QPair<QString, int>> frames;
    const bool stationCompound = isCompoundCallsign(stationCall);
    QString line = text;

    // The station's own callsign in front is dropped.
    if (line.startsWith(stationCall + QStringLiteral(":")) || line.startsWith(stationCall + QStringLiteral(" ")))
        line = lstrip(line.mid(stationCall.size() + 1));

    // The selected callsign goes in front unless the text opens with a callsign of its own.
    if (!selectedCall.isEmpty() && !line.startsWith(selectedCall) && !dataOnly && !line.startsWith(QChar('`'))) {
        const bool opening = line.startsWith(QLatin1String("@ALLCALL")) || startsWithCQ(line) || startsWithHB(line);
        const QStringList calls = parseCallsigns(line);
        const bool ownCall = !calls.isEmpty() && line.startsWith(calls.first()) && calls.first().size() >= 4;
        if (!opening && !ownCall)
            line = QStringLiteral("%1%2%3").arg(selectedCall,
                                                line.startsWith(QChar(' ')) ? QString() : QStringLiteral(" "), line);
    }

    if (line.isEmpty())
        return frames;

    const int fastBit = submode != Normal ? kFastDataFrame : 0;
    const bool identifyOff = !identify || dataOnly;
    bool onlyData = dataOnly;
    bool directedDone = false;

    // What is left to send is line from pos on: the frames read it from the front, each packer
    // looking only as far as its frame needs, so that the cost grows with the length of the text
    // and not with its square.
    qsizetype pos = 0;
    qsizetype uncodable = lastUncodable(line);  // each character after it has a Huffman code
    qsizetype invalid = lastInvalidUtf16(line); // the rest is valid UTF-16 once past it
    auto restart = [&](QString text) {
        line = std::move(text);
        pos = 0;
        uncodable = lastUncodable(line);
        invalid = lastInvalidUtf16(line);
    };

    while (pos < line.size()) {
        if (stopRequested && stopRequested())
            return {};
        QStringView rest = QStringView(line).mid(pos);
        int nHb = 0, nComp = 0, nDir = 0, nData = 0;
        QString to, cmd, num;
        bool toCompound = false;
        QString hbFrame, compFrame, dirFrame;
        const bool structured = !directedDone && !onlyData;
        // Past the structured frames only data follows; the packers' findings still decide the
        // identification of a message that has no frame yet.
        if (structured || frames.isEmpty()) {
            // A rest that starts inside a surrogate pair starts with a lone surrogate.
            const bool cut = pos > 0 && line[pos].isLowSurrogate() && line[pos - 1].isHighSurrogate();
            const Subject subject{rest, invalid < pos && !cut};
            hbFrame = packHeartbeatHead(subject, stationCall, &nHb);
            compFrame = packCompoundHead(subject, &nComp);
            dirFrame = packDirectedHead(subject, stationCall, &to, &toCompound, &cmd, &num, &nDir);
            if (toCompound)
                qCDebug(varicode_zel) << "directed message to field is compound" << to;
        }

        // Plain text from a station that names no one carries the station's callsign.
        if (frames.isEmpty() && selectedCall.isEmpty() && to.isEmpty() && nHb == 0 && nComp == 0 && !identifyOff &&
            !rest.contains(stationCall)) {
            restart(QStringLiteral("%1: %2").arg(stationCall, rest));
            rest = QStringView(line);
        }

        if (structured && nHb > 0) {
            frames.append({hbFrame, 0});
            pos += nHb;
        } else if (structured && nComp > 0) {
            frames.append({compFrame, 0});
            pos += nComp;
        } else if (structured && nDir > 0) {
            if (toCompound || stationCompound) {
                // A compound station or recipient: two compound frames instead of the directed one.
                qCDebug(varicode_zel) << "compound?" << (stationCompound ? "true" : "false")
                                      << (toCompound ? "true" : "false");
                const QString station =
                    packCompoundMessage(QStringLiteral("`") + stationCall + QStringLiteral(" ") + stationGrid, nullptr);
                if (!station.isEmpty())
                    frames.append({station, 0});
                const QString target = packCompoundMessage(QStringLiteral("`") + to + cmd + num, nullptr);
                if (!target.isEmpty())
                    frames.append({target, 0});
            } else {
                frames.append({dirFrame, 0});
            }
            pos += nDir;

            if (pos < line.size() && isCommandBuffered(cmd)) {
                qCDebug(varicode_zel) << "generating checksum for line" << QStringView(line).mid(pos)
                                      << QStringView(line).mid(pos + 1);
                QString text = lstrip(line.mid(pos));
                qCDebug(varicode_zel) << "before:" << text;
                const bool aprsMessage = to == QLatin1String("@APRSIS") &&
                                         (cmd == QLatin1String(" MSG") || cmd == QLatin1String(" MSG TO:"));
                const auto &dc = directedCmds();
                const int width = dc.contains(cmd) ? checksumCmds().value(dc.value(cmd), 0) : 0;
                if (aprsMessage || width == 0) {
                    qCDebug(varicode_zel) << "no checksum required for cmd" << cmd;
                } else if (width == 16) {
                    text = text + QStringLiteral(" ") + checksum16(text);
                } else if (width == 32) {
                    text = text + QStringLiteral(" ") + checksum32(text);
                }
                qCDebug(varicode_zel) << "after:" << text;
                restart(std::move(text));
            }
            if (info) {
                info->to = to;
                info->cmd = cmd;
                info->num = num;
            }
            directedDone = true;
        } else {
            const bool codable = uncodable < pos;
            const QString dataFrame =
                submode != Normal ? packCompressedView(rest, {}, &nData) : packDataCodable(rest, codable, &nData);
            if (nData <= 0)
                return {}; // nothing of the rest can be packed
            frames.append({dataFrame, fastBit});
            pos += nData;
            onlyData = true;
        }
    }

    if (!frames.isEmpty()) {
        frames.first().second |= kFirstFrame;
        frames.last().second |= kLastFrame;
    }
    return frames;
}
