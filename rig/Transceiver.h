#ifndef QV_RIG_TRANSCEIVER_H
#define QV_RIG_TRANSCEIVER_H

// The one interface through which the program drives a radio. The client commands it only with
// the three slots (queued, numbered commands) and learns what happened only from the four signals.

#include "Radio.h"
#include "enum_names.h"

#include <QDataStream>
#include <QDebug>
#include <QMetaType>
#include <QObject>
#include <QString>

class Transceiver : public QObject
{
    Q_OBJECT

public:
    using Frequency = Radio::Frequency;

    enum MODE { UNK, CW, CW_R, USB, LSB, FSK, FSK_R, DIG_U, DIG_L, AM, FM, DIG_FM };
    Q_ENUM(MODE)

    // The rig's state as requested by the client or as reported by the rig.
    struct TransceiverState
    {
        enum Split : qint32 { unknown, off, on };

        bool online{false};
        Frequency rx_frequency{0}; // in a request 0 keeps the present frequency
        Frequency tx_frequency{0}; // 0: no separate transmit frequency
        MODE mode{UNK};            // in a request UNK keeps the present mode
        Split split{unknown};
        bool ptt{false};
    };

    using QObject::QObject;

    // The rig's frequency-resolution code, reported at start-up.
    Q_SIGNAL void resolution(int);
    // The rig's actual state, with the number of the last command that completed.
    Q_SIGNAL void update(Transceiver::TransceiverState const &, unsigned sequence_number) const;
    Q_SIGNAL void failure(QString const &reason) const;
    // The rig was stopped cleanly after stop().
    Q_SIGNAL void finished() const;

    Q_SLOT virtual void set(Transceiver::TransceiverState const &, unsigned sequence_number) = 0;
    Q_SLOT virtual void start(unsigned sequence_number) = 0;
    Q_SLOT virtual void stop() = 0;
};

bool operator==(Transceiver::TransceiverState const &, Transceiver::TransceiverState const &);
bool operator!=(Transceiver::TransceiverState const &, Transceiver::TransceiverState const &);

QDebug operator<<(QDebug, Transceiver::TransceiverState const &);
QDebug operator<<(QDebug, Transceiver::MODE const &);

QDataStream &operator<<(QDataStream &, Transceiver::MODE const &);
QDataStream &operator>>(QDataStream &, Transceiver::MODE &);

Q_DECLARE_METATYPE(Transceiver::TransceiverState)

#endif
