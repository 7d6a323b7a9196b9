/*
 * Plays notification sounds from WAVE files through a NotificationSoundOutput that it owns. The
 * first play of a path reads the file, converts the samples and caches the result; later plays go
 * straight from the cache to playEntry, so a file changed on disk is not read again. Only data
 * that passed each conversion is cached, so a failed file is tried afresh next time.
 */
#include "NotificationAudio.h"

#include "BWFFile.h"
#include "NotificationSoundOutput.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(notificationaudio_zel, "notificationaudio.zel", QtWarningMsg)

namespace {
// Reverses the bytes of every whole sample of the given width (big-endian to little-endian).
void swapSamples(QByteArray &data, int width)
{
    if (width < 2)
        return;
    char *p = data.data();
    // Leaves an incomplete sample at the end untouched: 7 bytes at width 3 give 6 to reverse.
    const qsizetype whole = data.size() / width * width;
    for (qsizetype i = 0; i < whole; i += width)
        std::reverse(p + i, p + i + width);
}
} // namespace

NotificationAudio::NotificationAudio(QObject *parent) : QObject(parent), m_output(new NotificationSoundOutput(this))
{
    connect(m_output, &NotificationSoundOutput::status, this, &NotificationAudio::status);
    connect(m_output, &NotificationSoundOutput::error, this, &NotificationAudio::error);
}

NotificationAudio::~NotificationAudio()
{
    m_output->stop();
    // Deleted here, while this object's members still exist; as a child it would otherwise outlive
    // them until the QObject destructor. Deleting a child also removes it from its parent.
    delete m_output;
}

void NotificationAudio::status(QString message)
{
    // Stopping the sink at the end of a sound lets the next play find it in the stopped state and
    // reuse it if format, device and buffer size match.
    if (message == QLatin1String("Idle"))
        m_output->stop();
}

void NotificationAudio::error(QString message) { qCDebug(notificationaudio_zel) << "notification error:" << message; }

void NotificationAudio::setDevice(QAudioDevice const &device, unsigned msBuffer)
{
    // Only stored here; playEntry passes it on, so a sound already playing keeps its device.
    m_device = device;
    m_msBuffer = msBuffer;
}

void NotificationAudio::stop() { m_output->stop(); }

QByteArray NotificationAudio::pcm24le_to_int32le(QByteArray const &data)
{
    if (data.size() % 3 != 0)
        return {};
    const qsizetype n = data.size() / 3;
    QByteArray out(n * 4, Qt::Uninitialized);
    const char *src = data.constData();
    char *dst = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        // The sample's top byte stays on top, which preserves the sign: FF FF FF (-1) becomes 00
        // FF FF FF (-256).
        dst[4 * i] = 0;
        dst[4 * i + 1] = src[3 * i];
        dst[4 * i + 2] = src[3 * i + 1];
        dst[4 * i + 3] = src[3 * i + 2];
    }
    return out;
}

bool NotificationAudio::upmixMonoToStereoInPlace(QAudioFormat &format, QByteArray &data)
{
    if (format.channelCount() != 1)
        return true;
    int width = 0;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        width = 1;
        break;
    case QAudioFormat::Int16:
        width = 2;
        break;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        width = 4;
        break;
    default:
        return false;
    }
    if (data.size() % width != 0)
        return false;
    const qsizetype n = data.size() / width;
    QByteArray out(data.size() * 2, Qt::Uninitialized);
    const char *src = data.constData();
    char *dst = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        std::memcpy(dst + 2 * i * width, src + i * width, size_t(width));
        std::memcpy(dst + (2 * i + 1) * width, src + i * width, size_t(width));
    }
    // Both arguments change only from here on, so a false return leaves them as they were.
    data = std::move(out);
    format.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    format.setChannelCount(2);
    return true;
}

void NotificationAudio::playEntry(Cache::const_iterator entry)
{
    m_output->setDevice(m_device, m_msBuffer);
    m_output->play(entry->second, entry->first);
}

void NotificationAudio::play(QString const &filePath)
{
    if (auto it = m_cache.constFind(filePath); it != m_cache.constEnd()) {
        playEntry(it);
        return;
    }

    BWFFile file(QAudioFormat{}, filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray data = file.readAll();
    if (data.isEmpty())
        return;

    QAudioFormat format = file.format();
    if (!m_device.isFormatSupported(format)) {
        error(QStringLiteral("Requested output audio format is not supported on device."));
        return;
    }

    const bool is24 = file.bitsPerSample() == 24;
    // Checked first because pcm24le_to_int32le returns empty data for such a length, and that
    // empty result would then be cached.
    if (is24 && data.size() % 3 != 0) {
        error(QStringLiteral("Bad 24-bit PCM size"));
        return;
    }
    // Big-endian samples are put into the output's (little-endian) order.
    if (file.bigEndian())
        swapSamples(data, is24 ? 3 : format.bytesPerSample());
    // Widening follows the byte swap because it expects little-endian input. Setting Int32 then
    // makes the upmix copy 4 bytes per sample.
    if (is24) {
        data = pcm24le_to_int32le(data);
        format.setSampleFormat(QAudioFormat::Int32);
    }
    if (!upmixMonoToStereoInPlace(format, data)) {
        error(QStringLiteral("Unsupported mono upmix format"));
        return;
    }

    playEntry(m_cache.insert(filePath, {format, data}));
}
