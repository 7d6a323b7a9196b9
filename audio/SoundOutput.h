#pragma once
// Playback stream: 48 kHz signed 16-bit audio pulled from a source device (the modulator).
#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

#include <memory>

class QAudioSink;
class QIODevice;

class SoundOutput : public QObject
{
    Q_OBJECT
public:
    explicit SoundOutput(QObject *parent = nullptr);
    ~SoundOutput() override;

    // Attenuation in dB, -20 log10(volume).
    qreal attenuation() const;
    QAudioFormat format() const { return m_format; }
    // The playback stream, for inspection; null until the first restart.
    QAudioSink *audioSink() const { return stream.get(); }

signals:
    void error(QString message) const;
    void status(QString message) const;

public slots:
    void setFormat(QAudioDevice const &device, unsigned channels, unsigned msBuffered = 0u);
    void setDeviceFormat(QAudioDevice const &device, QAudioFormat const &format, unsigned msBuffered = 0u);
    void restart(QIODevice *source);
    void suspend();
    void resume();
    void reset();
    void stop();
    void setAttenuation(qreal dB);
    void resetAttenuation();

private slots:
    void handleStateChanged(QAudio::State newState);

private:
    bool checkStream() const;

    QAudioDevice device;
    std::unique_ptr<QAudioSink> stream;
    QAudioFormat m_format;
    unsigned msBuffered = 0;
    qreal volume = 1.0;
    bool error_reported = false;
};
