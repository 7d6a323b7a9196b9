#pragma once
// The submode table: every per-submode constant of the ZEL mode, keyed by the submode
// identifier (0 Normal, 1 Fast, 2 Turbo, 4 Slow, 8 Ultra). Sample counts are at 12,000 samples
// per second; the decode buffer holds 720,000 samples.
#include <QString>

#include <stdexcept>

namespace ZEL::Submode {

// Thrown for an identifier that names no submode.
class error : public std::runtime_error
{
public:
    explicit error(const QString &what);
};

QString name(int submode);
int samplesForOneSymbol(int submode);
int startDelayMS(int submode);
int period(int submode);
int costas(int submode);
int rxSNRThreshold(int submode);
int rxThreshold(int submode);
int samplesForSymbols(int submode);
int bandwidth(int submode);
int samplesPerPeriod(int submode);
double toneSpacing(int submode);
int samplesNeeded(int submode);
double dataDuration(int submode);
double txDuration(int submode);

// The number of the period within the 60-second buffer that contains sample position k.
int computeCycleForDecode(int submode, int k);
// As computeCycleForDecode for position k - offset, wrapped once into the buffer.
int computeAltCycleForDecode(int submode, int k, int offset);
// The fraction of a period of the given duration (seconds) left after the data has been sent.
double computeRatio(int submode, double duration);

} // namespace ZEL::Submode
