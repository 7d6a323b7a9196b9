/*
 * Answers questions about a submode from a table computed at compile time. Each accessor passes
 * its identifier through lookup(), which throws ZEL::Submode::error for an invalid one, and then
 * reads a single field. The cycle functions use the same table to turn a position in the
 * 720,000-sample buffer into a period number. Nothing changes after start-up, when the table may
 * be listed to the debug log.
 */
#include "ZELSubmode.h"

#include <QLoggingCategory>
#include <QObject>

namespace {
Q_LOGGING_CATEGORY(zelsubmodeLog, "zelsubmode.zel", QtWarningMsg)

constexpr int kSampleRate = 12000;

// makeData() fills this by position, so the member order here and the order of its initializer
// must change together.
struct Data
{
    const char *name;
    int samplesForOneSymbol;
    int startDelayMS;
    int period;
    int costas;
    int rxSNRThreshold;
    int rxThreshold;
    int samplesForSymbols;
    int bandwidth;
    int samplesPerPeriod;
    double toneSpacing;
    int samplesNeeded;
    double dataDuration;
    double txDuration;
};

// Derives the remaining fields from seven inputs. For Normal, 79 * 1920 = 151680 samples last
// 12.64 s, the tones are 12000 / 1920 = 6.25 Hz apart, and the transmission with its 500 ms delay
// takes 13.14 s. samplesNeeded adds the delay at 12 samples per millisecond and another half
// second: 151680 + 6000 + 6000 = 163680.
constexpr Data makeData(const char *name, int samplesForOneSymbol, int startDelayMS, int period, int costas,
                        int rxSNRThreshold, int rxThreshold)
{
    const int samplesForSymbols = 79 * samplesForOneSymbol;
    const double toneSpacing = double(kSampleRate) / samplesForOneSymbol;
    const double dataDuration = samplesForSymbols / double(kSampleRate);
    return Data{name,
                samplesForOneSymbol,
                startDelayMS,
                period,
                costas,
                rxSNRThreshold,
                rxThreshold,
                samplesForSymbols,
                int(8 * toneSpacing),
                period * kSampleRate,
                toneSpacing,
                samplesForSymbols + 12 * startDelayMS + kSampleRate / 2,
                dataDuration,
                dataDuration + startDelayMS / 1000.0};
}

// The untranslated names are the translation keys.
constexpr Data kNormal = makeData(QT_TRANSLATE_NOOP("QObject", "NORMAL"), 1920, 500, 15, 0, -24, 10);
constexpr Data kFast = makeData(QT_TRANSLATE_NOOP("QObject", "FAST"), 1200, 200, 10, 1, -22, 16);
constexpr Data kTurbo = makeData(QT_TRANSLATE_NOOP("QObject", "ZEL 40"), 600, 100, 6, 1, -20, 32);
constexpr Data kSlow = makeData(QT_TRANSLATE_NOOP("QObject", "SLOW"), 3840, 500, 30, 1, -28, 10);
constexpr Data kUltra = makeData(QT_TRANSLATE_NOOP("QObject", "ZEL 60"), 384, 100, 4, 1, -18, 50);

// Pins the derived values at compile time: a change to an input or a formula that alters them
// stops the build.
static_assert(kNormal.samplesNeeded == 163680 && kFast.samplesNeeded == 103200 && kTurbo.samplesNeeded == 54600 &&
              kSlow.samplesNeeded == 315360 && kUltra.samplesNeeded == 37536);
static_assert(kNormal.bandwidth == 50 && kFast.bandwidth == 80 && kTurbo.bandwidth == 160 && kSlow.bandwidth == 25 &&
              kUltra.bandwidth == 250);
// The bandwidth is cut to an int; this proves that nothing is lost where the spacing is
// fractional, such as 8 * 3.125 = 25 for Slow.
static_assert(8 * kNormal.toneSpacing == kNormal.bandwidth && 8 * kSlow.toneSpacing == kSlow.bandwidth &&
              8 * kUltra.toneSpacing == kUltra.bandwidth);

// Indexed by identifier; only 0, 1, 2, 4 and 8 are valid (mask 0x117).
constexpr const Data *kTable[9] = {&kNormal, &kFast, &kTurbo, nullptr, &kSlow, nullptr, nullptr, nullptr, &kUltra};
// Must agree with the non-null entries of kTable, because lookup() dereferences an entry on the
// strength of this mask alone.
constexpr unsigned kValidMask = 0x117;

[[noreturn]] void invalid(int submode)
{
    throw ZEL::Submode::error(QObject::tr("Invalid ZEL submode %1").arg(submode));
}

inline const Data &lookup(int submode)
{
    // As unsigned, a negative identifier becomes a huge number and fails the range test, which
    // also keeps the shift below 9. Identifier 3 passes the range test but finds its mask bit
    // clear.
    const unsigned id = static_cast<unsigned>(submode);
    if (id >= 9 || !((kValidMask >> id) & 1u))
        invalid(submode);
    return *kTable[id];
}

const char *costasText(int costas)
{
    switch (costas) {
    case 0:
        return "ORIGINAL";
    case 1:
        return "MODIFIED";
    default:
        return "????";
    }
}

// Start-up listing of the table, written only when debug output is enabled at that moment.
struct StartupListing
{
    StartupListing()
    {
        if (!zelsubmodeLog().isDebugEnabled())
            return;
        for (const Data *d : {&kSlow, &kNormal, &kFast, &kTurbo}) {
            qCDebug(zelsubmodeLog).noquote()
                << "\nname               " << d->name << "\nsamplesForOneSymbol" << d->samplesForOneSymbol
                << "\nstartDelayMS       " << d->startDelayMS << "\nperiod             " << d->period
                << "\ncostas             " << costasText(d->costas) << "\nrxSNRThreshold     " << d->rxSNRThreshold
                << "\nrxThreshold        " << d->rxThreshold << "\nsamplesForSymbols  " << d->samplesForSymbols
                << "\nbandwidth          " << d->bandwidth << "\nsamplesPerPeriod   " << d->samplesPerPeriod
                << "\nsamplesNeeded      " << d->samplesNeeded << "\ndataDuration       " << d->dataDuration
                << "\ntoneSpacing        " << d->toneSpacing << "\ntxDuration         " << d->txDuration << "\n";
        }
    }
};
// Built during static initialization; the table is constexpr and therefore ready by then, whatever
// the order of initialization.
const StartupListing startupListing;
} // namespace

namespace ZEL::Submode {

error::error(const QString &what) : std::runtime_error(what.toUtf8().toStdString()) {}

// Translated on each call, so the result follows the translator installed at that time.
QString name(int submode) { return QObject::tr(lookup(submode).name); }
int samplesForOneSymbol(int submode) { return lookup(submode).samplesForOneSymbol; }
int startDelayMS(int submode) { return lookup(submode).startDelayMS; }
int period(int submode) { return lookup(submode).period; }
int costas(int submode) { return lookup(submode).costas; }
int rxSNRThreshold(int submode) { return lookup(submode).rxSNRThreshold; }
int rxThreshold(int submode) { return lookup(submode).rxThreshold; }
int samplesForSymbols(int submode) { return lookup(submode).samplesForSymbols; }
int bandwidth(int submode) { return lookup(submode).bandwidth; }
int samplesPerPeriod(int submode) { return lookup(submode).samplesPerPeriod; }
double toneSpacing(int submode) { return lookup(submode).toneSpacing; }
int samplesNeeded(int submode) { return lookup(submode).samplesNeeded; }
double dataDuration(int submode) { return lookup(submode).dataDuration; }
double txDuration(int submode) { return lookup(submode).txDuration; }

// Every period divides 720000 exactly. For Normal p is 180000, which gives 4 periods: k = 550000
// is in period 3, and k = 720000 wraps to 0.
int computeCycleForDecode(int submode, int k)
{
    const int p = lookup(submode).samplesPerPeriod;
    return (k / p) % (720000 / p);
}

int computeAltCycleForDecode(int submode, int k, int offset)
{
    const int p = lookup(submode).samplesPerPeriod;
    // With Normal, k = 1000 and offset = 6000 give -5000, which wraps to 715000 and so to period
    // 3. One wrap suffices only while offset exceeds k by at most 720000.
    int j = k - offset;
    if (j < 0)
        j += 720000;
    return (j / p) % (720000 / p);
}

// For Normal and 15 s this is (15 - 12.64) / 15, about 0.157. It turns negative when the duration
// is shorter than the data, and the duration must not be zero.
double computeRatio(int submode, double duration) { return (duration - lookup(submode).dataDuration) / duration; }

} // namespace ZEL::Submode
