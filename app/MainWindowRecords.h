#pragma once
// The records of the main window, shared by its receive, transmit, inbox, network and logging
// parts: received frames, heard stations and commands, multi-frame messages, the transmit queue's
// entries, automatic replies waiting for confirmation, decode windows and the keys and values of
// the window's caches. UI_Constructor names each of them as its own (UI_Constructor::CallDetail).
#include "TransmitDecisions.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <functional>

class QTimer;
class SelfDestructMessageBox;

namespace mainwindow {

// One received frame at an audio offset.
struct ActivityDetail
{
    bool isLowConfidence = false;
    bool isCompound = false;
    bool isDirected = false;
    bool isBuffered = false;
    int bits = 0;   // 1 first frame, 2 last frame, 4 fast-data frame
    int dial = 0;   // Hz, at the start of the decode pass
    int offset = 0; // Hz
    QString text;
    QDateTime utcTimestamp;
    int snr = 0;
    bool shouldDisplay = false;
    float tdrift = 0.f; // s
    int submode = 0;
    bool hasMessageBufferKey = false;
    int messageBufferKey = 0; // offset, or offset + 100000 for a second buffer there
};

// What is known of one heard station.
struct CallDetail
{
    QString call;
    QString through;
    QString grid;
    int dial = 0;
    int offset = 0;
    QDateTime cqTimestamp;
    QDateTime ackTimestamp;
    QDateTime utcTimestamp;
    int snr = 0;
    int bits = 0;
    float tdrift = 0.f;
    int submode = 0;
};

// One received directed command (heartbeats and CQs too).
struct CommandDetail
{
    bool isCompound = false;
    bool isBuffered = false;
    QString from;
    QString to;
    QString cmd; // with its leading blank
    int dial = 0;
    int offset = 0;
    QDateTime utcTimestamp;
    int snr = 0;
    int bits = 0;
    QString grid;
    QString text;
    QString extra;
    float tdrift = 0.f;
    int submode = 0;
    QString relayPath;
    int messageBufferKey = 0; // the buffer's key when 100000 or more, else 0
};

// A multi-frame message being assembled.
struct MessageBuffer
{
    CommandDetail cmd;
    QList<CallDetail> compound;
    QList<ActivityDetail> msgs;
    float freq = -1.f; // Hz; -1 while unset
    float dt = 0.f;    // s
};

using Callback = std::function<void()>;

// An entry of the prioritised transmit queue: the highest priority first and, among equal
// priorities, the one queued last.
struct PrioritizedMessage
{
    QDateTime date;
    int priority = 0;
    QString messageText;
    int offset = -1; // -1: the current offset
    Callback callback;
    quint64 sequence = 0;       // order of queueing, for messages queued in the same millisecond
    bool markersMaySend = true; // " HEARTBEAT ", " HB " or " ACK " in the text may send it at once
    bool alwaysSends = false;   // sent once taken, whatever the mode: a text asked to be sent

    // Higher priority first; at equal priority the later queued first (qv::tx::queueLess).
    bool operator<(PrioritizedMessage const &other) const
    {
        return qv::tx::queueLess({priority, date.toMSecsSinceEpoch(), sequence},
                                 {other.priority, other.date.toMSecsSinceEpoch(), other.sequence});
    }
};

// An automatic reply waiting for confirmation.
struct PendingConfirmation
{
    int id = 0;
    int priority = 0;
    QString messageText;
    int offset = -1;
    Callback callback;
    QTimer *timer = nullptr;
    SelfDestructMessageBox *box = nullptr;
    bool markersMaySend = true; // handed to the transmit queue with the message on a yes
};

// One decode window waiting in the decode queue.
struct DecodeParams
{
    int submode = 0;
    int start = 0; // first sample in the 720000-sample ring
    int sz = 0;    // samples
};

// Key of the duplicate-frame cache.
struct FrameCacheKey
{
    int submode = 0;
    QString frame;

    bool operator==(FrameCacheKey const &other) const = default;

    struct Hash
    {
        std::size_t operator()(FrameCacheKey const &key) const noexcept;
    };
};

// Value of the directed-offset cache.
struct CachedDirectedType
{
    bool isAllcall = false;
    QDateTime date;
};

// A table's sort choice: the key without its leading "-" and whether it was there.
struct SortByReverse
{
    QString by;
    bool reverse = false;

    // "-snr" gives {"snr", true}; "snr" {"snr", false}; "" {"", false}.
    static SortByReverse fromString(QString const &stored);
};

} // namespace mainwindow

Q_DECLARE_METATYPE(mainwindow::SortByReverse)
