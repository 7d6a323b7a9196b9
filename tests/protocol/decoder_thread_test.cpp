// The decoder thread: requests, event relay to the GUI thread, quitting, hint memory, own
// callsign, and failed passes — with a planted decode pass in place of the core.
#include "DriftingDateTime.h"
#include "ZELDecoder.h"
#include "qt_wait.h"
#include "zelcore/protocol/varicode.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace ev = zelcore::events;
namespace vc = zelcore::protocol::varicode;

// Linux: this thread's id, and whether a thread of this process is asleep in a wait (read from
// /proc; preemption shows as running, so asleep means it blocked of its own accord).
pid_t currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The thread name in parentheses may itself hold spaces or brackets, so the search starts from the
// last closing one. In "12 (test) S 1" the state letter stands two places after it. If the thread
// is gone the file cannot be read, the text is empty and the answer is false.
bool threadAsleep(pid_t tid)
{
    std::ifstream stat{"/proc/self/task/" + std::to_string(tid) + "/stat"};
    std::string text{std::istreambuf_iterator<char>{stat}, {}};
    auto const end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// A gate that planted passes wait at until the test opens it.
class Gate
{
public:
    void close()
    {
        std::lock_guard l(m_);
        open_ = false;
    }
    // The lock is released before the notification, so a woken pass does not run straight into a
    // mutex that is still held.
    void open()
    {
        {
            std::lock_guard l(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock l(m_);
        // The condition is tested before sleeping, so an opening that came earlier is not missed,
        // and again after each wake-up. The gate starts open and holds passes only after close().
        cv_.wait(l, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
};

// Filled on the decoder thread and read by the test, hence the mutex. The counter is atomic
// because tests poll it without the lock.
struct PassLog
{
    std::mutex m;
    std::vector<zelcore::DecodeState> states; // without samples
    std::atomic<int> started{0};

    void add(zelcore::DecodeState const &s)
    {
        zelcore::DecodeState copy = s;
        copy.samples.clear();
        std::lock_guard l(m);
        states.push_back(std::move(copy));
    }
    // Returns a copy, so the caller can index it while later passes still add to the log.
    std::vector<zelcore::DecodeState> get()
    {
        std::lock_guard l(m);
        return states;
    }
};

// Puts the value 3 at bit 61 and the packed callsign at bit 33, which leaves 28 bits for the
// callsign. The portable flag is not put into the frame, so senders are given without a suffix.
std::string directedFrom(std::string const &sender)
{
    bool portable = false;
    const std::uint64_t v = (std::uint64_t{3} << 61) | (std::uint64_t{vc::pack_callsign(sender, &portable)} << 33);
    return vc::pack72bits(v, 0);
}

// Replaces the decode pass by one that records its input, waits at the gate and then runs the
// test's plant, or finishOnly when none is set. A test fills dec_data, calls decode() and waits
// for finish events, which record() gathers on the GUI thread. Closing the gate holds a pass in
// progress while the test makes further calls.
class DecoderThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DriftingDateTimeSingleton::getSingleton();
        gate.open();
        ZEL::Decoder::setDecodePassForTesting([this](zelcore::DecodeState const &state, ev::Callback cb) {
            // The state is logged before the counter rises, so a test that sees the count finds
            // the entry. Both come before the gate, so a held pass can already be seen.
            log.add(state);
            ++log.started;
            gate.wait();
            return plant ? plant(state, cb) : finishOnly(state, cb);
        });
        // The buffer is global and would otherwise carry values over from an earlier test.
        std::memset(&dec_data, 0, sizeof dec_data);
    }
    void TearDown() override
    {
        gate.open();
        // The planted pass captures the fixture, so it has to be removed before the fixture is
        // destroyed.
        ZEL::Decoder::setDecodePassForTesting({});
    }

    // The shortest complete run of events, a start and a finish with no decodes. Plants end with
    // it when only the finish matters.
    static std::int64_t finishOnly(zelcore::DecodeState const &state, ev::Callback const &cb)
    {
        cb(ev::DecodeStarted{state.nsubmodes});
        cb(ev::DecodeFinished{0});
        return 0;
    }

    // Collects the decoder's events on the GUI thread.
    void record(ZEL::Decoder &decoder)
    {
        // The decoder is the context object, so the slot runs in the thread the decoder lives in.
        // Because that is the GUI thread, the event list needs no lock.
        QObject::connect(&decoder, &ZEL::Decoder::decodeEvent, &decoder, [this](ZEL::Event::Variant const &e) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            events.push_back(e);
        });
    }

    int finishedCount() const
    {
        int n = 0;
        for (auto const &e : events)
            n += std::holds_alternative<ZEL::Event::DecodeFinished>(e);
        return n;
    }

    Gate gate;
    PassLog log;
    // Called on the decoder thread, so it must be set before the decode() that is to use it and
    // left alone while a pass runs.
    std::function<std::int64_t(zelcore::DecodeState const &, ev::Callback const &)> plant;
    std::vector<ZEL::Event::Variant> events;
};

TEST_F(DecoderThread, EventsReachTheGuiThreadInOrderAndFeedTheHints)
{
    plant = [](zelcore::DecodeState const &state, ev::Callback const &cb) -> std::int64_t {
        cb(ev::DecodeStarted{state.nsubmodes});
        cb(ev::SyncStart{100, 48000});
        ev::SyncState cand{2, 8, 1500.0f, 0.25f, {}};
        cand.sync.count = 13;
        cb(cand);
        ev::SyncState sync{1, 8, 1501.0f, 0.3f, {}};
        sync.sync.score = 2.5f;
        cb(sync);
        ev::Decoded d;
        d.utc = state.utc;
        d.snr = -12;
        d.dt = 0.3f;
        d.frequency = 1501.0f;
        d.data = directedFrom("K1ABC");
        d.type = 3;
        d.quality = 0.95f;
        d.submode = 8;
        cb(d);
        cb(ev::Spectrum{{1.0f, 2.0f}});
        cb(ev::DecodeFinished{1});
        return 1;
    };
    ZEL::Decoder decoder;
    record(decoder);
    bool hintSeenFirst = false;
    // Looks at the hints at the moment the decoded frame reaches the GUI. The sender must already
    // be noted by then, so noting it only after the event was handled would fail here.
    QObject::connect(&decoder, &ZEL::Decoder::decodeEvent, &decoder, [&](ZEL::Event::Variant const &e) {
        if (std::holds_alternative<ZEL::Event::Decoded>(e)) {
            std::lock_guard l(decoder.settings().hints.mutex);
            hintSeenFirst = !decoder.settings().hints.heard.empty();
        }
    });
    decoder.start(QThread::HighPriority);
    dec_data.period_start = 123015;
    dec_data.nsubmodes = 0x10;
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 1; }));
    decoder.quit();

    ASSERT_EQ(events.size(), 6u) << "Spectrum is dropped";
    EXPECT_EQ(std::get<ZEL::Event::DecodeStarted>(events[0]).submodes, 0x10);
    EXPECT_EQ(std::get<ZEL::Event::SyncStart>(events[1]).size, 48000);
    auto const &cand = std::get<ZEL::Event::SyncState>(events[2]);
    EXPECT_EQ(cand.type, 0) << "type 2 arrives as a candidate";
    EXPECT_EQ(cand.sync.count, 13);
    auto const &sync = std::get<ZEL::Event::SyncState>(events[3]);
    EXPECT_EQ(sync.type, 1);
    EXPECT_EQ(sync.sync.score, 2.5f);
    auto const &d = std::get<ZEL::Event::Decoded>(events[4]);
    EXPECT_EQ(d.utc, 123015);
    EXPECT_EQ(d.snr, -12);
    EXPECT_EQ(d.data, directedFrom("K1ABC"));
    EXPECT_EQ(d.type, 3);
    EXPECT_FLOAT_EQ(d.quality, 0.95f);
    EXPECT_EQ(d.submode, 8);
    EXPECT_EQ(std::get<ZEL::Event::DecodeFinished>(events[5]).decoded, 1);
    EXPECT_TRUE(hintSeenFirst);
}

TEST_F(DecoderThread, TheStateCarriesTheBufferAndSettings)
{
    ZEL::Decoder decoder;
    record(decoder);
    decoder.start(QThread::NormalPriority);
    dec_data.samples[0] = 11;
    // Marking the first and the last sample shows that the copy covers the whole buffer.
    dec_data.samples[qv::kDecodeSamples - 1] = -7;
    dec_data.period_start = 101530;
    dec_data.rx_offset = 1234;
    dec_data.newdat = true;
    dec_data.filter_low = 200;
    dec_data.filter_high = 2800;
    dec_data.sync_events = true;
    dec_data.kin = 360000;
    for (int i = 0; i < 5; ++i) {
        dec_data.window_start[i] = 10 + i;
        dec_data.window_size[i] = 20 + i;
    }
    dec_data.nsubmodes = 0x1F;
    decoder.setDeepDecoding(true);
    // The spaces and lower case are deliberate: the packed value expected below is that of K1ABC.
    decoder.setMyCall(" k1abc ");
    DriftingDateTimeSingleton::getSingleton()->setDrift(250);

    std::vector<std::int16_t> samples;
    plant = [&](zelcore::DecodeState const &state, ev::Callback const &cb) {
        // The samples are read inside the pass because the log drops them from its copies.
        samples = {state.samples.front(), state.samples.back(), static_cast<std::int16_t>(state.samples.size())};
        return finishOnly(state, cb);
    };
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 1; }));
    // The second pass differs only in this setting, so its zero callsign comes from the hints
    // being off.
    decoder.setCallsignHints(false);
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 2; }));
    decoder.quit();
    // The drift belongs to a process-wide singleton and would leak into later tests.
    DriftingDateTimeSingleton::getSingleton()->setDrift(0);

    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0], 11);
    EXPECT_EQ(samples[1], -7);
    const auto states = log.get();
    ASSERT_EQ(states.size(), 2u);
    auto const &s = states[0];
    EXPECT_EQ(s.utc, 101530);
    EXPECT_EQ(s.frequency, 1234);
    EXPECT_TRUE(s.newdat);
    EXPECT_EQ(s.low_frequency, 200);
    EXPECT_EQ(s.high_frequency, 2800);
    EXPECT_TRUE(s.sync_events);
    EXPECT_EQ(s.kin, 360000);
    EXPECT_EQ(s.starts[4], 14);
    EXPECT_EQ(s.sizes[0], 20);
    EXPECT_EQ(s.nsubmodes, 0x1F);
    EXPECT_TRUE(s.deep);
    EXPECT_EQ(s.drift_ms, 250);
    bool portable = false;
    EXPECT_EQ(s.my_call, vc::pack_callsign("K1ABC", &portable));
    EXPECT_EQ(states[1].my_call, 0u) << "hints off: no own callsign";
}

// Both passes decode the same sender. The second pass is handed no heard calls, yet the memory
// holds one entry: the setting stops the use of hints, not their collection, and a repeated call
// is not added twice.
TEST_F(DecoderThread, HintsOffStillNotesDecodedFrames)
{
    plant = [](zelcore::DecodeState const &state, ev::Callback const &cb) -> std::int64_t {
        ev::Decoded d;
        d.data = directedFrom("W2XYZ");
        d.type = 3;
        cb(d);
        return finishOnly(state, cb);
    };
    ZEL::Decoder decoder;
    record(decoder);
    decoder.setCallsignHints(false);
    decoder.start(QThread::NormalPriority);
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 1; }));
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 2; }));
    decoder.quit();
    const auto states = log.get();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[1].heard_calls.empty());
    std::lock_guard l(decoder.settings().hints.mutex);
    EXPECT_EQ(decoder.settings().hints.heard.size(), 1u);
}

TEST_F(DecoderThread, RequestsDuringAPassRunLaterOnTheLatestCopy)
{
    ZEL::Decoder decoder;
    record(decoder);
    decoder.start(QThread::NormalPriority);
    gate.close();
    dec_data.period_start = 1;
    decoder.decode();
    // The first pass must be under way before the buffer changes. Otherwise it might start late
    // and see period 2 or 3 instead of 1.
    ASSERT_TRUE(qvtest::waitFor([&] { return log.started == 1; }));
    dec_data.period_start = 2;
    decoder.decode();
    dec_data.period_start = 3;
    decoder.decode();
    gate.open();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 3; }));
    decoder.quit();
    const auto states = log.get();
    ASSERT_EQ(states.size(), 3u);
    // Three requests give three passes, but the requests with periods 2 and 3 were both waiting
    // when the gate opened, so each of them runs on the newest data: 1, 3, 3.
    EXPECT_EQ(states[0].utc, 1);
    EXPECT_EQ(states[1].utc, 3);
    EXPECT_EQ(states[2].utc, 3);
}

TEST_F(DecoderThread, QuitWhenIdle)
{
    // right after the start (the worker may not even wait yet), and after a finished pass
    for (int const passes : {0, 1}) {
        SCOPED_TRACE(passes);
        // The fixture outlives the decoder of each round, so the events and the counter must start
        // afresh.
        events.clear();
        log.started = 0;
        ZEL::Decoder decoder;
        record(decoder);
        decoder.start(QThread::NormalPriority);
        for (int i = 0; i < passes; ++i)
            decoder.decode();
        ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == passes; }));
        decoder.quit();
        // Delivers whatever is still queued for this thread, so that a stray event would show up
        // in the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(finishedCount(), passes);
        EXPECT_EQ(log.started, passes);
        decoder.decode(); // after quit: ignored, not a crash
        QCoreApplication::processEvents();
        EXPECT_EQ(log.started, passes);
    }
}

TEST_F(DecoderThread, QuitDuringAPassFinishesItAndDropsQueuedRequests)
{
    ZEL::Decoder decoder;
    record(decoder);
    decoder.start(QThread::NormalPriority);
    gate.close();
    decoder.decode();
    // From here on the worker is known to be held at the gate inside the first pass.
    ASSERT_TRUE(qvtest::waitFor([&] { return log.started == 1; }));
    decoder.decode(); // counted, then discarded by quit
    // The pass may end only once quit() has asked the worker to stop: the opener waits until
    // this thread, having announced the call, is asleep in it (quit() asks first, then waits).
    std::atomic<bool> quitting{false};
    // Taken outside the lambda, where the same call would give the id of the opener thread.
    auto const self = currentThreadId();
    std::thread opener([&] {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The flag is needed as well, since this thread could be asleep for another reason before
        // it reaches quit(). The deadline opens the gate in any case, so a quit() that never
        // sleeps cannot hang the test.
        while (!(quitting && threadAsleep(self)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        gate.open();
    });
    quitting = true;
    decoder.quit();
    opener.join();
    // The finish event was posted while this thread was blocked in quit(), so it arrives only now
    // that events are processed again.
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 1; }));
    QCoreApplication::processEvents(); // quit() has joined the worker: nothing more can come
    EXPECT_EQ(log.started, 1);
    EXPECT_EQ(finishedCount(), 1);
}

TEST_F(DecoderThread, AFailedPassReportsZeroDecodesAndTheThreadGoesOn)
{
    int calls = 0;
    plant = [&](zelcore::DecodeState const &state, ev::Callback const &cb) -> std::int64_t {
        if (++calls == 1) {
            cb(ev::DecodeStarted{state.nsubmodes});
            throw std::bad_alloc();
        }
        // An int is no std::exception, so the thread has to catch every type of exception to
        // survive this pass.
        if (calls == 2)
            throw 42;
        return finishOnly(state, cb);
    };
    ZEL::Decoder decoder;
    record(decoder);
    decoder.start(QThread::NormalPriority);
    decoder.decode();
    decoder.decode();
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor([&] { return finishedCount() == 3; }));
    decoder.quit();
    // The first pass gives a start and a substituted finish, the second only a substituted finish,
    // and the third a start and its own finish: 2 + 1 + 2 = 5.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(std::get<ZEL::Event::DecodeFinished>(events[1]).decoded, 0);
    EXPECT_EQ(std::get<ZEL::Event::DecodeFinished>(events[2]).decoded, 0);
}

TEST(DecoderMyCall, PackedForms)
{
    struct Row
    {
        const char *text;
        std::uint32_t expected;
    };
    bool portable = false;
    const std::uint32_t k1abc = vc::pack_callsign("K1ABC", &portable);
    const std::uint32_t w1aw = vc::pack_callsign("W1AW/P", &portable);
    ASSERT_TRUE(portable);
    // Blank text, a prefixed call and names starting with @ pack to 0, meaning no own callsign. A
    // /P suffix keeps the packed base call and sets bit 28, just above the bits of the call.
    const Row rows[] = {
        {"  k1abc ", k1abc},         {"K1ABC", k1abc}, {"", 0},         {"   ", 0}, {"VE3/K1ABC", 0},
        {"w1aw/p", w1aw | 1u << 28}, {"@HB", 0},       {"@ALLCALL", 0},
    };
    ZEL::Decoder decoder;
    for (auto const &row : rows) {
        decoder.setMyCall(QString::fromUtf8(row.text));
        std::lock_guard l(decoder.settings().hints.mutex);
        EXPECT_EQ(decoder.settings().hints.my_call, row.expected) << row.text;
    }
}

// Destroying a QThread that still runs aborts the program, so the decoder's destructor must stop a
// started worker itself and also cope with one that never ran. Reaching the end is the whole
// check.
TEST(DecoderLifetime, DestroyedWithoutQuitOrStart)
{
    {
        ZEL::Decoder unstarted;
    }
    {
        ZEL::Decoder running;
        running.start(QThread::NormalPriority);
    }
    SUCCEED();
}

} // namespace

namespace {

// Uses no fixture and therefore no planted pass: the hook was cleared by each TearDown, so the
// real decoder runs.
TEST(DecoderWithTheCore, SilencePassesThroughTheRealDecoder)
{
    DriftingDateTimeSingleton::getSingleton();
    std::memset(&dec_data, 0, sizeof dec_data);
    // 0x10 is bit 4, and slot 4 is the only window given a size below.
    dec_data.nsubmodes = 0x10;
    dec_data.window_start[4] = 0;
    dec_data.window_size[4] = 48000;
    dec_data.filter_high = 5000;
    std::vector<ZEL::Event::Variant> events;
    ZEL::Decoder decoder;
    QObject::connect(&decoder, &ZEL::Decoder::decodeEvent, &decoder,
                     [&](ZEL::Event::Variant const &e) { events.push_back(e); });
    decoder.start(QThread::NormalPriority);
    decoder.decode();
    ASSERT_TRUE(qvtest::waitFor(
        [&] { return !events.empty() && std::holds_alternative<ZEL::Event::DecodeFinished>(events.back()); }, 20000));
    decoder.quit();
    // std::get throws if the first event is of another type, so this also checks that the start
    // comes first.
    EXPECT_EQ(std::get<ZEL::Event::DecodeStarted>(events.front()).submodes, 0x10);
    EXPECT_EQ(std::get<ZEL::Event::DecodeFinished>(events.back()).decoded, 0);
}

} // namespace
