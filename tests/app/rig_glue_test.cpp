// The rig glue of the real main window against a private rigctld (Hamlib's dummy rig) reached as
// "Hamlib NET rigctl": the band taken up at the start, outside dial changes, the dial buttons,
// split operation, the split indicator and a rig that goes away. Dial arithmetic edge cases run
// without a rig.
#include "Configuration.h"
#include "Styles.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "rig_daemon.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

// A window on its own rigctld, polled every second with the rig cache off.
struct RigWindow
{
    explicit RigWindow(QVariantMap const &keys = {})
    {
        QDir{}.mkpath(f.root() + "/config/qv-window-test");
        QFile json{f.root() + "/config/qv-window-test/hamlib_settings.json"};
        if (json.open(QIODevice::WriteOnly))
            json.write(R"({"config": {"cache_timeout": 0}})");
        json.close();
        f.useRigDaemon(daemon.port());
        f.setKey("Configuration/Polling", 1);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            f.setKey(it.key(), it.value());
    }

    bool online()
    {
        w = &f.start();
        return qvtest::waitFor([&] { return w->m_rigState.online && w->m_monitoring; }, 60000);
    }

    // The rig is tuned from outside; waits until the window's band follows.
    bool tuneFromOutside(qvtest::DaemonClient &c, QByteArray const &hz, QString const &band)
    {
        c.ask("F " + hz);
        return qvtest::waitFor(
            [&] { return w->m_rigState.rx_frequency == hz.toULongLong() && w->m_currentBand == band; }, 30000);
    }

    qvtest::RigDaemon daemon{1};
    WindowFixture f;
    UI_Constructor *w = nullptr;
};

// Answers the rig's error box with `answer`, up to four boxes in all; other boxes (a sound device
// the machine lacks) are dismissed, and so is the rig's box when `answer` returns false.
void answerRigErrorBoxes(RigWindow &r, std::function<bool(QWidget *)> const &answer)
{
    qvtest::answerBoxesSaying(r.f.guard(), "Rig Control Error", answer);
}

#define NEED_RIGCTLD()                                                                                                 \
    if (qvtest::RigDaemon::program().isEmpty())                                                                        \
    GTEST_SKIP() << "rigctld is not installed"

TEST(RigGlue, OutsideDialChangeMovesTopBarAndBandKeepingTheTypedText)
{
    NEED_RIGCTLD();
    RigWindow r;
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    qvtest::DaemonClient c{r.daemon.port()};
    ASSERT_TRUE(c.connected);
    ASSERT_TRUE(r.tuneFromOutside(c, "14078000", "20m"));
    EXPECT_EQ(w.ui->currentFreq->text(), Radio::pretty_frequency_MHz_string(Radio::Frequency(14078000), QLocale{}));
    EXPECT_EQ(w.m_freqNominal, 14078000u);
    EXPECT_EQ(w.m_lastLoggedDialFrequency, 14078000u);

    // Heard on 20m, and a message being typed.
    UI_Constructor::ActivityDetail heard;
    heard.offset = 1700;
    heard.text = "K2XYZ: HELLO";
    heard.utcTimestamp = QDateTime::currentDateTimeUtc();
    w.m_bandActivity[1700].append(heard);
    UI_Constructor::CallDetail call;
    call.call = "K2XYZ";
    call.offset = 1700;
    w.m_callActivity.insert("K2XYZ", call);
    w.ui->extFreeTextMsgEdit->setPlainText("TYPED SO FAR");

    ASSERT_TRUE(r.tuneFromOutside(c, "7078000", "40m"));
    EXPECT_EQ(w.ui->currentFreq->text(), Radio::pretty_frequency_MHz_string(Radio::Frequency(7078000), QLocale{}));
    EXPECT_TRUE(w.m_bandActivity.isEmpty());
    EXPECT_TRUE(w.m_callActivity.isEmpty());
    ASSERT_TRUE(w.m_bandActivityByBand.contains("20m"));
    EXPECT_EQ(w.m_bandActivityByBand["20m"].value(1700).size(), 1);
    EXPECT_TRUE(w.m_callActivityByBand["20m"].contains("K2XYZ"));
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText(), "TYPED SO FAR");
    EXPECT_FALSE(w.ui->extFreeTextMsgEdit->isReadOnly());

    // More reports on the same band swap nothing; going back restores the 20m activity.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_rigState.rx_frequency == 7078000u; }));
    c.ask("F 7080000");
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_rigState.rx_frequency == 7080000u; }, 30000));
    EXPECT_EQ(w.m_currentBand, "40m");
    ASSERT_TRUE(r.tuneFromOutside(c, "14078000", "20m"));
    EXPECT_EQ(w.m_bandActivity.value(1700).size(), 1);
    EXPECT_TRUE(w.m_callActivity.contains("K2XYZ"));
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText(), "TYPED SO FAR");
}

// The window starts on a dial whose band holds saved call activity. With the rig already on that
// dial, its first report takes up the band: the rig reports changes only, so another report may
// come late or never. When monitoring moves the rig to the dial last used, the report of that dial
// takes up the band, never the one of the dial it is leaving.
TEST(RigGlue, SavedCallActivityOfTheStartBandIsBackAtTheReportOfItsDial)
{
    NEED_RIGCTLD();
    struct Case
    {
        char const *name;
        QByteArray rigDial;
        bool monitorLastUsed;
    };
    // What the window shows after an online report.
    struct Seen
    {
        Radio::Frequency dial;
        QString band;
        bool listed;
    };
    for (auto const &c : {Case{"rig already on the start dial", "14078000", false},
                          Case{"monitoring moves the rig to the dial last used", "7078000", true}}) {
        SCOPED_TRACE(c.name);
        QList<Seen> seen; // outlives the window
        RigWindow r{{{"Configuration/MonitorLastUsed", c.monitorLastUsed}, {"Common/DialFreq", 14078000}}};
        ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
        qvtest::DaemonClient rig{r.daemon.port()};
        ASSERT_TRUE(rig.connected);
        rig.ask("F " + c.rigDial);
        ASSERT_EQ(rig.one("f"), c.rigDial);

        qint64 const now = QDateTime::currentMSecsSinceEpoch();
        QDir{}.mkpath(r.f.dataDir());
        QFile state{QDir{r.f.dataDir()}.absoluteFilePath("activity-state.json")};
        ASSERT_TRUE(state.open(QFile::WriteOnly));
        state.write(R"({"configurations":{"Default":{"savedAt":)" + QByteArray::number(now - 60000) +
                    R"(,"bands":{"20m":{"callActivity":[{"key":"W2XYZ","call":"W2XYZ","grid":"EM10",)"
                    R"("offset":1500,"snr":-10,"submode":0,"time":)" +
                    QByteArray::number(now - 120000) + R"(}]}}}}})");
        state.close();

        auto &w = r.f.start();
        r.w = &w;
        ASSERT_FALSE(w.ui->readFreq->property("state").isValid()) << "a rig report was handled before the test saw it";
        // Connected after the window's own slot, so it runs once the window has handled the report.
        QObject::connect(w.m_config.get(), &Configuration::transceiver_update, &w,
                         [&](Transceiver::TransceiverState const &s) {
                             if (!s.online)
                                 return;
                             bool listed = false;
                             for (int row = 0; row < w.ui->tableWidgetCalls->rowCount(); ++row)
                                 if (auto const *item = w.ui->tableWidgetCalls->item(row, 1))
                                     listed = listed || item->text() == "W2XYZ";
                             seen.append({w.dialFrequency(), w.m_currentBand, listed});
                         });
        ASSERT_TRUE(qvtest::waitFor([&] { return !seen.isEmpty() && seen.last().dial == 14078000u; }, 60000))
            << r.daemon.log().toStdString();

        EXPECT_EQ(seen.first().dial, c.rigDial.toULongLong());
        if (c.monitorLastUsed) {
            EXPECT_TRUE(seen.first().band.isEmpty()) << seen.first().band.toStdString(); // not 40m
        } else {
            EXPECT_EQ(seen.first().band.toStdString(), "20m");
            EXPECT_TRUE(seen.first().listed);
        }
        EXPECT_EQ(seen.last().band.toStdString(), "20m");
        EXPECT_TRUE(seen.last().listed);
        EXPECT_TRUE(w.m_callActivity.contains("W2XYZ"));
    }
}

TEST(RigGlue, DialButtonsReachTheRig)
{
    NEED_RIGCTLD();
    RigWindow r;
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    qvtest::DaemonClient c{r.daemon.port()};
    ASSERT_TRUE(c.connected);
    ASSERT_TRUE(r.tuneFromOutside(c, "14078000", "20m"));
    QTest::mouseClick(w.ui->dialFreqUpButton, Qt::LeftButton);
    EXPECT_EQ(w.m_freqNominal, 14078250u);
    EXPECT_TRUE(qvtest::waitFor([&] { return c.one("f") == "14078250"; }, 30000));
    QTest::mouseClick(w.ui->dialFreqDownButton, Qt::LeftButton);
    QTest::mouseClick(w.ui->dialFreqDownButton, Qt::LeftButton);
    EXPECT_TRUE(qvtest::waitFor([&] { return c.one("f") == "14077750"; }, 30000));
    EXPECT_TRUE(qvtest::waitFor([&] { return w.dialFrequency() == 14077750u; }, 30000));
}

TEST(RigGlue, SplitOperationShiftsTheTransmitDial)
{
    NEED_RIGCTLD();
    RigWindow r{{{"Configuration/SplitMode", "split_mode_rig"}}};
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    ASSERT_TRUE(w.m_config->split_mode());
    qvtest::DaemonClient c{r.daemon.port()};
    ASSERT_TRUE(c.connected);
    ASSERT_TRUE(r.tuneFromOutside(c, "14078000", "20m"));
    QSignalSpy tx{&w, &UI_Constructor::transmitFrequency};
    w.changeFreq(1234); // the waterfall feeds the offset back into setXIT
    EXPECT_EQ(w.m_freq, 1234);
    EXPECT_EQ(w.m_XIT, 500);
    EXPECT_EQ(w.m_freqTxNominal, 14077500u);
    ASSERT_FALSE(tx.isEmpty());
    EXPECT_EQ(tx.last().at(0).toDouble(), 1734.0);
    EXPECT_TRUE(qvtest::waitFor([&] { return c.one("i") == "14077500"; }, 30000));
    EXPECT_EQ(c.one("f"), "14078000");
}

// Split operation with transmit frequency changes allowed: while a transmission is on the air the
// tick shows the transmit audio frequency (offset + XIT) on the top bar's offset slider. Showing
// it moves neither the operator's offset, nor the XIT, nor the rig's transmit dial.
TEST(RigGlue, TheTickShowingTheTransmitFrequencyOnTheSliderKeepsTheSplitTransmission)
{
    NEED_RIGCTLD();
    RigWindow r{{{"Configuration/SplitMode", "split_mode_rig"}, {"Configuration/TxQSYAllowed", true}}};
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    ASSERT_TRUE(w.m_config->split_mode());
    ASSERT_TRUE(w.m_config->tx_qsy_allowed());
    qvtest::DaemonClient c{r.daemon.port()};
    ASSERT_TRUE(c.connected);
    ASSERT_TRUE(r.tuneFromOutside(c, "14078000", "20m"));
    w.changeFreq(1234);
    ASSERT_EQ(w.m_XIT, 500);
    ASSERT_TRUE(qvtest::waitFor([&] { return c.one("i") == "14077500"; }, 30000));
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_splitActive; }, 30000)) << "the rig never reported split on";

    QSignalSpy audio{&w, &UI_Constructor::transmitFrequency};
    int ticks = 0;
    w.m_tickStepDone = [&](char const *step) {
        if (w.m_transmitting && std::strcmp(step, "dial frequency") == 0)
            ++ticks;
    };
    w.on_tuneButton_clicked(true);
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_transmitting && w.m_rigState.ptt; }, 30000))
        << r.daemon.log().toStdString();
    ASSERT_TRUE(qvtest::waitFor([&] { return ticks >= 3; }, 60000));
    EXPECT_EQ(w.m_freq, 1234);
    EXPECT_EQ(w.m_XIT, 500);
    EXPECT_EQ(w.m_freqTxNominal, 14077500u);
    EXPECT_EQ(w.m_offsetSlider->slider->value(), 1734) << "the slider shows offset + XIT while sending split";
    for (auto const &args : audio)
        EXPECT_EQ(args.at(0).toDouble(), 1734.0);
    w.m_tickStepDone = {};
    w.on_stopTxButton_clicked();
    // The rig takes its commands in order: once it reports PTT off, whatever the ticks sent has
    // reached it.
    EXPECT_TRUE(qvtest::waitFor([&] { return !w.m_transmitting && !w.m_rigState.ptt; }, 30000));
    EXPECT_EQ(c.one("i").toStdString(), "14077500");
    EXPECT_EQ(w.m_freq, 1234);
}

// An offset picked on the waterfall above 3000 Hz stays as picked and the slider shows it; only
// the operator's own move of the slider changes the offset.
TEST(RigGlue, OffsetSliderShowsEveryWaterfallOffsetAndOnlyTheOperatorMovesIt)
{
    WindowFixture f;
    auto &w = f.start();
    ASSERT_NE(w.m_offsetSlider, nullptr);
    QSlider *slider = w.m_offsetSlider->slider;
    for (int picked : {3001, 4000, 5000}) {
        SCOPED_TRACE(picked);
        emit w.m_wideGraph->changeFreq(picked); // as a click on the waterfall
        EXPECT_EQ(w.m_freq, picked);
        EXPECT_EQ(slider->value(), picked);
        EXPECT_EQ(w.m_offsetSlider->valueLabel->text().toStdString(), std::to_string(picked) + " Hz");
    }
    // Set from code, the slider changes nothing of its own accord.
    w.setFreq(4000);
    EXPECT_EQ(slider->value(), 4000);
    w.m_freq = 2500; // as a store that did not go through the slider
    slider->setValue(3500);
    EXPECT_EQ(w.m_freq, 2500);
    w.setFreq(4000);
    // The operator's keys on the slider do move the offset, and the waterfall with it.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(w.m_freq, 3999);
    EXPECT_EQ(w.m_wideGraph->freq(), 3999);
    EXPECT_EQ(w.m_offsetSlider->valueLabel->text().toStdString(), "3999 Hz");
}

TEST(RigGlue, SplitStateFromTheRigRelabelsTheIndicator)
{
    NEED_RIGCTLD();
    RigWindow r;
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    qvtest::DaemonClient c{r.daemon.port()};
    ASSERT_TRUE(c.connected);
    EXPECT_TRUE(qvtest::waitFor([&] { return w.ui->readFreq->text() == "CAT"; }));
    EXPECT_EQ(w.ui->readFreq->property("state").toString(), "ok");
    c.ask("S 1 VFOB");
    EXPECT_TRUE(qvtest::waitFor([&] { return w.ui->readFreq->text() == "CAT/S"; }, 30000));
    EXPECT_TRUE(w.m_splitActive);
    c.ask("S 0 VFOA");
    EXPECT_TRUE(qvtest::waitFor([&] { return w.ui->readFreq->text() == "CAT"; }, 30000));
    EXPECT_FALSE(w.m_splitActive);
}

TEST(RigGlue, ALostRigIsReopenedSilentlyThenAskedAbout)
{
    NEED_RIGCTLD();
    struct Case
    {
        char const *answer;
        bool closes;
    };
    for (auto const &c : {Case{"Retry", false}, Case{"Cancel", true}}) {
        SCOPED_TRACE(c.answer);
        RigWindow r;
        ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
        ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
        auto &w = *r.w;
        w.show();
        // Other boxes (a sound device the machine lacks) are dismissed; the rig box gets the answer.
        // Before Retry the rig comes back, so the reopen it schedules finds it.
        QString const answer = c.answer;
        bool restarted = false;
        answerRigErrorBoxes(r, [&, answer](QWidget *d) {
            if (answer == "Retry")
                restarted = r.daemon.restart();
            return qvtest::clickButton(d, answer);
        });
        auto rigBoxes = [&] {
            QList<qvtest::ModalRecord> out;
            for (auto const &m : r.f.guard().seen())
                if (m.text == "Rig Control Error")
                    out << m;
            return out;
        };
        r.daemon.stop();
        // The first failure reopens silently; the reopen fails too and shows the box.
        ASSERT_TRUE(qvtest::waitFor([&] { return !rigBoxes().isEmpty(); }, 90000));
        auto const box = rigBoxes().first();
        EXPECT_EQ(rigBoxes().size(), 1);
        EXPECT_FALSE(box.detailedText.isEmpty());
        EXPECT_TRUE(box.buttons.contains("Configurations...")) << box.buttons.join('|').toStdString();
        EXPECT_EQ(w.ui->readFreq->property("state").toString().isEmpty(), false);
        EXPECT_TRUE(w.m_retryRigSilently);
        if (c.closes) {
            EXPECT_TRUE(qvtest::waitFor([&] { return !w.isVisible(); }));
        } else {
            // Retry reopens: the indicator shows the attempt, and the rig coming back is used.
            ASSERT_TRUE(restarted) << r.daemon.log().toStdString();
            EXPECT_TRUE(qvtest::waitFor([&] { return w.ui->readFreq->property("state").toString() == "ok"; }, 90000));
            EXPECT_TRUE(w.isVisible());
        }
    }
}

// A rig lost while the operator types (nothing being sent): through both failures, the silent
// reopen and the one that asks, the draft stays in the compose box and in the saved activity
// state, and so it does when the rig comes back on another band.
TEST(RigGlue, ALostRigLeavesTheDraftInTheComposeBox)
{
    NEED_RIGCTLD();
    RigWindow r;
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    w.show();
    {
        qvtest::DaemonClient c{r.daemon.port()};
        ASSERT_TRUE(c.connected);
        ASSERT_TRUE(r.tuneFromOutside(c, "14078000", "20m"));
    }
    auto *compose = w.ui->extFreeTextMsgEdit;
    QString const draft = QStringLiteral("A DRAFT TYPED WHILE THE RIG GOES AWAY");
    compose->setFocus();
    QTest::keyClicks(compose, draft);
    ASSERT_EQ(compose->toPlainText(), draft);
    auto const saved = [&] {
        w.saveScreenState();
        QFile file{w.screenStatePath()};
        if (!file.open(QIODevice::ReadOnly))
            return QString{};
        auto const entries = QJsonDocument::fromJson(file.readAll()).object().value("configurations").toObject();
        return entries.isEmpty() ? QString{} : entries.begin()->toObject().value("outgoingText").toString();
    };

    QStringList afterFailures, savedAfterFailures;
    QObject::connect(w.m_config.get(), &Configuration::transceiver_failure, &w, [&] {
        afterFailures << compose->toPlainText();
        savedAfterFailures << saved();
    });
    QString atBox, savedAtBox;
    bool answered = false, restarted = false;
    answerRigErrorBoxes(r, [&](QWidget *d) {
        if (answered)
            return false;
        answered = true;
        atBox = compose->toPlainText();
        savedAtBox = saved();
        restarted = r.daemon.restart(); // on its power-on dial, off 20 m
        return qvtest::clickButton(d, "Retry");
    });
    r.daemon.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return answered && afterFailures.size() == 2; }, 90000)) << afterFailures.size();
    EXPECT_EQ(atBox.toStdString(), draft.toStdString());
    EXPECT_EQ(savedAtBox.toStdString(), draft.toStdString());
    EXPECT_EQ(afterFailures, QStringList(2, draft));
    EXPECT_EQ(savedAfterFailures, QStringList(2, draft));

    ASSERT_TRUE(restarted) << r.daemon.log().toStdString();
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            return w.ui->readFreq->property("state").toString() == "ok" && w.m_rigState.rx_frequency != 14078000u &&
                   w.m_currentBand != "20m";
        },
        90000))
        << w.m_currentBand.toStdString() << " " << w.m_rigState.rx_frequency;
    EXPECT_EQ(compose->toPlainText().toStdString(), draft.toStdString());
    EXPECT_FALSE(compose->isReadOnly());
    EXPECT_EQ(saved().toStdString(), draft.toStdString());
}

// A message queued while the rig is lost (its error box up) stays queued, nothing is asked of the
// rig for it; once the rig is back the queue serves it.
TEST(RigGlue, AMessageQueuedWhileTheRigIsLostWaitsForIt)
{
    NEED_RIGCTLD();
    RigWindow r;
    ASSERT_TRUE(r.daemon.listening()) << r.daemon.log().toStdString();
    ASSERT_TRUE(r.online()) << r.daemon.log().toStdString();
    auto &w = *r.w;
    w.show();
    QString const text = QStringLiteral("K1ABC QUEUED IN THE OUTAGE");
    bool answered = false, restarted = false, held = false;
    answerRigErrorBoxes(r, [&](QWidget *d) {
        if (answered)
            return false;
        answered = true;
        w.enqueueMessage(100, text, -1, nullptr);
        w.processTxQueue();
        held = w.m_txQueue.size() == 1 && w.ui->extFreeTextMsgEdit->toPlainText().isEmpty() && !w.m_pttRequested;
        restarted = r.daemon.restart();
        return qvtest::clickButton(d, "Retry");
    });
    r.daemon.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return answered; }, 90000));
    EXPECT_TRUE(held) << "served while the rig was lost";
    ASSERT_TRUE(restarted) << r.daemon.log().toStdString();
    EXPECT_TRUE(qvtest::waitFor(
        [&] { return w.ui->extFreeTextMsgEdit->toPlainText().contains("QUEUED IN THE OUTAGE"); }, 90000))
        << w.ui->extFreeTextMsgEdit->toPlainText().toStdString();
    EXPECT_TRUE(w.m_txQueue.isEmpty());
}

// Dial arithmetic without a rig: steps and moves that would end at 0 Hz or below change nothing.
TEST(RigGlue, DialArithmeticNeverWraps)
{
    WindowFixture f;
    auto &w = f.start();
    struct Case
    {
        char const *name;
        Radio::Frequency dial;
        int xit;
        std::function<void(UI_Constructor &)> act;
        Radio::Frequency dialAfter, txAfter;
    };
    Case const cases[] = {
        {"down from 0", 0, 0, [](auto &w) { w.on_dialFreqDownButton_clicked(); }, 0, 0},
        {"down from 100", 100, 0, [](auto &w) { w.on_dialFreqDownButton_clicked(); }, 100, 100},
        {"down from 251", 251, 0, [](auto &w) { w.on_dialFreqDownButton_clicked(); }, 1, 1},
        {"up from 0", 0, 0, [](auto &w) { w.on_dialFreqUpButton_clicked(); }, 250, 250},
        {"qsy far below", 14078000, 0, [](auto &w) { w.qsy(-20000000); }, 14078000, 14078000},
        {"qsy to 0", 1000, 0, [](auto &w) { w.qsy(-1000); }, 1000, 1000},
        {"qsy down", 14078000, 0, [](auto &w) { w.qsy(-500); }, 14077500, 14077500},
        {"xit above dial", 300, 500, [](auto &w) { w.setRig(400); }, 400, 300},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        w.m_freqNominal = c.dial;
        w.m_freqTxNominal = c.dial;
        w.m_XIT = c.xit;
        c.act(w);
        EXPECT_EQ(w.m_freqNominal, c.dialAfter);
        EXPECT_EQ(w.m_freqTxNominal, c.txAfter);
    }
}

// qsy keeps everything heard on its radio frequency: band activity, call activity and the
// message buffers being received all move by the delta.
TEST(RigGlue, QsyMovesActivityAndMessageBuffers)
{
    WindowFixture f;
    auto &w = f.start();
    w.m_freqNominal = 14078000;
    UI_Constructor::ActivityDetail a;
    a.offset = 1700;
    a.text = "HELLO";
    w.m_bandActivity[1700] = {a};
    w.m_bandActivity[900] = {}; // empty lists are dropped
    UI_Constructor::CallDetail cd;
    cd.call = "K2XYZ";
    cd.offset = 1700;
    w.m_callActivity.insert("K2XYZ", cd);
    UI_Constructor::MessageBuffer first;
    first.cmd.offset = 1700;
    first.freq = 1700;
    UI_Constructor::MessageBuffer second;
    second.cmd.offset = 1710;
    second.cmd.messageBufferKey = 101710;
    second.freq = 1710;
    w.m_messageBuffers.insert(1700, first);
    w.m_messageBuffers.insert(101710, second);
    w.qsy(200);
    EXPECT_EQ(w.m_freqNominal, 14078200u);
    EXPECT_EQ(w.m_bandActivity.keys(), QList<int>{1500});
    EXPECT_EQ(w.m_bandActivity.value(1500).last().offset, 1500);
    EXPECT_EQ(w.m_callActivity.value("K2XYZ").offset, 1500);
    EXPECT_EQ(w.m_messageBuffers.keys(), (QList<int>{1500, 101510}));
    EXPECT_FLOAT_EQ(w.m_messageBuffers.value(1500).freq, 1500.f);
    EXPECT_EQ(w.m_messageBuffers.value(101510).cmd.messageBufferKey, 101510);
    EXPECT_EQ(w.m_messageBuffers.value(101510).cmd.offset, 1510);
    EXPECT_EQ(w.m_freq, std::max(w.m_wideGraph->centerFreq(), 0));
}

} // namespace
