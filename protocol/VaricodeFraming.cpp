// Message framing: which frame kinds carry a message, with prefixes, checksum and frame bits.
#include "Varicode.h"
#include "VaricodeTables.h"

using namespace VaricodeTables;

namespace {
constexpr int kFirstFrame = 1;
constexpr int kLastFrame = 2;
constexpr int kFastDataFrame = 4;
} // namespace

QList<QPair<QString, int>> Varicode::buildMessageFrames(QString const &stationCall, QString const &stationGrid,
                                                        QString const &selectedCall, QString const &text, bool identify,
                                                        bool dataOnly, int submode, MessageInfo *info)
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

    while (!line.isEmpty()) {
        int nHb = 0, nComp = 0, nDir = 0, nData = 0;
        QString to, cmd, num;
        bool toCompound = false;
        const QString hbFrame = packHeartbeatMessage(line, stationCall, &nHb);
        const QString compFrame = packCompoundMessage(line, &nComp);
        const QString dirFrame = packDirectedMessage(line, stationCall, &to, &toCompound, &cmd, &num, &nDir);
        if (toCompound)
            qCDebug(varicode_zel) << "directed message to field is compound" << to;

        // Plain text from a station that names no one carries the station's callsign.
        if (frames.isEmpty() && selectedCall.isEmpty() && to.isEmpty() && nHb == 0 && nComp == 0 && !identifyOff &&
            !line.contains(stationCall))
            line = QStringLiteral("%1: %2").arg(stationCall, line);

        const QString dataFrame = submode != Normal ? packFastDataMessage(line, &nData) : packDataMessage(line, &nData);

        const bool structured = !directedDone && !onlyData;
        if (structured && nHb > 0) {
            frames.append({hbFrame, 0});
            line = line.mid(nHb);
        } else if (structured && nComp > 0) {
            frames.append({compFrame, 0});
            line = line.mid(nComp);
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
            line = line.mid(nDir);

            if (!line.isEmpty() && isCommandBuffered(cmd)) {
                qCDebug(varicode_zel) << "generating checksum for line" << line << line.mid(1);
                line = lstrip(line);
                qCDebug(varicode_zel) << "before:" << line;
                const bool aprsMessage = to == QLatin1String("@APRSIS") &&
                                         (cmd == QLatin1String(" MSG") || cmd == QLatin1String(" MSG TO:"));
                const auto &dc = directedCmds();
                const int width = dc.contains(cmd) ? checksumCmds().value(dc.value(cmd), 0) : 0;
                if (aprsMessage || width == 0) {
                    qCDebug(varicode_zel) << "no checksum required for cmd" << cmd;
                } else if (width == 16) {
                    line = line + QStringLiteral(" ") + checksum16(line);
                } else if (width == 32) {
                    line = line + QStringLiteral(" ") + checksum32(line);
                }
                qCDebug(varicode_zel) << "after:" << line;
            }
            if (info) {
                info->to = to;
                info->cmd = cmd;
                info->num = num;
            }
            directedDone = true;
        } else if (nData > 0) {
            frames.append({dataFrame, fastBit});
            line = line.mid(nData);
            onlyData = true;
        } else {
            // Nothing of the rest can be packed.
            return {};
        }
    }

    if (!frames.isEmpty()) {
        frames.first().second |= kFirstFrame;
        frames.last().second |= kLastFrame;
    }
    return frames;
}
