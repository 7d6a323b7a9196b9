/*
 * Opens the sound device base and converts its channel and stream format to the forms used for
 * settings and sound streams.
 */
#include "AudioDevice.h"

bool AudioDevice::initialize(OpenMode mode, Channel channel)
{
    // Stored before open(), which is virtual, so an override already sees the new channel.
    m_channel = channel;
    return open(mode | QIODevice::Unbuffered);
}

QAudioFormat AudioDevice::streamFormat(QAudioDevice const &device, int channels)
{
    QAudioFormat format(device.preferredFormat());
    format.setSampleFormat(QAudioFormat::Int16);
    // The device's preferred speaker layout is dropped, as it may not fit the channel count set
    // below.
    format.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    format.setSampleRate(48000);
    format.setChannelCount(channels);
    return format;
}

AudioDevice::Channel AudioDevice::fromString(QString const &text)
{
    auto const word = text.toCaseFolded().trimmed();
    if (word == QLatin1String("both"))
        return Both;
    if (word == QLatin1String("right"))
        return Right;
    if (word == QLatin1String("left"))
        return Left;
    return Mono;
}

QString AudioDevice::toString(Channel channel)
{
    switch (channel) {
    case Mono:
        return QStringLiteral("Mono");
    case Left:
        return QStringLiteral("Left");
    case Right:
        return QStringLiteral("Right");
    default:
        return QStringLiteral("Both");
    }
}
