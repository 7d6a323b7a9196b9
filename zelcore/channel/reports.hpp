#pragma once
// Decode reports: each new frame of a period is reported once as a Decoded event, again only
// when a search pass finds it with a better rounded SNR; the reports are remembered with their
// frequency and time so that later rounds skip candidates already decoded.
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/events.hpp"

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelcore::detail {

// The frames a period has reported, with the rounded SNR of their latest report.
using FrameTable = std::unordered_map<Frame, int, Frame::Hash>;

template <class Profile>
class Reports
{
public:
    struct Reported
    {
        float freq = 0.0f;
        float dt = 0.0f; // s from the period's first sample, start delay included
        std::string text;
    };

    std::vector<Reported> reported;

    // Reports `frame` unless `frames` holds it already (with at least its rounded SNR, or at all
    // when `allow_better` is false); returns whether an event was sent.
    bool report(FrameTable &frames, std::int32_t utc, events::Callback const &callback, Frame &&frame, float frequency,
                float dt, int errors, float snr, bool allow_better)
    {
        const int snr_i = round_int(snr);
        auto it = frames.find(frame);
        if (it == frames.end()) {
            it = frames.emplace(std::move(frame), snr_i).first;
        } else {
            if (!allow_better || it->second >= snr_i)
                return false;
            it->second = snr_i;
        }
        events::Decoded d;
        d.utc = utc;
        d.snr = snr_i;
        d.dt = dt + (-Profile::START_DELAY);
        d.frequency = frequency;
        d.data = it->first.text;
        d.type = it->first.type_bits;
        d.quality = 1.0f - static_cast<float>(errors) / 60.0f;
        d.submode = Profile::SUBMODE;
        callback(events::Variant(std::move(d)));
        reported.push_back(Reported{frequency, dt, it->first.text});
        return true;
    }

    // Whether a report lies within 3 Hz and 0.1 s of candidate `c`.
    bool reported_near(Candidate const &c) const
    {
        for (Reported const &r : reported)
            if (std::fabs(r.freq - c.freq) <= 3.0f && std::fabs(r.dt - (c.dt + Profile::START_DELAY)) <= 0.1f)
                return true;
        return false;
    }
};

} // namespace zelcore::detail
