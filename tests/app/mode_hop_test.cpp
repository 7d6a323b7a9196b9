// The submode set-up, the output attenuation memory with the end of a tune tone, and the
// band-hopping schedule of the real main window on the test clock.
#include "DriftingDateTime.h"
#include "LogBook.h"
#include "SelfDestructMessageBox.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "qt_wait.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

// Drives a real main window on a clock the tests set by hand, and checks how submode, output
// attenuation, tuning and scheduled band changes alter its state. ClockWindow writes the settings,
// installs the clock and starts the window, in that order. The tests then write window members
// directly, call the slot or method under test themselves, and read back members, widgets and
// signal spies. In the schedule tests, row() builds the entries, at() picks the moment, and the
// band-hop methods are called against that pair.
struct ClockWindow
{
    explicit ClockWindow(QVariantMap const &keys = {})
    {
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            f.setKey(it.key(), it.value());
        // The lambda reads the clock member through this, so it must be installed before start()
        // for the window to come up on test time, and removed by the destructor before the members
        // go.
        DriftingDateTime::setSystemClockForTesting([this] { return clock.load(); });
        w = &f.start();
        // With both timers stopped, their timeouts cannot change the window while a test lets the
        // event loop run.
        w->m_guiTimer.stop();
        w->m_minuteTimer.stop();
    }
    ~ClockWindow() { DriftingDateTime::setSystemClockForTesting({}); }

    // 2024-05-01 at a time of day (UTC).
    void at(int h, int m, int s = 0, int ms = 0)
    {
        // For example, at(9, 0) stores 1714554000000, nine hours after midnight UTC on that date.
        clock = QDateTime{QDate{2024, 5, 1}, QTime{h, m, s, ms}, Qt::UTC}.toMSecsSinceEpoch();
    }

    // Starts at 2024-05-01 12:00 UTC. Declared before the fixture, so it is destroyed after the
    // window that reads it.
    std::atomic<qint64> clock{1714564800000};
    WindowFixture f;
    UI_Constructor *w = nullptr;
};

TEST(SubmodeSetup, FollowsTheCheckedActionAndResizesTheDetector)
{
    ClockWindow cw;
    auto &w = *cw.w;
    QSignalSpy fft{&w, &UI_Constructor::FFTSize};
    struct Case
    {
        QAction *action;
        int submode;
    };
    // The null action stands for nothing being checked, which must fall back to Normal.
    Case const cases[] = {{nullptr, Varicode::Normal},
                          {w.ui->actionModeZELFast, Varicode::Fast},
                          {w.ui->actionModeZELTurbo, Varicode::Turbo},
                          {w.ui->actionModeZELSlow, Varicode::Slow},
                          {w.ui->actionModeZELUltra, Varicode::Ultra},
                          {w.ui->actionModeZELNormal, Varicode::Normal}};
    for (auto const &c : cases) {
        SCOPED_TRACE(c.submode);
        // Clearing the five actions first leaves at most one checked, so a case cannot inherit the
        // choice of the one before it.
        for (auto *a : {w.ui->actionModeZELNormal, w.ui->actionModeZELFast, w.ui->actionModeZELTurbo,
                        w.ui->actionModeZELSlow, w.ui->actionModeZELUltra})
            a->setChecked(false);
        if (c.action)
            c.action->setChecked(true);
        // Counted after the actions have been changed, so the one additional signal expected below
        // comes from setupZEL() alone.
        int const before = int(fft.size());
        // Needs some text beforehand; otherwise the check for an empty label would pass without
        // setupZEL() clearing it.
        w.m_lastTxLabel.setText("Last Tx: X");
        w.setupZEL();
        EXPECT_EQ(w.m_nSubMode, c.submode);
        EXPECT_EQ(w.m_TRperiod, ZEL::Submode::period(c.submode));
        EXPECT_EQ(w.m_FFTSize, 3096u);
        ASSERT_EQ(int(fft.size()), before + 1);
        EXPECT_EQ(fft.last().at(0).toUInt(), 3096u);
        EXPECT_TRUE(w.m_lastTxLabel.text().isEmpty());
    }
    EXPECT_EQ(ZEL::Submode::period(Varicode::Normal), 15);
}

TEST(SubmodeSetup, ModeSwitchesReadTheCountryFileOnce)
{
    ClockWindow cw;
    auto &w = *cw.w;
    quint64 const loads = w.m_logBook->countryFileLoads();
    quint64 const logLoads = w.m_logBook->logFileLoads();
    EXPECT_EQ(loads, 1u) << "at start";
    EXPECT_EQ(logLoads, 1u) << "at start";
    // Eighteen mode changes in total. HB is triggered last in each round, right after Normal, and
    // the submode must still be Normal afterwards.
    for (int round = 0; round < 3; ++round)
        for (QAction *a : {w.ui->actionModeZELFast, w.ui->actionModeZELTurbo, w.ui->actionModeZELSlow,
                           w.ui->actionModeZELUltra, w.ui->actionModeZELNormal, w.ui->actionModeZELHB})
            a->trigger();
    EXPECT_EQ(w.m_nSubMode, Varicode::Normal);
    EXPECT_EQ(w.m_logBook->countryFileLoads(), loads);
    EXPECT_EQ(w.m_logBook->logFileLoads(), logLoads) << "nor the log";

    // A contact another program appends to the log counts from the next set-up on.
    EXPECT_FALSE(w.m_logBook->hasWorkedBefore("G4ABC", ""));
    QFile log{QDir{cw.f.dataDir()}.absoluteFilePath("quorvex_log.adi")};
    // Must be asked before open(), because opening for append creates a missing file. A new file
    // gets a header ending in <eoh> ahead of its first record.
    bool const fresh = !log.exists();
    ASSERT_TRUE(log.open(QIODevice::Append));
    if (fresh)
        log.write("Quorvex ADIF Export<eoh>\n");
    log.write("<call:5>G4ABC <band:3>20m <eor>\n");
    log.close();
    // The same call was unknown before this trigger, so the mode change is what brings the
    // appended record in, while the country file count stays as it was.
    w.ui->actionModeZELFast->trigger();
    EXPECT_TRUE(w.m_logBook->hasWorkedBefore("G4ABC", ""));
    EXPECT_EQ(w.m_logBook->countryFileLoads(), loads);
}

TEST(AttenuationMemory, SendingMemoryPerBand)
{
    ClockWindow cw{{{"Configuration/pwrBandTxMemory", true}}};
    auto &w = *cw.w;
    auto *slider = w.ui->outAttenuation;
    // The band is set before the slider moves, because the value is recorded under the current
    // band.
    w.m_currentBand = "20m";
    slider->setValue(120);
    EXPECT_EQ(w.m_txPowerMemory.value("20m").toInt(), 120);
    // A band with a remembered value moves the slider there; one without records the present one.
    w.m_txPowerMemory["40m"] = 60;
    w.m_currentBand = "40m";
    w.band_changed();
    EXPECT_EQ(slider->value(), 60);
    // 80m has no entry, so the slider stays at the 60 left by 40m, and that 60 becomes the entry
    // for 80m.
    w.m_currentBand = "80m";
    w.band_changed();
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(w.m_txPowerMemory.value("80m").toInt(), 60);
    // While tuning the sending memory neither records nor moves.
    w.m_tuning = true;
    // The slider goes to 30 but the entry for 80m must stay 60, since m_tuning is set.
    slider->setValue(30);
    EXPECT_EQ(w.m_txPowerMemory.value("80m").toInt(), 60);
    w.m_tuning = false;
}

// The end of a tune tone swaps back to the sending attenuation; a band without one keeps the
// slider where it was (never 0 dB, full drive) and gains no entry.
TEST(AttenuationMemory, EndOfTuningNeverLandsAtFullDrive)
{
    struct Case
    {
        char const *name;
        bool hasTxEntry;
        int tuneValue, expected;
    };
    // Both cases tune at 150. Without a sending entry the slider ends at 150; with an entry of 210
    // it ends at 210.
    for (auto const &c : {Case{"no sending entry", false, 150, 150}, Case{"sending entry", true, 150, 210}}) {
        SCOPED_TRACE(c.name);
        ClockWindow cw{{{"Configuration/pwrBandTxMemory", true}, {"Configuration/pwrBandTuneMemory", true}}};
        auto &w = *cw.w;
        w.m_currentBand = "20m";
        w.m_txPowerMemory.clear();
        w.m_tunePowerMemory.clear();
        if (c.hasTxEntry)
            w.m_txPowerMemory["20m"] = 210;
        // Set before the slider moves, so that 150 lands in the tune memory and not in the sending
        // memory.
        w.m_tuning = true;
        w.ui->outAttenuation->setValue(c.tuneValue);
        EXPECT_EQ(w.m_tunePowerMemory.value("20m").toInt(), c.tuneValue);
        w.m_tuning = false;
        w.end_tuning();
        EXPECT_EQ(w.ui->outAttenuation->value(), c.expected);
        // A missing entry read with value().toInt() gives 0, so a swap that does not look for the
        // entry first would end up here.
        EXPECT_NE(w.ui->outAttenuation->value(), 0);
        EXPECT_EQ(w.m_txPowerMemory.contains("20m"), c.hasTxEntry);
        EXPECT_EQ(w.m_tunePowerMemory.value("20m").toInt(), c.tuneValue); // the swap itself is not recorded
    }
}

TEST(Tuning, StopReleasesTheToneAndTheButton)
{
    ClockWindow cw;
    auto &w = *cw.w;
    QSignalSpy tune{&w, &UI_Constructor::tune};
    w.ui->tuneButton->setChecked(true);
    // The tuning state is put together by hand, so the single tune signal counted below comes from
    // stop_tuning().
    w.m_tuneButtonDown = true;
    w.m_tuning = true;
    w.stop_tuning();
    EXPECT_FALSE(w.m_tuning);
    EXPECT_FALSE(w.ui->tuneButton->isChecked());
    ASSERT_EQ(tune.size(), 1);
    EXPECT_FALSE(tune.first().at(0).toBool());
    EXPECT_TRUE(w.m_tuneTimer.isActive()); // the end of tuning follows 250 ms later
    // By now m_tuning is false, and a repeated stop must not send a second release.
    w.stop_tuning();
    EXPECT_EQ(tune.size(), 1); // released once
}

// The end's seconds and milliseconds come before the start's in the parameter list. The date is
// 2000-01-01 while the clock stands in 2024, so a row can match by time of day alone.
StationList::Station row(int fromH, int fromM, int toH, int toM, Radio::Frequency f, int toS = 0, int toMs = 0,
                         int fromS = 0, int fromMs = 0)
{
    StationList::Station s;
    s.band_name_ = "x";
    s.frequency_ = f;
    s.switch_at_ = QDateTime{QDate{2000, 1, 1}, QTime{fromH, fromM, fromS, fromMs}, Qt::UTC};
    s.switch_until_ = QDateTime{QDate{2000, 1, 1}, QTime{toH, toM, toS, toMs}, Qt::UTC};
    return s;
}

TEST(BandHop, WhichRowApplies)
{
    ClockWindow cw;
    auto &w = *cw.w;
    struct Case
    {
        char const *name;
        StationList::Stations rows;
        QTime now;
        Radio::Frequency expected; // 0: none
    };
    // Both ends of a row count: at 12:00 the rows 08:00-12:00 and 12:00-20:00 both apply, and the
    // later start gives 14078000. A row from 22:00 to 02:00 wraps past midnight, so it holds at
    // 23:30 and 01:00 but not at 03:00. A row whose start equals its end holds for that one
    // millisecond.
    Case const cases[] = {
        {"overlap: the later switch-at wins",
         {row(12, 0, 20, 0, 14078000), row(8, 0, 12, 0, 7078000)},
         QTime{12, 0},
         14078000},
        {"before the overlap", {row(8, 0, 12, 0, 7078000), row(12, 0, 20, 0, 14078000)}, QTime{11, 59, 59}, 7078000},
        {"across midnight, evening", {row(22, 0, 2, 0, 3578000)}, QTime{23, 30}, 3578000},
        {"across midnight, morning", {row(22, 0, 2, 0, 3578000)}, QTime{1, 0}, 3578000},
        {"across midnight, after", {row(22, 0, 2, 0, 3578000)}, QTime{3, 0}, 0},
        {"instant row, exact", {row(9, 0, 9, 0, 10130000, 0, 500, 0, 500)}, QTime{9, 0, 0, 500}, 10130000},
        {"instant row, a millisecond late", {row(9, 0, 9, 0, 10130000, 0, 500, 0, 500)}, QTime{9, 0, 0, 501}, 0},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        w.m_config->stations()->station_list(c.rows);
        cw.at(c.now.hour(), c.now.minute(), c.now.second(), c.now.msec());
        auto const candidate = w.bandHopCandidate();
        // No candidate is mapped to 0 so that it can be compared with the expected column.
        EXPECT_EQ(candidate ? candidate->frequency_ : 0, c.expected);
    }
}

// The prompt: Ok moves the dial; Cancel keeps it and the same row stays quiet afterwards.
TEST(BandHop, PromptOkAndCancel)
{
    // Each answer gets its own window, so the hop remembered after OK cannot silence the prompt in
    // the Cancel run.
    for (QString const answer : {"OK", "Cancel"}) {
        SCOPED_TRACE(answer.toStdString());
        ClockWindow cw{{{"Configuration/AutoSwitchBands", true}}};
        auto &w = *cw.w;
        cw.f.guard().hold(true);
        w.show();
        // Dial and rig both start on 14078000, away from the scheduled 7078000, so there is a
        // change to ask about.
        w.m_freqNominal = 14078000;
        w.m_rigState.rx_frequency = 14078000;
        w.m_config->stations()->station_list({row(8, 0, 12, 0, 7078000)});
        cw.at(9, 0);
        w.tryBandHop();
        auto *box = w.findChild<SelfDestructMessageBox *>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Scheduled Frequency Change");
        EXPECT_TRUE(box->text().contains("7.078000 MHz")) << box->text().toStdString();
        EXPECT_TRUE(box->counting());
        if (answer == "OK")
            qvtest::saveScreenshot(box, "band_hop_prompt");
        // The due flag is cleared and the frequency remembered while the prompt is still open,
        // before an answer is given.
        EXPECT_FALSE(w.m_bandHopCheckDue);
        EXPECT_EQ(w.m_lastBandHopFrequency, 7078000u);
        box->button(answer == "OK" ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        EXPECT_EQ(w.m_freqNominal, answer == "OK" ? 7078000u : 14078000u);
        // OK makes the check due again; Cancel leaves it off, which is the state the second
        // tryBandHop() below starts from.
        EXPECT_EQ(w.m_bandHopCheckDue, answer == "OK");
        // Deferred deletes are sent explicitly until the box is gone; otherwise the next
        // findChild() could find the old box and take it for a new prompt.
        ASSERT_TRUE(qvtest::waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the box is deleted later
            return w.findChild<SelfDestructMessageBox *>() == nullptr;
        }));
        if (answer == "Cancel") {
            w.tryBandHop(); // the next period start: the cancelled row does not ask again
            EXPECT_EQ(w.findChild<SelfDestructMessageBox *>(), nullptr);
        }
        cw.f.guard().hold(false);
    }
}

TEST(BandHop, NoPromptWhenOffQueuedOrAlreadyThere)
{
    struct Case
    {
        char const *name;
        bool autoSwitch, queued;
        Radio::Frequency rigOn;
    };
    // Each case breaks one condition for the prompt: the setting is off, two frames are queued, or
    // the rig is already on the row's 7078000.
    for (auto const &c : {Case{"switching off", false, false, 14078000}, Case{"message queued", true, true, 14078000},
                          Case{"already there", true, false, 7078000}}) {
        SCOPED_TRACE(c.name);
        ClockWindow cw{{{"Configuration/AutoSwitchBands", c.autoSwitch}}};
        auto &w = *cw.w;
        w.m_rigState.rx_frequency = c.rigOn;
        w.m_txFrameCount = c.queued ? 2 : 0;
        w.m_config->stations()->station_list({row(8, 0, 12, 0, 7078000)});
        cw.at(9, 0);
        w.tryBandHop();
        // The prompt test finds its box straight after the same call, so finding none here needs
        // no waiting.
        EXPECT_EQ(w.findChild<SelfDestructMessageBox *>(), nullptr);
        w.m_txFrameCount = 0;
    }
}

TEST(BandHop, ManualHopWhileNotMonitoringOnlySetsTheDial)
{
    ClockWindow cw;
    auto &w = *cw.w;
    w.on_monitorButton_clicked(false);
    // Cleared first, so that finding it true afterwards shows that the manual hop set it.
    w.m_bandHopCheckDue = false;
    // With no offset, the transmit frequency is expected to equal the dial.
    w.m_XIT = 0;
    // The row covers just 00:00 while the clock stands at 12:00: a manual hop applies whatever the
    // row's times say.
    w.manualBandHop(row(0, 0, 0, 0, 10130000));
    EXPECT_TRUE(w.m_bandHopCheckDue);
    EXPECT_EQ(w.m_lastBandHopFrequency, 10130000u);
    EXPECT_EQ(w.m_freqNominal, 10130000u);
    EXPECT_EQ(w.m_freqTxNominal, 10130000u);
    // Queued: nothing at all.
    w.m_txFrameCount = 1;
    // One queued frame is enough to block the hop, so the dial stays on 10130000.
    w.manualBandHop(row(0, 0, 0, 0, 7078000));
    EXPECT_EQ(w.m_freqNominal, 10130000u);
    w.m_txFrameCount = 0;
}

} // namespace
