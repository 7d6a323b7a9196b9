#include "NotificationSoundOutput.h"

#include <QAudioSink>
#include <QBuffer>

#include <cmath>

NotificationSoundOutput::NotificationSoundOutput(QObject *parent) : QObject(parent) {}

NotificationSoundOutput::~NotificationSoundOutput()
{
    stopSink();
    if (m_buffer) {
        m_buffer->close();
        delete m_buffer;
        m_buffer = nullptr;
    }
    m_sink.reset();
}

void NotificationSoundOutput::setDevice(QAudioDevice const &device, unsigned msBuffer)
{
    m_device = device;
    m_msBuffer = msBuffer;
}

void NotificationSoundOutput::setAttenuation(double dB)
{
    m_volume = std::pow(10.0, -dB / 20.0);
    if (m_sink)
        m_sink->setVolume(m_volume);
}

void NotificationSoundOutput::stopSink()
{
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
    }
}

void NotificationSoundOutput::releaseBuffer()
{
    if (m_buffer) {
        m_buffer->close();
        // The sink may still be inside a read from it when this runs from its state signal.
        m_buffer->deleteLater();
        m_buffer = nullptr;
    }
}

void NotificationSoundOutput::play(QByteArray const &data, QAudioFormat const &format)
{
    // A playback stream stopped in the middle of a sound pulls no more data when started
    // again, so a sound that cuts off another gets a fresh sink.
    const bool cutOff = m_sink && m_sink->state() != QAudio::StoppedState;
    stopSink();
    releaseBuffer();

    if (m_device.isNull()) {
        emit error(tr("No audio output device configured."));
        return;
    }
    if (format.sampleRate() <= 0 || format.channelCount() <= 0 || format.sampleFormat() == QAudioFormat::Unknown) {
        emit error(tr("Requested audio format is not valid."));
        return;
    }
    if (!m_device.isFormatSupported(format)) {
        emit error(tr("Requested audio format is not supported on device."));
        return;
    }
    if (data.isEmpty()) {
        emit error(tr("Audio data is empty."));
        return;
    }

    m_buffer = new QBuffer(this);
    m_buffer->setData(data);
    if (!m_buffer->open(QIODevice::ReadOnly)) {
        delete m_buffer;
        m_buffer = nullptr;
        emit error(tr("Unable to open audio buffer."));
        return;
    }

    const bool reusable = m_sink && !cutOff && m_sinkFormat.sampleRate() == format.sampleRate() &&
                          m_sinkFormat.channelCount() == format.channelCount() &&
                          m_sinkFormat.sampleFormat() == format.sampleFormat() && m_sinkDeviceId == m_device.id() &&
                          m_sinkMsBuffer == m_msBuffer;
    if (!reusable) {
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        m_sink->setVolume(m_volume);
        m_sinkFormat = format;
        m_sinkDeviceId = m_device.id();
        m_sinkMsBuffer = m_msBuffer;
        if (m_msBuffer != 0)
            m_sink->setBufferSize(m_sink->format().bytesForDuration(qint64(m_msBuffer) * 1000));
    }

    connect(m_sink.get(), &QAudioSink::stateChanged, this, &NotificationSoundOutput::handleStateChanged);
    m_sink->start(m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        emit error(tr("Failed to start audio output."));
        stopSink();
        releaseBuffer();
    }
}

void NotificationSoundOutput::stop()
{
    stopSink();
    releaseBuffer();
}

void NotificationSoundOutput::release() { stop(); }

void NotificationSoundOutput::handleStateChanged(QAudio::State newState)
{
    switch (newState) {
    case QAudio::ActiveState:
        emit status(tr("Active"));
        break;
    case QAudio::SuspendedState:
        emit status(tr("Suspended"));
        break;
    case QAudio::IdleState:
        // Idle before the whole sound was read is an underrun on a loaded machine, not the end:
        // the rest still plays. The sound server reports it from its own thread, so by the time
        // it arrives here the sink may have been fed again and no longer show the underrun.
        if (m_buffer && !m_buffer->atEnd())
            break;
        [[fallthrough]];
    case QAudio::StoppedState:
        releaseBuffer();
        emit status(tr("Idle"));
        break;
    }
}
