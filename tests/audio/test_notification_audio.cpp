#include "NotificationAudio.h"
#include "NotificationSoundOutput.h"
#include "audio_test_support.h"
#include "qt_wait.h"
#include "wav_fixtures.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>

using namespace wavfix;

namespace {

// Collects the debug lines of "notificationaudio.zel".
struct LogCapture
{
    static inline std::mutex mutex;
    static inline QStringList lines;
    QtMessageHandler previous;
    LogCapture()
    {
        QLoggingCategory::setFilterRules("notificationaudio.zel.debug=true");
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType, QMessageLogContext const &ctx, QString const &msg) {
            if (ctx.category && QByteArray(ctx.category) == "notificationaudio.zel") {
                std::lock_guard lock(mutex);
                lines << msg;
            }
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules("notificationaudio.zel.debug=false");
    }
    QStringList take()
    {
        std::lock_guard lock(mutex);
        QStringList out = lines;
        lines.clear();
        return out;
    }
};

std::vector<std::int16_t> tone(double frequency, double seconds, int rate = 48000, double amplitude = 12000)
{
    std::vector<std::int16_t> s(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate)));
    return s;
}

QByteArray int24(std::vector<std::int16_t> const &s)
{
    QByteArray out;
    for (auto v : s) {
        const qint32 w = qint32(v) * 256 + 0x55; // low byte set so widening is visible
        out.append(char(w & 0xff)).append(char((w >> 8) & 0xff)).append(char((w >> 16) & 0xff));
    }
    return out;
}

// Records what reaches the capture device (48 kHz, 16-bit, stereo).
struct Recorder
{
    QBuffer buffer;
    QAudioSource source;
    explicit Recorder(QAudioDevice const &device) : source(device, format())
    {
        buffer.open(QIODevice::WriteOnly);
        // Two seconds of room at the sound server: on a loaded machine (sanitizers, parallel
        // builds) this thread can stall for longer than the default buffer holds, and what the
        // server dropped meanwhile would be missing from the timelines.
        source.setBufferSize(format().bytesForDuration(2'000'000));
        source.start(&buffer);
        // Capture is running once the first data arrived.
        qvtest::waitFor([this] { return buffer.size() > 0; });
    }
    static QAudioFormat format()
    {
        QAudioFormat f;
        f.setSampleRate(48000);
        f.setChannelCount(2);
        f.setSampleFormat(QAudioFormat::Int16);
        return f;
    }
    // Left and right channels of what was captured so far.
    std::pair<std::vector<std::int16_t>, std::vector<std::int16_t>> channels() const
    {
        const QByteArray &d = buffer.data();
        std::pair<std::vector<std::int16_t>, std::vector<std::int16_t>> out;
        for (qsizetype i = 0; i + 4 <= d.size(); i += 4) {
            out.first.push_back(qFromLittleEndian<qint16>(d.constData() + i));
            out.second.push_back(qFromLittleEndian<qint16>(d.constData() + i + 2));
        }
        return out;
    }
};

// The strongest of a few candidate frequencies in a recording, judged on its cleanest loud
// 0.1 s stretch (one at least half as loud as the loudest): a short drop-out of a loaded machine
// may spoil a stretch, a wrong conversion spoils them all. `level` is the loudest stretch's RMS,
// `purity` the chosen stretch's share of energy in the winning tone (near 1 for a clean sine).
double dominant(std::vector<std::int16_t> const &s, std::initializer_list<double> candidates, double *level = nullptr,
                double *purity = nullptr)
{
    double loudest = 0;
    for (std::size_t at = 0; at + 4800 <= s.size(); at += 2400)
        loudest = std::max(loudest, audiotest::rms(s.data() + at, 4800));
    if (level)
        *level = loudest;
    double f = 0, bestPurity = -1;
    for (std::size_t at = 0; loudest > 0 && at + 4800 <= s.size(); at += 2400) {
        const double r = audiotest::rms(s.data() + at, 4800);
        if (r < loudest / 2)
            continue;
        double tone = 0, p = -1;
        for (double c : candidates) {
            const double q = audiotest::goertzel(s.data() + at, 4800, c, 48000.0);
            if (q > p)
                p = q, tone = c;
        }
        const double share = p / (r * r * 4800.0 * 4800.0 / 2.0);
        if (share > bestPurity)
            bestPurity = share, f = tone;
    }
    if (purity)
        *purity = std::max(bestPurity, 0.0);
    return f;
}

// The left channel holds a 0.1 s stretch louder than `level`.
bool loud(Recorder const &rec, double level = 5000)
{
    const auto left = rec.channels().first;
    for (std::size_t at = 0; at + 4800 <= left.size(); at += 2400)
        if (audiotest::rms(left.data() + at, 4800) > level)
            return true;
    return false;
}

// The left channel holds a sound (a 0.1 s stretch louder than `level`) and, after it, 0.1 s of
// silence: what was played has come through the capture device whole, however late.
bool heard(Recorder const &rec, double level = 5000)
{
    const auto left = rec.channels().first;
    std::size_t loudEnd = 0;
    for (std::size_t at = 0; at + 4800 <= left.size(); at += 2400)
        if (audiotest::rms(left.data() + at, 4800) > level)
            loudEnd = at + 4800;
    if (loudEnd == 0)
        return false;
    return left.size() >= loudEnd + 4800 && audiotest::rms(left.data() + left.size() - 4800, 4800) < 1000;
}

struct NotificationTest : ::testing::Test
{
    QTemporaryDir dir;
    QString file(QString const &name, QByteArray const &bytes)
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(save(p, bytes));
        return p;
    }
};

} // namespace

TEST(NotificationHelpersTest, Widening24BitSamples)
{
    const QByteArray in("\x01\x02\x03\xff\xff\xff\x00\x00\x80", 9);
    EXPECT_EQ(NotificationAudio::pcm24le_to_int32le(in),
              QByteArray("\x00\x01\x02\x03\x00\xff\xff\xff\x00\x00\x00\x80", 12));
    const QByteArray w = NotificationAudio::pcm24le_to_int32le(in);
    EXPECT_EQ(qFromLittleEndian<qint32>(w.constData() + 4), -256) << "sign kept";
    EXPECT_EQ(qFromLittleEndian<qint32>(w.constData() + 8), std::numeric_limits<qint32>::min());
    EXPECT_TRUE(NotificationAudio::pcm24le_to_int32le(QByteArray(10, 'x')).isEmpty());
    EXPECT_TRUE(NotificationAudio::pcm24le_to_int32le({}).isEmpty());
}

TEST(NotificationHelpersTest, MonoUpmix)
{
    struct Case
    {
        QAudioFormat::SampleFormat sample;
        int channels;
        QByteArray in;
        bool ok;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {QAudioFormat::UInt8, 1, "abc", true, "aabbcc"},
        {QAudioFormat::Int16, 1, "abcd", true, "ababcdcd"},
        {QAudioFormat::Int16, 1, "abc", false, "abc"},
        {QAudioFormat::Int32, 1, "abcdefgh", true, "abcdabcdefghefgh"},
        {QAudioFormat::Float, 1, "abcdef", false, "abcdef"},
        {QAudioFormat::Unknown, 1, "abcd", false, "abcd"},
        {QAudioFormat::Int16, 2, "abc", true, "abc"}, // not mono: unchanged
    };
    for (auto const &c : cases) {
        QAudioFormat f;
        f.setSampleRate(48000);
        f.setSampleFormat(c.sample);
        f.setChannelCount(c.channels);
        QByteArray data = c.in;
        EXPECT_EQ(NotificationAudio::upmixMonoToStereoInPlace(f, data), c.ok) << c.in.constData();
        EXPECT_EQ(data, c.out) << c.in.constData();
        EXPECT_EQ(f.channelCount(), c.ok ? 2 : c.channels) << c.in.constData();
    }
}

TEST_F(NotificationTest, FailuresAreLoggedOnlyWhereTheyShouldBeAndNothingIsCached)
{
    LogCapture log;
    NotificationAudio player;
    // Without a device the format check fails for a good file.
    const QString good = file("good.wav", simple(1, 1, 48000, 16, int16Samples(tone(1000, 0.05))));
    player.play(good);
    EXPECT_EQ(log.take(),
              QStringList{"notification error: \"Requested output audio format is not supported on device.\""});
    // Missing, non-WAVE and empty files: silently dropped.
    player.play(dir.filePath("missing.wav"));
    player.play(file("text.wav", "not a wave file"));
    player.play(file("empty.wav", simple(1, 1, 48000, 16, {})));
    EXPECT_TRUE(log.take().isEmpty());
    EXPECT_TRUE(player.cache().isEmpty());

    // The output's own checks.
    NotificationSoundOutput out;
    QSignalSpy errors(&out, &NotificationSoundOutput::error);
    QAudioFormat f;
    out.play("x", f);
    EXPECT_EQ(errors.takeFirst().at(0).toString(), "No audio output device configured.");
}

TEST_F(NotificationTest, FilesPlayConvertedAndCached)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    LogCapture log;
    NotificationAudio player;
    player.setDevice(outDev, 0);

    const auto samples = tone(1000, 0.02);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QAudioFormat::SampleFormat sample;
        int channels;
        QByteArray cached;
    };
    const QByteArray mono16 = int16Samples(samples);
    QByteArray stereo16;
    for (auto v : samples)
        stereo16 += u16(quint16(v), false) + u16(quint16(-v), false);
    QByteArray doubled16;
    for (auto v : samples)
        doubled16 += u16(quint16(v), false) + u16(quint16(v), false);
    QByteArray doubled24;
    const QByteArray widened = NotificationAudio::pcm24le_to_int32le(int24(samples));
    for (qsizetype i = 0; i < widened.size(); i += 4)
        doubled24 += widened.mid(i, 4) + widened.mid(i, 4);
    const QByteArray stereo8 = QByteArray("\x10\x20\x30\x40\x50\x60", 6);
    const std::vector<Case> cases = {
        {"mono16.wav", simple(1, 1, 48000, 16, mono16), QAudioFormat::Int16, 2, doubled16},
        {"stereo16.wav", simple(1, 2, 48000, 16, stereo16), QAudioFormat::Int16, 2, stereo16},
        {"stereo8.wav", simple(1, 2, 48000, 8, stereo8), QAudioFormat::UInt8, 2, stereo8},
        {"mono24.wav", simple(1, 1, 48000, 24, int24(samples)), QAudioFormat::Int32, 2, doubled24},
        {"rifx16.wav", simple(1, 1, 48000, 16, int16Samples(samples, true), true), QAudioFormat::Int16, 2, doubled16},
    };
    for (auto const &c : cases) {
        const QString path = file(c.name, c.bytes);
        player.play(path);
        EXPECT_TRUE(log.take().isEmpty()) << c.name;
        ASSERT_TRUE(player.cache().contains(path)) << c.name;
        auto const &entry = player.cache()[path];
        EXPECT_EQ(entry.first.sampleFormat(), c.sample) << c.name;
        EXPECT_EQ(entry.first.channelCount(), c.channels) << c.name;
        EXPECT_EQ(entry.second, c.cached) << c.name;
    }

    // Refused conversions: logged and not cached.
    struct Bad
    {
        const char *name;
        QByteArray bytes;
        const char *text;
    };
    for (Bad b : {Bad{"bad24.wav", simple(1, 1, 48000, 24, int24(samples) + "x"), "Bad 24-bit PCM size"},
                  Bad{"odd16.wav", simple(1, 1, 48000, 16, mono16 + "x"), "Unsupported mono upmix format"}}) {
        const QString path = file(b.name, b.bytes);
        player.play(path);
        EXPECT_EQ(log.take(), QStringList{QString("notification error: \"%1\"").arg(b.text)}) << b.name;
        EXPECT_FALSE(player.cache().contains(path)) << b.name;
    }
}

// An underrun reaches the output from the sound server's thread, queued: by then the sink has
// been fed again and reports no error. It must not end the sound.
TEST_F(NotificationTest, AnUnderrunReportedLateDoesNotEndTheSound)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    NotificationSoundOutput out;
    out.setDevice(outDev, 100);
    QAudioFormat f;
    f.setSampleRate(48000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    out.play(int16Samples(tone(1000, 10.0)), f);
    ASSERT_TRUE(qvtest::waitFor([&] { return out.sink() && out.sink()->state() == QAudio::ActiveState; }));
    ASSERT_EQ(out.sink()->error(), QAudio::NoError);
    ASSERT_TRUE(QMetaObject::invokeMethod(&out, "handleStateChanged", Qt::DirectConnection,
                                          Q_ARG(QAudio::State, QAudio::IdleState)));
    EXPECT_TRUE(out.isPlaying());
    const qint64 before = out.sink()->processedUSecs();
    EXPECT_TRUE(qvtest::waitFor([&] { return out.sink()->processedUSecs() > before + 300'000; }))
        << "the sound stopped at " << before / 1000 << " ms";
    out.stop();
}

// What the capture device receives: mono as equal channels, big-endian files in the right
// byte order, the cached sound even after the file changed, a new sound cutting the old one.
TEST_F(NotificationTest, SoundsReachTheDevice)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    NotificationAudio player;
    player.setDevice(outDev, 100);
    QSignalSpy status(player.output(), &NotificationSoundOutput::status);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        double frequency;
    };
    const std::vector<Case> cases = {
        {"m16.wav", simple(1, 1, 48000, 16, int16Samples(tone(1000, 0.4))), 1000},
        {"x16.wav", simple(1, 1, 48000, 16, int16Samples(tone(1500, 0.4), true), true), 1500},
        {"m24.wav", simple(1, 1, 48000, 24, int24(tone(2000, 0.4))), 2000},
    };
    QAudioSink *previousSink = nullptr;
    for (auto const &c : cases) {
        Recorder rec(inDev);
        status.clear();
        player.play(file(c.name, c.bytes));
        // After a sound that ended, the same format plays on the same sink; 32 bits need another.
        if (std::string(c.name) == "x16.wav") {
            EXPECT_EQ(player.output()->sink(), previousSink);
        }
        if (std::string(c.name) == "m24.wav") {
            EXPECT_NE(player.output()->sink(), previousSink);
        }
        previousSink = player.output()->sink();
        // an underrun on a loaded machine shows as a repeated "Active", the end as "Idle"
        ASSERT_TRUE(qvtest::waitFor([&] { return status.count() >= 2 && status.last().at(0) == "Idle"; })) << c.name;
        EXPECT_EQ(status.at(0).at(0).toString(), "Active") << c.name;
        for (int i = 1; i + 1 < status.count(); ++i)
            EXPECT_EQ(status.at(i).at(0).toString(), "Active") << c.name;
        ASSERT_TRUE(qvtest::waitFor([&] { return heard(rec); })) << c.name;
        rec.source.stop();
        // The sound ended: buffer released, sink stopped and kept.
        EXPECT_FALSE(player.output()->isPlaying());
        ASSERT_NE(player.output()->sink(), nullptr);
        EXPECT_EQ(player.output()->sink()->state(), QAudio::StoppedState);
        auto [left, right] = rec.channels();
        double level = 0, purity = 0;
        EXPECT_EQ(dominant(left, {1000, 1500, 2000, 3000}, &level, &purity), c.frequency) << c.name;
        EXPECT_GT(level, 5000) << c.name;
        EXPECT_GT(purity, 0.8) << c.name << ": not a clean tone";
        EXPECT_EQ(dominant(right, {1000, 1500, 2000, 3000}), c.frequency) << c.name;
    }

    // Changed on disk: the cached sound plays.
    const QString path = dir.filePath("m16.wav");
    ASSERT_TRUE(save(path, simple(1, 1, 48000, 16, int16Samples(tone(3000, 0.4)))));
    {
        Recorder rec(inDev);
        player.play(path);
        ASSERT_TRUE(qvtest::waitFor([&] { return heard(rec); }));
        rec.source.stop();
        EXPECT_EQ(dominant(rec.channels().first, {1000, 3000}), 1000);
    }

    // A second sound while the first plays: the first stops at once, the second plays.
    {
        Recorder rec(inDev);
        // long enough to be still playing when it has come through the capture device, however
        // far that lags behind on a loaded machine
        player.play(file("long.wav", simple(1, 1, 48000, 16, int16Samples(tone(1000, 10.0)))));
        ASSERT_TRUE(qvtest::waitFor([&] { return loud(rec); }));
        QAudioSink *sinkBefore = player.output()->sink();
        EXPECT_TRUE(player.output()->isPlaying());
        status.clear();
        player.play(file("second.wav", simple(1, 1, 48000, 16, int16Samples(tone(2000, 0.5)))));
        // A stream stopped in mid-sound does not play again: the cut-off sink is replaced.
        EXPECT_NE(player.output()->sink(), sinkBefore);
        // 50 ms windows: 1 = first sound, 2 = second sound, 0 = silence.
        const auto timelineOf = [&rec] {
            const auto left = rec.channels().first;
            std::string t;
            for (std::size_t at = 0; at + 2400 <= left.size(); at += 2400) {
                if (audiotest::rms(left.data() + at, 2400) < 1000) {
                    t += '0';
                    continue;
                }
                const double a = audiotest::goertzel(left.data() + at, 2400, 1000, 48000.0);
                const double b = audiotest::goertzel(left.data() + at, 2400, 2000, 48000.0);
                t += a > b ? '1' : '2';
            }
            return t;
        };
        // On failure: did the program stop feeding the sound, or did the capture lose it?
        const auto playback = [&] {
            QStringList states;
            for (auto const &s : status)
                states << s.at(0).toString();
            QAudioSink const *sink = player.output()->sink();
            return QString("statuses [%1], playing %2, sink state %3 error %4, processed %5 ms")
                .arg(states.join(' '))
                .arg(player.output()->isPlaying())
                .arg(sink ? int(sink->state()) : -1)
                .arg(sink ? int(sink->error()) : -1)
                .arg(sink ? sink->processedUSecs() / 1000 : -1)
                .toStdString();
        };
        // until 0.2 s of the second sound has come through and 0.1 s of silence followed: on a
        // busy machine the sound can come through with a gap in it, which is no end
        ASSERT_TRUE(qvtest::waitFor([&] {
            const auto t = timelineOf();
            return std::count(t.begin(), t.end(), '2') >= 4 && t.size() >= 2 && t.substr(t.size() - 2) == "00";
        })) << timelineOf()
            << "\n"
            << playback();
        rec.source.stop();
        ASSERT_GT(rec.channels().first.size(), 24000u); // at least the second sound's length
        const std::string timeline = timelineOf();
        const auto firstTwo = timeline.find('2');
        ASSERT_NE(firstTwo, std::string::npos) << timeline;
        EXPECT_NE(timeline.find('1'), std::string::npos) << timeline;
        EXPECT_EQ(timeline.find('1', firstTwo), std::string::npos) << "first sound went on: " << timeline;
        EXPECT_GE(std::count(timeline.begin(), timeline.end(), '2'), 4) << timeline;
        EXPECT_EQ(timeline.back(), '0') << timeline;
    }
}
