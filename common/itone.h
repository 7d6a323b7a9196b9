#pragma once
// The tone numbers (0 to 7) of the frame being sent: written on the GUI thread before the
// modulator starts, read by the modulator on the audio thread while the frame plays.
namespace qv {
constexpr int kFrameTones = 79;
} // namespace qv

extern int itone[qv::kFrameTones];
