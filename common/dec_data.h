#pragma once
// The shared decode buffer: 60 s of 12 kHz samples written by the detector, followed by the
// parameters of the next decode request, filled by the decode scheduler.
#include <cstdint>

namespace qv {
constexpr int kDecodeRate = 12000;
constexpr int kDecodeSeconds = 60;
constexpr int kDecodeSamples = kDecodeRate * kDecodeSeconds; // 720000
constexpr int kSubmodeCount = 5;
} // namespace qv

struct dec_data_t
{
    std::int16_t samples[qv::kDecodeSamples];     // index = sample position within the minute
    std::int32_t period_start;                    // hhmmss of the period to decode
    std::int32_t rx_offset;                       // operator's audio offset, Hz
    bool newdat;                                  // a decode request has been filled
    std::int32_t filter_low;                      // lower audio limit, Hz (0 when the filter is off)
    std::int32_t filter_high;                     // upper audio limit, Hz (5000 when the filter is off)
    bool sync_events;                             // report synchronisation events
    std::int32_t kin;                             // samples written in the current minute
    std::int32_t window_start[qv::kSubmodeCount]; // Normal, Fast, Turbo, Slow, Ultra
    std::int32_t window_size[qv::kSubmodeCount];
    std::int32_t nsubmodes; // mask: 1 Normal, 2 Fast, 4 Turbo, 8 Slow, 16 Ultra
};

// The one process-wide instance.
extern dec_data_t dec_data;
