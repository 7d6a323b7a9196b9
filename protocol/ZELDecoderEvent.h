#pragma once
// Decode events as the application receives them from the decoder thread.
#include <QMetaType>

#include <cstdint>
#include <string>
#include <variant>

namespace ZEL::Event {

struct DecodeStarted
{
    std::int32_t submodes = 0;
};

struct SyncStart
{
    std::int32_t position = 0;
    std::int32_t size = 0;
};

// 32 bits whose meaning follows SyncState::type.
union SyncValue {
    std::int32_t count; // type 0: Costas symbols carrying the expected tone
    float score;        // type 1: sync score of a decoded frame
};

struct SyncState
{
    std::int32_t type = 0; // 0 candidate, 1 decoded
    std::int32_t submode = 0;
    float frequency = 0.0f;
    float dt = 0.0f;
    SyncValue sync{0};
};

struct Decoded
{
    std::int32_t utc = 0;
    std::int32_t snr = 0;
    float dt = 0.0f;
    float frequency = 0.0f;
    std::string data;
    std::int32_t type = 0;
    float quality = 0.0f;
    std::int32_t submode = 0;
};

struct DecodeFinished
{
    std::int64_t decoded = 0;
};

using Variant = std::variant<DecodeStarted, SyncStart, SyncState, Decoded, DecodeFinished>;

} // namespace ZEL::Event

Q_DECLARE_METATYPE(ZEL::Event::Variant)
