/*
 * Opens a Qt audio source and has it write captured samples into an AudioDevice, reporting through
 * the status and error signals. Each start drops the previous stream and sink before it sets up
 * new ones; the other slots act on whatever start left behind. The stream is owned here, while the
 * sink is only watched through a QPointer and reads as null once it is destroyed elsewhere.
 */
#include "SoundInput.h"

#include <QAudioFormat>
#include <QAudioSource>

SoundInput::SoundInput(QObject *parent) : QObject(parent) {}

SoundInput::~SoundInput() { stop(); }

bool SoundInput::audioError() const
{
    // True means trouble; a missing stream counts as such but emits no message.
    if (!stream)
        return true;
    switch (stream->error()) {
    case QAudio::NoError:
        return false;
    case QAudio::OpenError:
        emit error(tr("An error opening the audio input device has occurred."));
        break;
    case QAudio::IOError:
        emit error(tr("An error occurred during read from the audio input device."));
        break;
    case QAudio::UnderrunError:
        emit error(tr("Audio data not being fed to the audio input device fast enough."));
        break;
    case QAudio::FatalError:
        emit error(tr("Non-recoverable error, audio input device not usable at this time."));
        break;
    }
    return true;
}

void SoundInput::start(QAudioDevice const &device, int framesPerBuffer, AudioDevice *newSink,
                       AudioDevice::Channel channel)
{
    // The old stream stops before its sink is closed, so it no longer writes into a closed device.
    if (stream) {
        stream->stop();
        stream.reset();
    }
    if (sink)
        sink->close();
    sink = newSink;

    const QAudioFormat format = AudioDevice::streamFormat(device, channel == AudioDevice::Mono ? 1 : 2);
    if (device.isNull()) {
        emit error(tr("No audio input device configured.")); // none chosen yet, or dropped after a failure
        return;
    }
    if (!device.isFormatSupported(format)) {
        emit error(tr("Requested input audio format is not supported on device."));
        return;
    }

    stream = std::make_unique<QAudioSource>(device, format);
    if (audioError())
        return;
    connect(stream.get(), &QAudioSource::stateChanged, this, &SoundInput::handleStateChanged);
    // The size must be set before the stream starts. With 16-bit mono a frame is 2 bytes, so 4096
    // frames ask for 8192 bytes.
    stream->setBufferSize(format.bytesForFrames(framesPerBuffer));
    if (!sink || !sink->initialize(QIODevice::WriteOnly, channel)) {
        emit error(tr("Failed to initialize audio sink device"));
        return;
    }
    stream->start(sink.data());
    audioError();
}

void SoundInput::suspend()
{
    if (stream) {
        stream->suspend();
        audioError();
    }
}

void SoundInput::resume()
{
    if (sink)
        sink->reset();
    if (stream) {
        stream->resume();
        audioError();
    }
}

void SoundInput::stop()
{
    if (stream) {
        stream->stop();
        stream.reset();
    }
    if (sink)
        sink->close();
}

void SoundInput::handleStateChanged(QAudio::State newState) const
{
    switch (newState) {
    case QAudio::ActiveState:
        emit status(tr("Receiving"));
        break;
    case QAudio::SuspendedState:
        emit status(tr("Suspended"));
        break;
    case QAudio::StoppedState:
        // An asked-for stop and a failure both end in this state; the stream's error code tells
        // them apart, and audioError emits its message before the status.
        if (audioError())
            emit status(tr("Error"));
        else
            emit status(tr("Stopped"));
        break;
    case QAudio::IdleState:
        emit status(tr("Idle"));
        break;
    }
}
