#pragma once
// The averaged spectra that the spectrum step hands to the spectrum trace of the waterfall.
// Bin j lies at j * 12000 / 16384 Hz; bins 0..6825 cover 0 to 4998.8 Hz.
constexpr int kSpecDataBins = 6827;

struct SpecData
{
    float cumulative[kSpecDataBins]; // running mean power per bin since the last reset
    float linear_avg[kSpecDataBins]; // flattened, smoothed spectrum scaled to 0..50
};

// The one process-wide instance; written and read on the GUI thread only.
extern SpecData specData;
