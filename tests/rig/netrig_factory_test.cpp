// The transceiver factory: the rig list and its capability queries, the chain of rig objects for
// each rig kind, PTT method and split mode, and the move of every object to the rig thread.
#include "DXLabSuiteCommanderTransceiver.h"
#include "EmulateSplitTransceiver.h"
#include "HRDTransceiver.h"
#include "HamlibTransceiver.h"
#include "TransceiverFactory.h"
#include "netrig_support.h"
#include "qt_wait.h"
#include "support/fake_commander.h"
#include "support/fake_hrd.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// Tests one shared TransceiverFactory: first by asking it about rigs by name and taking apart the
// chains create() returns, then by running two chains against fake Commander and HRD servers. In
// the running tests ChainOnThread starts a thread, has the rig made for it and connects a
// QueuedRecorder. Calls go to the rig thread through QMetaObject::invokeMethod, and results come
// back as queued signals, so each step waits before it looks at the recorder or the fake. The
// fake's address must be in the parameter pack before the chain is built.
class FactoryTest : public ::testing::Test
{
protected:
    // One factory for the whole program, as in the application: Hamlib's model list is global.
    static void SetUpTestSuite() { factory = new TransceiverFactory; }
    // Runs after the last test of the suite. The rigs are held by unique_ptr inside the test
    // bodies, so none of them outlives the factory.
    static void TearDownTestSuite()
    {
        delete factory;
        factory = nullptr;
    }
    // Null before SetUpTestSuite and after TearDownTestSuite, so only test bodies may dereference
    // it.
    static TransceiverFactory *factory;
};
TransceiverFactory *FactoryTest::factory = nullptr;

// The chain test only builds rigs and never starts them. The two tests that do start one overwrite
// network_port with the address of their fake server first.
RigParams::ParameterPack params(QString const &name, RigParams::PTTMethod ptt, RigParams::SplitMode split)
{
    RigParams::ParameterPack p;
    p.rig_name = name;
    p.ptt_type = ptt;
    p.split_mode = split;
    p.ptt_port = "/dev/ttyS0";
    p.network_port = "127.0.0.1:1";
    p.poll_interval = 0;
    return p;
}

TEST_F(FactoryTest, CapabilityQueries)
{
    auto const &rigs = factory->supported_transceivers();
    // The names are asserted before the look-ups below, which need the entries to exist.
    ASSERT_TRUE(rigs.contains("Ham Radio Deluxe"));
    ASSERT_TRUE(rigs.contains("DX Lab Suite Commander"));
    EXPECT_EQ(9901, rigs["Ham Radio Deluxe"].model_number);
    EXPECT_EQ(9900, rigs["DX Lab Suite Commander"].model_number);
    EXPECT_TRUE(rigs.contains("None"));

    EXPECT_TRUE(factory->has_CAT_PTT("Ham Radio Deluxe"));
    EXPECT_TRUE(factory->has_CAT_PTT_mic_data("Ham Radio Deluxe"));
    EXPECT_TRUE(factory->has_CAT_PTT("DX Lab Suite Commander"));
    EXPECT_FALSE(factory->has_CAT_PTT_mic_data("DX Lab Suite Commander"));
    EXPECT_EQ(RigParams::network, factory->CAT_port_type("Ham Radio Deluxe"));
    EXPECT_EQ(RigParams::network, factory->CAT_port_type("DX Lab Suite Commander"));
    EXPECT_FALSE(factory->has_CAT_indirect_serial_PTT("Ham Radio Deluxe"));
    EXPECT_FALSE(factory->has_asynchronous_CAT("DX Lab Suite Commander"));

    // A name that is not on the list must give false or none, so a caller may ask without checking
    // the name first.
    EXPECT_FALSE(factory->has_CAT_PTT("No such rig"));
    EXPECT_FALSE(factory->has_CAT_PTT_mic_data("No such rig"));
    EXPECT_EQ(RigParams::none, factory->CAT_port_type("No such rig"));
}

// Builds each case twice, peels off the split wrapper if there is one, then checks the class of
// the inner rig and its separate PTT rig. For example Ham Radio Deluxe with RTS and emulated split
// must give an EmulateSplitTransceiver around an HRDTransceiver, which holds a HamlibTransceiver
// for PTT.
TEST_F(FactoryTest, ChainForEachRigKindPttMethodAndSplitMode)
{
    enum class Kind { hamlib, hrd, commander };
    struct Case
    {
        QString name;
        RigParams::PTTMethod ptt;
        RigParams::SplitMode split;
        Kind kind;
        // Whether the network rig must hold a second rig for PTT. In the table this is so for
        // every method but CAT, VOX included.
        bool ptt_rig;
    };
    // A selection, not every combination: each network rig meets all three split modes, and CAT as
    // well as two other PTT methods.
    std::vector<Case> const cases{
        {"None", RigParams::PTT_method_VOX, RigParams::split_mode_none, Kind::hamlib, false},
        {"None", RigParams::PTT_method_VOX, RigParams::split_mode_emulate, Kind::hamlib, false},
        {"Ham Radio Deluxe", RigParams::PTT_method_CAT, RigParams::split_mode_none, Kind::hrd, false},
        {"Ham Radio Deluxe", RigParams::PTT_method_VOX, RigParams::split_mode_rig, Kind::hrd, true},
        {"Ham Radio Deluxe", RigParams::PTT_method_RTS, RigParams::split_mode_emulate, Kind::hrd, true},
        {"DX Lab Suite Commander", RigParams::PTT_method_CAT, RigParams::split_mode_emulate, Kind::commander, false},
        {"DX Lab Suite Commander", RigParams::PTT_method_DTR, RigParams::split_mode_none, Kind::commander, true},
        {"DX Lab Suite Commander", RigParams::PTT_method_VOX, RigParams::split_mode_rig, Kind::commander, true},
    };
    // Never started: an object can be assigned to a thread that is not running, and since no
    // events are handled there the rigs can be deleted from the test thread after each pass.
    QThread rig_thread;
    // The null target means that the rig stays on the calling thread. The cast gives both list
    // elements the same type, which the loop needs.
    for (auto *target : {&rig_thread, static_cast<QThread *>(nullptr)}) {
        for (auto const &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name.toStdString() << " ptt " << c.ptt << " split " << c.split
                                            << (target ? " to thread" : " no thread"));
            auto rig = factory->create(params(c.name, c.ptt, c.split), target);
            ASSERT_TRUE(rig);
            auto *const expected_thread = target ? target : QThread::currentThread();
            EXPECT_EQ(expected_thread, rig->thread());
            Transceiver *inner = rig.get();
            if (RigParams::split_mode_emulate == c.split) {
                auto *wrapper = dynamic_cast<EmulateSplitTransceiver *>(rig.get());
                ASSERT_NE(nullptr, wrapper);
                inner = wrapper->wrapped_transceiver();
                // Checked apart from the wrapper, because moving a QObject takes along only its
                // children, and the wrapped rig could be left behind.
                EXPECT_EQ(expected_thread, inner->thread());
            } else {
                EXPECT_EQ(nullptr, dynamic_cast<EmulateSplitTransceiver *>(rig.get()));
            }
            // Stays null for the Hamlib kind, which matches the false in its table rows.
            TransceiverBase const *ptt_rig = nullptr;
            switch (c.kind) {
            case Kind::hamlib:
                EXPECT_NE(nullptr, dynamic_cast<HamlibTransceiver *>(inner));
                break;
            case Kind::hrd: {
                auto *hrd = dynamic_cast<HRDTransceiver *>(inner);
                ASSERT_NE(nullptr, hrd);
                ptt_rig = hrd->ptt_rig_for_testing();
                break;
            }
            case Kind::commander: {
                auto *commander = dynamic_cast<DXLabSuiteCommanderTransceiver *>(inner);
                ASSERT_NE(nullptr, commander);
                ptt_rig = commander->ptt_rig_for_testing();
                break;
            }
            }
            // Comparing the two flags catches a superfluous PTT rig as well as a lacking one.
            EXPECT_EQ(c.ptt_rig, nullptr != ptt_rig);
            if (ptt_rig) {
                EXPECT_NE(nullptr, dynamic_cast<HamlibTransceiver const *>(ptt_rig));
                EXPECT_EQ(expected_thread, ptt_rig->thread());
                // Qt refuses to move an object that has a parent, so each object of the chain has
                // to be without one.
                EXPECT_EQ(nullptr, ptt_rig->parent());
            }
            EXPECT_EQ(nullptr, rig->parent());
        }
    }
}

// Receives a rig's signals on the test thread.
struct QueuedRecorder : QObject
{
    std::vector<Transceiver::TransceiverState> updates;
    std::vector<QString> failures;
    int finished = 0;
    // The thread that ran the latest update handler; null until an update arrives.
    QThread *update_thread = nullptr;

    // Passing this as the context makes the handlers run on the recorder's thread. Without it they
    // would run on the emitting rig thread and change the vectors while the test reads them.
    void attach(Transceiver *rig)
    {
        connect(rig, &Transceiver::update, this, [this](Transceiver::TransceiverState const &s, unsigned) {
            updates.push_back(s);
            update_thread = QThread::currentThread();
        });
        connect(rig, &Transceiver::failure, this, [this](QString const &r) { failures.push_back(r); });
        connect(rig, &Transceiver::finished, this, [this] { ++finished; });
    }
};

// A chain made by the factory on a thread of its own, its signals received on the test thread.
// At the end of the scope the thread is stopped and then the chain deleted.
struct ChainOnThread
{
    // Once created, the rig belongs to the running thread and must be called through invokeMethod.
    // Connecting here loses nothing, as start() is requested only later.
    ChainOnThread(TransceiverFactory &factory, RigParams::ParameterPack const &p)
    {
        thread.start();
        rig = factory.create(p, &thread);
        rec.attach(rig.get());
    }
    // A rig must not be deleted here while its own thread may still be handling its events, hence
    // the wait. Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~ChainOnThread()
    {
        thread.quit();
        thread.wait();
        rig.reset();
    }
    // An update or a failure has come within 5 s.
    bool answered()
    {
        // Any recorded update counts, even an old one, so clear rec.updates before sending the
        // next request.
        return waitFor([&] { return !rec.updates.empty() || !rec.failures.empty(); });
    }

    QThread thread;
    std::unique_ptr<Transceiver> rig;
    QueuedRecorder rec;
};

TEST_F(FactoryTest, CommanderChainWorksOnTheRigThread)
{
    use_english_numbers();
    // A static setting, not one of a single rig, so it is made before the chain exists and reset
    // at the end of the test.
    DXLabSuiteCommanderTransceiver::set_timing({2000, 1000, 10});
    FakeCommander fake;
    ASSERT_NE(0, fake.start());
    auto p = params("DX Lab Suite Commander", RigParams::PTT_method_VOX, RigParams::split_mode_emulate);
    p.network_port = fake.server_text();
    ChainOnThread chain{*factory, p};
    auto &rec = chain.rec;
    auto *r = chain.rig.get();

    // Queued to the rig thread and returns at once; the outcome is known only from the signals.
    QMetaObject::invokeMethod(r, [r] { r->start(1); });
    ASSERT_TRUE(chain.answered());
    // answered() is also true after a failure, so this check comes before updates.back(), which
    // needs an element. The streamed front() is evaluated only if the assertion fails.
    ASSERT_TRUE(rec.failures.empty()) << rec.failures.front().toStdString();
    EXPECT_TRUE(rec.updates.back().online);
    EXPECT_EQ(QThread::currentThread(), rec.update_thread);

    // Keyed in emulated split: the rig itself goes to the transmit frequency.
    auto request = rig_request(14074000, 14075500, Transceiver::UNK, true);
    request.split = Transceiver::TransceiverState::on;
    rec.updates.clear();
    // The request is captured by value because the lambda runs later on the other thread.
    QMetaObject::invokeMethod(r, [r, request] { r->set(request, 2); });
    ASSERT_TRUE(chain.answered());
    ASSERT_TRUE(rec.failures.empty()) << rec.failures.front().toStdString();
    // The two sides must differ: the fake is tuned to 14075500 with split off, while the update
    // still reports 14074000 receive, 14075500 transmit and split on.
    EXPECT_EQ(14075500u, fake.state().rx_frequency);
    EXPECT_FALSE(fake.state().split);
    EXPECT_EQ(14074000u, rec.updates.back().rx_frequency);
    EXPECT_EQ(14075500u, rec.updates.back().tx_frequency);
    EXPECT_EQ(Transceiver::TransceiverState::on, rec.updates.back().split);
    EXPECT_TRUE(rec.updates.back().ptt);

    QMetaObject::invokeMethod(r, [r] { r->stop(); });
    // Wait for finished before the scope ends, or the thread could quit before the queued stop()
    // has run.
    ASSERT_TRUE(waitFor([&] { return rec.finished > 0; }));
    DXLabSuiteCommanderTransceiver::set_timing({});
}

TEST_F(FactoryTest, HrdChainWorksOnTheRigThread)
{
    QTemporaryDir data_dir;
    // Set before the rig is made, so that data written below the user's data directory lands in
    // the temporary one, which is removed with data_dir.
    qputenv("XDG_DATA_HOME", data_dir.path().toLocal8Bit());
    HRDTransceiver::set_timing({2000, 1000});
    FakeHrd fake;
    ASSERT_NE(0, fake.start());
    auto p = params("Ham Radio Deluxe", RigParams::PTT_method_CAT, RigParams::split_mode_rig);
    p.network_port = fake.server_text();
    ChainOnThread chain{*factory, p};
    auto &rec = chain.rec;
    auto *r = chain.rig.get();
    QMetaObject::invokeMethod(r, [r] { r->start(1); });
    ASSERT_TRUE(chain.answered());
    ASSERT_TRUE(rec.failures.empty()) << rec.failures.front().toStdString();
    rec.updates.clear();
    QMetaObject::invokeMethod(r, [r] { r->set(rig_request(7074000, 0, Transceiver::UNK, true), 2); });
    ASSERT_TRUE(chain.answered());
    EXPECT_TRUE(rec.failures.empty());
    // With the CAT method there is no separate PTT rig, so keying has to show on the fake itself.
    EXPECT_TRUE(fake.button("TX"));
    EXPECT_EQ(7074000u, fake.panel().vfo_a);
    QMetaObject::invokeMethod(r, [r] { r->stop(); });
    ASSERT_TRUE(waitFor([&] { return rec.finished > 0; }));
    // Nothing has unkeyed the rig since set(), so stop() itself must have released the
    // transmitter.
    EXPECT_FALSE(fake.button("TX"));
    HRDTransceiver::set_timing({});
}

} // namespace
