#pragma once
// One ZEL frame as the application sees it: the frame text with its frame-type bits and
// submode, what it unpacks to, and the reception figures. The constructor does the unpacking.
#include "ZELDecoderEvent.h"

#include <QString>
#include <QStringList>

class DecodedText
{
public:
    DecodedText(QString const &frame, int bits, int submode, bool isLowConfidence, int time, int frequencyOffset,
                float snr, float dt);
    explicit DecodedText(ZEL::Event::Decoded const &decoded);
    DecodedText(QString const &frame, int bits, int submode);

    quint8 frameType() const { return frameType_; }
    QString frame() const { return frame_; }
    bool isAlt() const { return isAlt_; }
    bool isHeartbeat() const { return isHeartbeat_; }
    bool isLowConfidence() const { return isLowConfidence_; }
    // The sending callsign of a heartbeat or compound frame.
    QString compound() const { return compound_; }
    bool isCompound() const { return !compound_.isEmpty(); }
    // Sender, recipient, command and a number when there is one.
    QStringList directed() const { return directed_; }
    bool isDirectedMessage() const { return directed_.size() > 2; }
    QString extra() const { return extra_; }
    QString message() const { return message_; }
    int bits() const { return bits_; }
    int submode() const { return submode_; }
    int time() const { return time_; }
    int frequencyOffset() const { return frequencyOffset_; }
    int snr() const { return snr_; }
    float dt() const { return dt_; }

    // The whole message, then its blank-separated words.
    QStringList messageWords() const;
    // The fixed-column decode line of the receive log.
    QString string() const;

private:
    bool tryUnpackFastData(QString const &m);
    bool tryUnpackData(QString const &m);
    bool tryUnpackHeartbeat(QString const &m);
    bool tryUnpackCompound(QString const &m);
    bool tryUnpackDirected(QString const &m);

    quint8 frameType_;
    QString frame_;
    bool isAlt_ = false;
    bool isHeartbeat_ = false;
    bool isLowConfidence_;
    QString compound_;
    QStringList directed_;
    QString extra_;
    QString message_;
    int bits_;
    int submode_;
    int time_;
    int frequencyOffset_;
    int snr_;
    float dt_;
};
