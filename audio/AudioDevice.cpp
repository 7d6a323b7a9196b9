#include "AudioDevice.h"

bool AudioDevice::initialize(OpenMode mode, Channel channel)
{
    m_channel = channel;
    return open(mode | QIODevice::Unbuffered);
}

QAudioFormat AudioDevice::streamFormat(QAudioDevice const &device, int channels)
{
    QAudioFormat format(device.preferredFormat());
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    format.setSampleRate(48000);
    format.setChannelCount(channels);
    return format;
}
