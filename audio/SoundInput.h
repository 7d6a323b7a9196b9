#pragma once
// Capture stream: 48 kHz signed 16-bit audio from an input device pushed into an
// AudioDevice sink (the detector).
#include "AudioDevice.h"

#include <QAudio>
#include <QAudioDevice>
#include <QObject>
#include <QPointer>

#include <memory>

class QAudioSource;

class SoundInput : public QObject
{
    Q_OBJECT
public:
    explicit SoundInput(QObject *parent = nullptr);
    ~SoundInput() override;

    // The capture stream, for inspection; null until start.
    QAudioSource *audioSource() const { return stream.get(); }

signals:
    void error(QString message) const;
    void status(QString message) const;

public slots:
    void start(QAudioDevice const &device, int framesPerBuffer, AudioDevice *sink,
               AudioDevice::Channel channel = AudioDevice::Mono);
    void suspend();
    void resume();
    void stop();

private slots:
    void handleStateChanged(QAudio::State newState) const;

private:
    bool audioError() const;

    std::unique_ptr<QAudioSource> stream;
    QPointer<AudioDevice> sink;
};
