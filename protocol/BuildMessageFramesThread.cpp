/*
 * Encodes a text into frames on a worker thread, then decodes each frame again, so the preview
 * shows what a receiver would read and not what was typed. The constructor copies every input, and
 * run() works on those copies alone. One stop test is shared by the encoder and the decoding loop.
 */
#include "BuildMessageFramesThread.h"

#include "DecodedText.h"
#include "Varicode.h"

#include <QStringList>

#include <atomic>

namespace {
// Atomic, so threads created at the same time still get different numbers. The first one is 1.
std::atomic<quint64> g_generation{0};

// Used for the debug log only; a type without a case here gets the last name.
const char *frameTypeName(quint8 type)
{
    switch (type) {
    case Varicode::FrameHeartbeat:
        return "FrameHeartbeat";
    case Varicode::FrameCompound:
        return "FrameCompound";
    case Varicode::FrameCompoundDirected:
        return "FrameCompoundDirected";
    case Varicode::FrameDirected:
        return "FrameDirected";
    case Varicode::FrameData:
        return "FrameData";
    case Varicode::FrameDataCompressed:
        return "FrameDataCompressed";
    default:
        return "FrameUnknown";
    }
}
} // namespace

BuildMessageFramesThread::BuildMessageFramesThread(const QString &mycall, const QString &mygrid,
                                                   const QString &selectedCall, const QString &text, bool forceIdentify,
                                                   bool forceData, int submode, QObject *parent)
    : QThread(parent), mycall_(mycall), mygrid_(mygrid), selectedCall_(selectedCall), text_(text),
      forceIdentify_(forceIdentify), forceData_(forceData), submode_(submode), generation_(++g_generation)
{}

void BuildMessageFramesThread::run()
{
    // A preview asked to stop (a newer one replaces it, or the window closes) ends at the next
    // frame and reports nothing.
    auto const stop = [this] { return isInterruptionRequested(); };
    const auto frames = Varicode::buildMessageFrames(mycall_, mygrid_, selectedCall_, text_, forceIdentify_, forceData_,
                                                     submode_, nullptr, stop);
    // A stopped build may hand back an incomplete list, which must not be shown as a result.
    if (stop())
        return;
    qCDebug(varicode_zel) << "frames:";
    QStringList texts;
    for (const auto &frame : frames) {
        if (stop())
            return;
        const DecodedText decoded(frame.first, frame.second, submode_);
        qCDebug(varicode_zel) << "->" << frame << decoded.message() << frameTypeName(decoded.frameType())
                              << "submode:" << submode_;
        texts.append(decoded.message());
    }
    // Emitted from the worker thread, so a receiver living in another thread gets it queued under
    // the default connection type. No frames give an empty text and 0.
    emit resultReady(texts.join(QString()), int(frames.size()));
}
