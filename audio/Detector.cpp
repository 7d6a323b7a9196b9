/*
 * Turns captured 16-bit audio into decimated samples in the shared dec_data buffer. writeData
 * picks one channel, gathers input in input_block and passes each full block that fits through
 * filterStep, four samples at a time, to the position dec_data.kin. The clock steers that
 * position: reposition derives it for the constructor and the reset methods, and writeData returns
 * it to 0 when a new period begins. The samples, kin, block_fill and last_second depend on each
 * other, so writeData and the reset paths change them under one lock.
 */
#include "Detector.h"

#include "DriftingDateTime.h"
#include "dec_data.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

Q_LOGGING_CATEGORY(detector_zel, "detector.zel", QtWarningMsg)

// clang-format off
const float Detector::LOWPASS[Detector::kTaps] = {
    0.000861074019f, 0.0100519201f,  0.0101619838f,  0.0113631552f,  0.00870659389f,
    0.00261387276f,  -0.00520288292f, -0.0117207486f, -0.0137521634f, -0.00943160243f,
    0.000539063883f, 0.0126367668f,  0.0214946605f,  0.0219512358f,  0.0115641691f,
    -0.00765646994f, -0.028965788f,  -0.0426378734f, -0.0392033085f, -0.0131533016f,
    0.034320768f,    0.0947178304f,  0.154224604f,   0.197758332f,   0.213715136f,
    0.197758332f,    0.154224604f,   0.0947178304f,  0.034320768f,   -0.0131533016f,
    -0.0392033085f,  -0.0426378734f, -0.028965788f,  -0.00765646994f, 0.0115641691f,
    0.0219512358f,   0.0214946605f,  0.0126367668f,  0.000539063883f, -0.00943160243f,
    -0.0137521634f,  -0.0117207486f, -0.00520288292f, 0.00261387276f, 0.00870659389f,
    0.0113631552f,   0.0101619838f,  0.0100519201f,  0.000861074019f,
};
// clang-format on

namespace {
constexpr qint64 kMsPerDay = 86'400'000;

// The % operator keeps the sign of its left operand, so -200 % 1000 is -200; this returns 800
// instead. m must be positive.
qint64 positiveMod(qint64 a, qint64 m)
{
    qint64 r = a % m;
    return r < 0 ? r + m : r;
}
} // namespace

// A period of 0 becomes 1 because it is used as a divisor. block_fill must be 0 before
// resetBufferPosition, which reads it to see how much gathered input to keep.
Detector::Detector(unsigned frameRate, unsigned periodSeconds, QObject *parent)
    : AudioDevice(parent), frame_rate(frameRate), period(periodSeconds ? periodSeconds : 1)
{
    std::fill(std::begin(fir_state), std::end(fir_state), 0.0f);
    std::fill(std::begin(input_block), std::end(input_block), std::int16_t(0));
    block_fill = 0;
    block_size = kMaxBlockSize;
    resetBufferPosition();
    resetBufferContent();
}

qint64 Detector::nowMs()
{
    return DriftingDateTime::systemMSecsSinceEpoch() + DriftingDateTimeSingleton::getSingleton()->drift();
}

unsigned Detector::secondInPeriodAt(qint64 ms) const
{
    return static_cast<unsigned>(positiveMod(ms, kMsPerDay) / 1000) % period;
}

unsigned Detector::secondInPeriod() const { return secondInPeriodAt(nowMs()); }

void Detector::resetBufferPosition()
{
    QMutexLocker locker(&lock);
    reposition(true);
}

void Detector::reposition(bool keepGathered)
{
    const qint64 now = nowMs();
    const qint64 ms = positiveMod(now, kMsPerDay) % (qint64(period) * 1000);
    // Position in output samples, capped at the buffer length: 2500 ms into the period at a
    // frame_rate of 12000 gives 30000.
    const qint64 fresh = std::min<qint64>(ms * frame_rate / 1000, qv::kDecodeSamples);
    // The input gathered for the next block is the newest audio: it stays, ending at the new
    // position, and only the clock's change moves the samples (a drift change). After a pause,
    // and when it would reach back across the minute, it is dropped.
    const qint64 pending = qint64(block_fill / kDownSample);
    if (!keepGathered || pending > fresh)
        block_fill = 0;
    const qint64 kept = qint64(block_fill / kDownSample);
    const qint64 old = dec_data.kin + kept;
    dec_data.kin = static_cast<std::int32_t>(fresh - kept);
    // Keeps last_second in step with the new position; with an old value, writeData could mistake
    // the jump for a new period and set kin to 0.
    last_second = static_cast<int>(secondInPeriodAt(now));
    const qint64 delta = fresh - old;
    qCDebug(detector_zel) << "advancing detector buffer from" << old << "to" << fresh << "delta" << delta;
    const qint64 n = qv::kDecodeSamples;
    // std::rotate moves samples left, so a move forward by delta becomes a left move by n - delta.
    // With old at 1000 and fresh at 1200, the sample at 1000 lands at 1200, and samples pushed
    // past the end wrap to the front.
    const qint64 shift = positiveMod(-delta, n);
    if (shift != 0)
        std::rotate(dec_data.samples, dec_data.samples + shift, dec_data.samples + n);
}

void Detector::resetBufferContent()
{
    QMutexLocker locker(&lock);
    std::fill(std::begin(dec_data.samples), std::end(dec_data.samples), std::int16_t(0));
    qCDebug(detector_zel) << "clearing detector buffer content";
}

void Detector::clear()
{
    {
        QMutexLocker locker(&lock);
        reposition(false);
    }
    // Called after the lock is released because it takes the lock itself, and a QMutex is not
    // recursive.
    resetBufferContent();
}

bool Detector::reset()
{
    {
        QMutexLocker locker(&lock);
        reposition(false);
    }
    resetBufferContent();
    return isOpen();
}

void Detector::setBlockSize(unsigned n)
{
    QMutexLocker locker(&lock);
    const std::size_t size = std::clamp<unsigned>(n, 1, kMaxBlockSize);
    // With more than a full block gathered, writeData would compute a negative remaining count and
    // miss its equality test for a complete block. Going to a size of 1000 with 5000 input samples
    // gathered therefore discards them, since 5000 exceeds 4000.
    if (block_fill >= kDownSample * size) {
        qCDebug(detector_zel) << "block size" << size << "discards" << block_fill << "gathered samples";
        block_fill = 0;
    }
    block_size = size;
}

std::int16_t Detector::filterStep(const std::int16_t *in)
{
    // Drops the four oldest samples and appends the new ones, newest last. The state carries over
    // between calls, so the groups must arrive in capture order for the filter to run on smoothly
    // across blocks.
    std::memmove(fir_state, fir_state + kDownSample, (kTaps - kDownSample) * sizeof(float));
    for (unsigned i = 0; i < kDownSample; ++i)
        fir_state[kTaps - kDownSample + i] = static_cast<float>(in[i]);
    float y = 0.0f;
    for (std::size_t k = 0; k < kTaps; ++k)
        y += coefficients[k] * fir_state[k];
    // Saturate: wrapping would turn a loud input into full-scale spikes.
    const long v = std::lround(y);
    return static_cast<std::int16_t>(
        std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

qint64 Detector::writeData(const char *data, qint64 length)
{
    QMutexLocker locker(&lock);
    constexpr qint64 total = qv::kDecodeSamples;
    const int second = static_cast<int>(secondInPeriod());

    if (second < last_second) {
        // The period began again: flush whole groups of four, keep the rest for the new minute.
        const qint64 kin = dec_data.kin;
        const qint64 n = std::min<qint64>(qint64(block_fill / kDownSample), std::max<qint64>(0, total - kin));
        if (n > 0) {
            for (qint64 i = 0; i < n; ++i)
                dec_data.samples[kin + i] = filterStep(input_block + kDownSample * i);
            dec_data.kin = static_cast<std::int32_t>(kin + n);
            emit framesWritten(dec_data.kin);
        }
        // With 4003 samples gathered, up to 1000 outputs are flushed and the last 3 inputs move to
        // the front, so the grouping by four continues unbroken into the new period.
        const std::size_t rest = block_fill % kDownSample;
        std::memmove(input_block, input_block + block_fill - rest, rest * sizeof(std::int16_t));
        block_fill = rest;
        dec_data.kin = 0;
    }
    last_second = second;

    const Channel ch = channel();
    const qint64 frameBytes = bytesPerFrame(ch);
    const qint64 frames = length / frameBytes;
    const qint64 room = qint64(kDownSample) * std::max<qint64>(0, total - dec_data.kin);
    const qint64 accepted = std::min(frames, room);
    if (frames > room) {
        qCDebug(detector_zel).nospace() << "dropped " << (frames - room) << " frames of data on the floor! "
                                        << dec_data.kin << " " << second;
    }

    // Sample offset within a frame, in 16-bit units, and the stride between frames.
    const qint64 stride = ch == Mono ? 1 : 2;
    // For the right channel, frame 10 starts at byte (10 * 2 + 1) * 2 = 42. Both takes the first
    // sample of each frame, as Left does.
    const qint64 offset = ch == Right ? 1 : 0;
    qint64 taken = 0;
    while (taken < accepted) {
        const qint64 t = std::min<qint64>(qint64(kDownSample * block_size - block_fill), accepted - taken);
        const char *src = data + (taken * stride + offset) * 2;
        for (qint64 i = 0; i < t; ++i) {
            std::int16_t s;
            std::memcpy(&s, src + i * stride * 2, sizeof s);
            input_block[block_fill + i] = s;
        }
        block_fill += t;
        taken += t;
        if (block_fill == kDownSample * block_size) {
            qint64 kin = dec_data.kin;
            if (kin >= 0 && kin < total - qint64(block_size)) {
                for (std::size_t i = 0; i < block_size; ++i)
                    dec_data.samples[kin++] = filterStep(input_block + kDownSample * i);
                dec_data.kin = static_cast<std::int32_t>(kin);
            }
            emit framesWritten(dec_data.kin);
            block_fill = 0;
        }
    }
    // Reports the whole length even when frames were dropped, so the writer does not see a short
    // write.
    return length;
}
