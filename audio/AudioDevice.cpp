#include "AudioDevice.h"

bool AudioDevice::initialize(OpenMode mode, Channel channel)
{
    m_channel = channel;
    return open(mode | QIODevice::Unbuffered);
}
