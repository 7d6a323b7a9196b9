#pragma once
// The application's front end to the decoder core: a decode thread with a worker that runs one
// decode pass per request over a private copy of the shared decode buffer, feeds decoded frames
// into the callsign-hint memory and relays every event to the GUI thread.
#include "ZELDecoderEvent.h"
#include "dec_data.h"
#include "zelcore/decoder/callsign_hints.hpp"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"

#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ZEL {

struct DecoderSettings
{
    zelcore::CallsignHints hints; // its mutex also guards the own packed callsign
    std::atomic<bool> deepDecoding{false};
    std::atomic<bool> callsignHints{true};
};

// One decode pass of the core: the state and the core's event callback; returns the decode count.
using DecodePass = std::function<std::int64_t(zelcore::DecodeState const &, zelcore::events::Callback)>;

class Worker : public QObject
{
    Q_OBJECT

public:
    Worker(QSemaphore *semaphore, DecoderSettings *settings);
    ~Worker() override;

    // Copies the shared record into the worker's buffer, under the buffer lock.
    void copyFrom(dec_data_t const &data);
    void requestQuit() { quit_ = true; }

    class Impl;

public slots:
    void run();

signals:
    void decodeEvent(ZEL::Event::Variant const &event);

private:
    QSemaphore *semaphore_;
    DecoderSettings *settings_;
    std::atomic<bool> quit_{false};
    std::mutex bufferMutex_;           // decode() writes the copy while a pass may read it
    std::unique_ptr<dec_data_t> data_; // about 1.44 MB
};

class Decoder : public QObject
{
    Q_OBJECT

public:
    explicit Decoder(QObject *parent = nullptr);
    ~Decoder() override;

    void start(QThread::Priority priority);
    // Copies the shared decode buffer and wakes the worker; returns at once.
    void decode();
    void setDeepDecoding(bool on);
    void setCallsignHints(bool on);
    void setMyCall(QString const &call);
    // Ends the worker after the pass in progress and waits for the thread.
    void quit();

    DecoderSettings &settings() { return *settings_; }

    // Test seam: replaces the core's decode pass for every decoder (empty restores it).
    static void setDecodePassForTesting(DecodePass pass);

signals:
    void decodeEvent(ZEL::Event::Variant const &event);

private:
    QSemaphore semaphore_{0};
    QThread thread_;
    std::unique_ptr<DecoderSettings> settings_;
    Worker *worker_;
    bool started_ = false;
    bool quitDone_ = false;
};

} // namespace ZEL
