#pragma once
// Base of the audio devices that the sound streams push into (Detector) or pull from
// (Modulator): 16-bit samples, one channel or two interleaved ones.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>

class AudioDevice : public QIODevice
{
    Q_OBJECT
public:
    enum Channel : qint32 { Mono = 0, Left = 1, Right = 2, Both = 3 };
    Q_ENUM(Channel)

    // Stores the channel and opens the device unbuffered in the given mode.
    bool initialize(OpenMode mode, Channel channel);

    bool isSequential() const override { return true; }

    Channel channel() const { return m_channel; }
    // Bytes of one frame: one 16-bit sample for Mono, two otherwise.
    static qint64 bytesPerFrame(Channel channel) { return channel == Mono ? 2 : 4; }
    // The format of the sound streams on a device: 48 kHz signed 16-bit samples in the given
    // number of channels, the rest as the device prefers.
    static QAudioFormat streamFormat(QAudioDevice const &device, int channels);

    // The channel a stored text names: "both", "right" or "left" in any case and with blanks
    // around it; any other text, the empty one included, names Mono.
    static Channel fromString(QString const &text);
    // The stored text of a channel: "Mono", "Left", "Right" or "Both" (every value above Right).
    static QString toString(Channel channel);

protected:
    explicit AudioDevice(QObject *parent = nullptr) : QIODevice(parent) {}

private:
    Channel m_channel = Mono;
};

Q_DECLARE_METATYPE(AudioDevice::Channel)
