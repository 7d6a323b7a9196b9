/*
 * Plays audio by letting a Qt sink pull samples from a source device. A format setter first checks
 * and stores device, format and buffer length; restart then builds a new sink from them and starts
 * it. The volume is kept here as a linear factor, apart from the sink, so it carries over to each
 * new one.
 */
#include "SoundOutput.h"

#include "AudioDevice.h"

#include <QAudioSink>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(soundout_zel, "soundout.zel", QtWarningMsg)

SoundOutput::SoundOutput(QObject *parent) : QObject(parent) {}

SoundOutput::~SoundOutput()
{
    // Disconnecting first keeps the state change caused by stop from reaching an object that is
    // being destroyed.
    if (stream) {
        stream->disconnect(this);
        stream->stop();
    }
}

qreal SoundOutput::attenuation() const { return -20.0 * std::log10(volume); }

bool SoundOutput::checkStream() const
{
    // True means the stream exists and has no error, the opposite sense to SoundInput::audioError.
    // A missing stream gives false without a message.
    if (!stream)
        return false;
    switch (stream->error()) {
    case QAudio::NoError:
        return true;
    case QAudio::OpenError:
        emit error(tr("An error opening the audio output device has occurred."));
        break;
    case QAudio::IOError:
        emit error(tr("An error occurred during write to the audio output device."));
        break;
    case QAudio::UnderrunError:
        emit error(tr("Audio data not being fed to the audio output device fast enough."));
        break;
    case QAudio::FatalError:
        emit error(tr("Non-recoverable error, audio output device not usable at this time."));
        break;
    }
    return false;
}

void SoundOutput::setFormat(QAudioDevice const &newDevice, unsigned channels, unsigned ms)
{
    setDeviceFormat(newDevice, AudioDevice::streamFormat(newDevice, int(channels)), ms);
}

void SoundOutput::setDeviceFormat(QAudioDevice const &newDevice, QAudioFormat const &fmt, unsigned ms)
{
    // A refused request leaves the earlier device, format and buffer length in place. An accepted
    // one is heard only after the next restart.
    if (newDevice.isNull()) {
        emit error(tr("No audio output device configured.")); // none chosen yet, or dropped after a failure
    } else if (!fmt.isValid()) {
        emit error(tr("Requested output audio format is not valid."));
    } else if (!newDevice.isFormatSupported(fmt)) {
        emit error(tr("Requested output audio format is not supported on device."));
    } else {
        device = newDevice;
        m_format = fmt;
        msBuffered = ms;
    }
}

void SoundOutput::restart(QIODevice *source)
{
    if (!device.isNull()) {
        // The assignment below destroys the old sink, so its last state changes are cut off first.
        if (stream)
            stream->disconnect(this);
        stream = std::make_unique<QAudioSink>(device, m_format);
        qCDebug(soundout_zel) << "SoundOutput::restart Selected audio output format:" << stream->format();
        checkStream();
        stream->setVolume(volume);
        error_reported = false;
        connect(stream.get(), &QAudioSink::stateChanged, this, &SoundOutput::handleStateChanged);
    }
    if (stream) {
        error_reported = false;
        // Zero keeps Qt's default buffer. bytesForDuration takes microseconds: 100 ms becomes
        // 100000, which is 4800 frames or 9600 bytes in 48 kHz 16-bit mono. The size must be set
        // before start.
        if (msBuffered != 0)
            stream->setBufferSize(stream->format().bytesForDuration(qint64(msBuffered) * 1000));
        stream->start(source);
    } else if (!error_reported) {
        // Repeated restarts without a device report this once; the flag clears when a restart has
        // a stream.
        error_reported = true;
        emit error(tr("No audio output device configured."));
    }
}

void SoundOutput::suspend()
{
    if (stream && stream->state() == QAudio::ActiveState) {
        stream->suspend();
        checkStream();
    }
}

void SoundOutput::resume()
{
    if (stream && stream->state() == QAudio::SuspendedState) {
        stream->resume();
        checkStream();
    }
}

void SoundOutput::reset()
{
    if (stream) {
        stream->reset();
        checkStream();
    }
}

void SoundOutput::stop()
{
    if (stream) {
        // The reset discards audio still buffered, so stop has nothing left to play out.
        stream->reset();
        stream->stop();
    }
}

void SoundOutput::setAttenuation(qreal dB)
{
    // Inverse of attenuation(): 20 dB gives 0.1 and 0 dB gives 1.0.
    volume = std::pow(10.0, -dB / 20.0);
    if (stream)
        stream->setVolume(volume);
}

void SoundOutput::resetAttenuation()
{
    volume = 1.0;
    if (stream)
        stream->setVolume(volume);
}

void SoundOutput::handleStateChanged(QAudio::State newState)
{
    switch (newState) {
    case QAudio::ActiveState:
        emit status(tr("Sending"));
        break;
    case QAudio::SuspendedState:
        emit status(tr("Suspended"));
        break;
    case QAudio::StoppedState:
        if (!checkStream())
            emit status(tr("Error"));
        else
            emit status(tr("Stopped"));
        break;
    case QAudio::IdleState:
        emit status(tr("Idle"));
        break;
    }
}
