#pragma once
// One-shot player of a sound held in memory; a new sound cuts off the one that plays. The
// sink is kept from one sound to the next while format, device and buffer length stay.
#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <memory>

class QAudioSink;
class QBuffer;

class NotificationSoundOutput : public QObject
{
    Q_OBJECT
public:
    explicit NotificationSoundOutput(QObject *parent = nullptr);
    ~NotificationSoundOutput() override;

    void setDevice(QAudioDevice const &device, unsigned msBuffer = 0);
    // Attenuation in dB; applies to the current sink and to every later one.
    void setAttenuation(double dB);
    void play(QByteArray const &data, QAudioFormat const &format);
    void stop();
    void release();

    // The sink of the last sound, for inspection; null before the first sound.
    QAudioSink *sink() const { return m_sink.get(); }
    bool isPlaying() const { return m_buffer != nullptr; }

signals:
    void status(QString message);
    void error(QString message);

private slots:
    void handleStateChanged(QAudio::State newState);

private:
    void stopSink();
    void releaseBuffer();

    QAudioDevice m_device;
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer *m_buffer = nullptr;
    QAudioFormat m_sinkFormat;
    QByteArray m_sinkDeviceId;
    unsigned m_sinkMsBuffer = 0;
    double m_volume = 1.0;
    unsigned m_msBuffer = 0;
};
