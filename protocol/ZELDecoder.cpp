// Decoder thread and worker.
#include "ZELDecoder.h"

#include "DriftingDateTime.h"
#include "zelcore/legacy_decoder.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <QLoggingCategory>

#include <chrono>
#include <cstring>
#include <exception>

Q_LOGGING_CATEGORY(decoderZel, "decoder.zel", QtWarningMsg)

namespace ZEL {

namespace {

std::mutex g_passMutex;
DecodePass g_pass; // test seam; empty: the core's legacy_decode

// Returns a copy made under the lock, so the pass itself runs unlocked and a replacement set
// meanwhile takes effect from the next pass on.
DecodePass currentPass()
{
    std::lock_guard lock(g_passMutex);
    if (g_pass)
        return g_pass;
    return [](zelcore::DecodeState const &state, zelcore::events::Callback cb) {
        return zelcore::legacy_decode(state, std::move(cb));
    };
}

constexpr std::uint32_t kMaxStandardCall = 262177559; // below the reserved and group numbers

// Turns each core event into the application's record and emits it; Spectrum is dropped.
struct Converter
{
    zelcore::DecodeState const &state;
    zelcore::CallsignHints &hints;
    std::function<void(Event::Variant const &)> const &emitEvent;

    void operator()(zelcore::events::DecodeStarted const &e) const { emitEvent(Event::DecodeStarted{e.submodes}); }
    void operator()(zelcore::events::SyncStart const &e) const { emitEvent(Event::SyncStart{e.position, e.size}); }
    void operator()(zelcore::events::SyncState const &e) const
    {
        Event::SyncState s;
        // Any core value other than 1 becomes 0, so a receiver that picks the union member by type
        // has just two cases to handle.
        s.type = e.type == 1 ? 1 : 0;
        s.submode = e.submode;
        s.frequency = e.frequency;
        s.dt = e.dt;
        // Copies the raw bits, so no union member has to be chosen and a float score is not
        // converted to a count.
        std::memcpy(&s.sync, &e.sync, sizeof s.sync);
        emitEvent(s);
    }
    void operator()(zelcore::events::Decoded const &e) const
    {
        // The hint memory knows the sender before the GUI thread sees the frame.
        hints.note(e, std::chrono::steady_clock::now(), state.drift_ms);
        Event::Decoded d;
        d.utc = e.utc;
        d.snr = e.snr;
        d.dt = e.dt;
        d.frequency = e.frequency;
        d.data = e.data;
        d.type = e.type;
        d.quality = e.quality;
        d.submode = e.submode;
        emitEvent(d);
    }
    void operator()(zelcore::events::DecodeFinished const &e) const { emitEvent(Event::DecodeFinished{e.decoded}); }
    void operator()(zelcore::events::Spectrum const &) const {}
};

} // namespace

// Runs one pass over the worker's buffer copy.
class Worker::Impl
{
public:
    Impl(dec_data_t const *data, std::mutex *mutex, DecoderSettings *settings)
        : data_(data), mutex_(mutex), settings_(settings)
    {}

    // Takes a private snapshot, then runs the pass on it in the calling thread. The state is built
    // anew on each call, so nothing carries over between passes except the hint memory in the
    // settings.
    void operator()(std::function<void(Event::Variant const &)> emitEvent) const
    {
        zelcore::DecodeState state;
        {
            // The lock covers only the copying. Holding it through the pass would make copyFrom(),
            // and with it the GUI thread, wait until decoding ends.
            std::lock_guard lock(*mutex_);
            state.samples.assign(data_->samples, data_->samples + qv::kDecodeSamples);
            state.utc = data_->period_start;
            state.frequency = data_->rx_offset;
            state.newdat = data_->newdat;
            state.low_frequency = data_->filter_low;
            state.high_frequency = data_->filter_high;
            state.sync_events = data_->sync_events;
            state.kin = data_->kin;
            for (int i = 0; i < qv::kSubmodeCount; ++i) {
                state.starts[i] = data_->window_start[i];
                state.sizes[i] = data_->window_size[i];
            }
            state.nsubmodes = data_->nsubmodes;
        }
        // The settings are read once per pass; a change made while a pass runs applies to the next
        // one.
        state.deep = settings_->deepDecoding.load();
        state.drift_ms = DriftingDateTimeSingleton::getSingleton()->drift();
        // Switching hints off stops only their use here: Converter still hands every decoded frame
        // to the hint memory.
        if (settings_->callsignHints.load())
            settings_->hints.fill(state, std::chrono::steady_clock::now());

        // Converter holds references to locals of this call, so the callback must not be used
        // after the pass has returned.
        const Converter convert{state, settings_->hints, emitEvent};
        currentPass()(state, [&convert](zelcore::events::Variant const &event) { std::visit(convert, event); });
    }

private:
    dec_data_t const *data_;
    std::mutex *mutex_;
    DecoderSettings *settings_;
};

// The semaphore and the settings are borrowed from the Decoder and must outlive the worker; the
// buffer is the worker's own, on the heap because of its size.
Worker::Worker(QSemaphore *semaphore, DecoderSettings *settings)
    : semaphore_(semaphore), settings_(settings), data_(std::make_unique<dec_data_t>())
{}

Worker::~Worker() = default;

void Worker::copyFrom(dec_data_t const &data)
{
    std::lock_guard lock(bufferMutex_);
    std::memcpy(data_.get(), &data, sizeof data);
}

// Occupies the worker thread until quit. Each semaphore permit stands for one pass; two requests
// made during a pass lead to two more passes, both over whatever copy is newest when they start.
void Worker::run()
{
    auto impl = std::make_unique<Impl>(data_.get(), &bufferMutex_, settings_);
    const std::function<void(Event::Variant const &)> emitEvent = [this](Event::Variant const &e) {
        emit decodeEvent(e);
    };
    for (;;) {
        semaphore_->acquire();
        // Tested after the wait and before the pass, so quitting needs one extra permit to wake
        // the loop, and requests still queued at that point are dropped.
        if (quit_)
            break;
        // A failed pass must not end the thread, and the application waits for its DecodeFinished.
        try {
            (*impl)(emitEvent);
        } catch (std::exception const &e) {
            qCWarning(decoderZel) << "decode pass failed:" << e.what();
            emit decodeEvent(Event::DecodeFinished{0});
        } catch (...) {
            qCWarning(decoderZel) << "decode pass failed with an unknown exception";
            emit decodeEvent(Event::DecodeFinished{0});
        }
    }
}

// The worker gets no parent, because Qt refuses to move an object that has one to another thread.
// Once it lives in thread_, run() executes there, and its events reach this object through a
// queued connection, for which the variant must be a registered metatype.
Decoder::Decoder(QObject *parent)
    : QObject(parent), settings_(std::make_unique<DecoderSettings>()), worker_(new Worker(&semaphore_, settings_.get()))
{
    qRegisterMetaType<ZEL::Event::Variant>("ZEL::Event::Variant");
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::started, worker_, &Worker::run);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &Worker::decodeEvent, this, &Decoder::decodeEvent);
}

Decoder::~Decoder()
{
    // Destroying a running thread would abort the program; an unstarted worker is ours to free.
    if (started_)
        quit();
    else
        delete worker_;
}

// started_ is never cleared, so a second call does nothing, even after quit(), when the worker no
// longer exists.
void Decoder::start(QThread::Priority priority)
{
    if (started_)
        return;
    started_ = true;
    thread_.start(priority);
}

void Decoder::decode()
{
    if (quitDone_)
        return; // the worker is gone
    // The copy must come before the release, or the woken worker could decode the previous data.
    // Requests made before start() stay in the semaphore and run once the thread is up.
    worker_->copyFrom(dec_data);
    semaphore_.release();
}

void Decoder::setDeepDecoding(bool on) { settings_->deepDecoding = on; }

void Decoder::setCallsignHints(bool on) { settings_->callsignHints = on; }

// Stores the packed callsign, or 0 when the text is empty, compound or packs to a number outside 1
// to kMaxStandardCall.
void Decoder::setMyCall(QString const &call)
{
    const std::string text = call.trimmed().toUpper().toUtf8().toStdString();
    std::uint32_t value = 0;
    namespace vc = zelcore::protocol::varicode;
    if (!text.empty() && !vc::is_compound_callsign(text)) {
        bool portable = false;
        const std::uint32_t number = vc::pack_callsign(text, &portable);
        // The limit 262177559 lies below 2^28 = 268435456, so bit 28 is free to carry the portable
        // flag without changing the number.
        if (number >= 1 && number <= kMaxStandardCall)
            value = number | (portable ? 1u << 28 : 0u);
    }
    std::lock_guard lock(settings_->hints.mutex);
    settings_->hints.my_call = value;
}

void Decoder::quit()
{
    if (!started_ || quitDone_)
        return;
    // The flag must be set before the permit is released, so that the worker sees it on waking.
    // The return of run() does not end the thread, whose event loop needs its own quit() before
    // wait() can succeed.
    worker_->requestQuit();
    semaphore_.release();
    thread_.quit();
    thread_.wait();
    quitDone_ = true; // the worker is deleted with the thread's finish
}

void Decoder::setDecodePassForTesting(DecodePass pass)
{
    std::lock_guard lock(g_passMutex);
    g_pass = std::move(pass);
}

} // namespace ZEL
