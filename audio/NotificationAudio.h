#pragma once
// Notification sounds: loads a WAVE file once, converts it into a form an output device
// takes (24-bit samples widened to 32 bits, big-endian samples swapped, mono doubled to
// stereo), caches it by path and plays it. Failures only reach the log.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <utility>

class NotificationSoundOutput;

class NotificationAudio : public QObject
{
    Q_OBJECT
public:
    using Cache = QHash<QString, std::pair<QAudioFormat, QByteArray>>;

    explicit NotificationAudio(QObject *parent = nullptr);
    ~NotificationAudio() override;

    // Each 3-byte little-endian sample becomes the 32-bit little-endian value shifted left by
    // 8; empty when the length is not a multiple of 3.
    static QByteArray pcm24le_to_int32le(QByteArray const &data);
    // Makes one-channel data two-channel by writing each sample twice; other channel counts
    // pass unchanged. False when the sample type or length does not allow it.
    static bool upmixMonoToStereoInPlace(QAudioFormat &format, QByteArray &data);

    Cache const &cache() const { return m_cache; }
    NotificationSoundOutput *output() const { return m_output; }

public slots:
    void status(QString message);
    void error(QString message);
    void setDevice(QAudioDevice const &device, unsigned msBuffer = 0);
    void play(QString const &filePath);
    void stop();

private:
    void playEntry(Cache::const_iterator entry);

    NotificationSoundOutput *m_output;
    Cache m_cache;
    QAudioDevice m_device;
    unsigned m_msBuffer = 0;
};
