// The rig the main window shows around the settings dialog, against private rigctlds (Hamlib's
// dummy rig) reached as "Hamlib NET rigctl": the stored rig, reachable or not, and another one
// that the operator tries with Test CAT before Cancel. After every Cancel the rig indicator and
// the dial agree with the rig that is open: the stored one opened again and followed, or none,
// with the indicator in its error state and no dial; the window's own record of the dial (what
// it saves and what Monitor returns to) is the one it had before the dialog. The rig failure
// box's OK opens the dialog on its Radio page.
#include "ActivityState.h"
#include "ActivityStateWriter.h"
#include "ConfigurationImpl.h"
#include "UI_Constructor.h"
#include "artifacts.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "rig_daemon.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

using qvtest::WindowFixture;

#define NEED_RIGCTLD()                                                                                                 \
    if (qvtest::RigDaemon::program().isEmpty())                                                                        \
    GTEST_SKIP() << "rigctld is not installed"

QString const rigBoxText = QStringLiteral("Rig Control Error");

Configuration::impl *dialogOf(UI_Constructor &w) { return w.findChild<Configuration::impl *>(); }

// Runs until the rig thread has done everything asked of it so far (the stop of a rig closed
// before among it) and the window has handled all it sent back: no report of a closed rig is
// still on its way after this.
void drainRigThread(UI_Constructor &w)
{
    auto *probe = new QObject;
    probe->moveToThread(dialogOf(w)->transceiver_thread_);
    QMetaObject::invokeMethod(
        probe, [probe] { probe->deleteLater(); }, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The rig as the window shows it.
struct Shown
{
    QString state;  // the indicator's "state"
    bool clickable; // a click on the indicator opens the rig
    Radio::Frequency dial;
    QString dialText;
};

Shown shownRig(UI_Constructor &w)
{
    return {w.ui->readFreq->property("state").toString(), w.ui->readFreq->isEnabled(), w.dialFrequency(),
            w.ui->currentFreq->text()};
}

QString dialText(Radio::Frequency f) { return Radio::pretty_frequency_MHz_string(f, QLocale{}); }

// The window's own record of the dial: the dial setting (saved, and what Monitor returns to), the
// nominal dial, the band with the calls heard on it, and the bands the activity state would be
// saved with.
struct WindowDial
{
    Radio::Frequency setting;
    Radio::Frequency nominal;
    QString band;
    QStringList calls;
    QStringList savedBands;
};

WindowDial windowDialOf(UI_Constructor &w)
{
    return {w.m_dialFrequencySetting, w.m_freqNominal, w.m_currentBand, w.m_callActivity.keys(),
            activity_state::bandNames(w.screenStateJob().snapshot)};
}

// The dial as it was, also in what the window would save: the activity state and the settings.
void expectWindowDial(UI_Constructor &w, qvtest::WindowFixture &f, WindowDial const &before)
{
    auto const now = windowDialOf(w);
    EXPECT_EQ(now.setting, before.setting);
    EXPECT_EQ(now.nominal, before.nominal);
    EXPECT_EQ(now.band, before.band);
    EXPECT_EQ(now.calls, before.calls);
    EXPECT_EQ(now.savedBands, before.savedBands);
    EXPECT_EQ(w.screenStateJob().snapshot.dialFreq, before.setting);
    w.writeSettings();
    w.m_settings->sync();
    EXPECT_EQ(f.storedValue("Common/DialFreq").toULongLong(), before.setting);
}

// A station heard on the band the window is on.
void hear(UI_Constructor &w, QString const &call)
{
    UI_Constructor::CallDetail heard;
    heard.call = call;
    heard.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
    w.m_callActivity.insert(call, heard);
}

// The window on the stored rig (at a port where nothing listens when it is unreachable), with
// another daemon to try in the dialog.
struct TwoRigs
{
    explicit TwoRigs(bool storedReachable)
    {
        if (storedReachable)
            stored.emplace(1);
        QDir{}.mkpath(f.root() + "/config/qv-window-test");
        QFile json{f.root() + "/config/qv-window-test/hamlib_settings.json"};
        if (json.open(QIODevice::WriteOnly))
            json.write(R"({"config": {"cache_timeout": 0}})"); // every poll reads the rig
        json.close();
        f.setKey("Configuration/Rig", "Hamlib NET rigctl");
        f.setKey("Configuration/CATNetworkPort",
                 stored ? QStringLiteral("127.0.0.1:%1").arg(stored->port()) : QStringLiteral("127.0.0.1:9"));
        f.setKey("Configuration/Polling", 1);
        // The test's boxes are the rig box and the dialog; others (sound devices the machine
        // lacks, the dialog's own) are dismissed.
        f.guard().passOver([](qvtest::ModalRecord const &m) {
            return m.text != rigBoxText &&
                   m.className != QLatin1String(Configuration::impl::staticMetaObject.className());
        });
    }

    bool listening() const { return other.listening() && (!stored || stored->listening()); }
    std::string logs() const { return ((stored ? stored->log() : QString{}) + other.log()).toStdString(); }

    std::optional<qvtest::RigDaemon> stored;
    qvtest::RigDaemon other{1};
    WindowFixture f;
};

// In the shown dialog: the other daemon's port, Test CAT until the button is green and the
// window shows the dial that rig reports (the window follows the rig under test).
void testOtherRig(Configuration::impl &d, UI_Constructor &w, quint16 port, qvtest::DaemonClient &other)
{
    for (auto const *name : {"sound_input_combo_box", "sound_output_combo_box"}) {
        auto *box = d.findChild<QComboBox *>(name); // validation wants devices, none are committed
        if (box->currentIndex() < 0) {
            box->addItem("test device");
            box->setCurrentIndex(0);
        }
    }
    d.findChild<QTabWidget *>("configuration_tabs")->setCurrentIndex(1);
    d.findChild<QComboBox *>("CAT_port_combo_box")->setEditText(QStringLiteral("127.0.0.1:%1").arg(port));
    auto *button = d.findChild<QPushButton *>("test_CAT_push_button");
    button->click();
    ASSERT_TRUE(qvtest::waitFor([&] { return button->styleSheet().contains("green"); }, 60000));
    ASSERT_TRUE(qvtest::waitFor(
        [&] { return shownRig(w).state == "ok" && w.dialFrequency() == other.one("f").toULongLong(); }, 60000));
}

// After Cancel: the stored rig, reachable, is open again and the window follows its dial, also
// when it is tuned from outside; unreachable, none is open and the window says so. Either way the
// window's record of the dial is the one from before the dialog. Monitor, off since the Cancel
// with the reachable rig, returns that rig to the dial of the record when turned on.
void expectTheStoredRigShown(TwoRigs &r, UI_Constructor &w, qvtest::DaemonClient *stored, QByteArray const &tuneTo,
                             WindowDial const &before)
{
    drainRigThread(w);
    EXPECT_EQ(r.other.clients(), 1) << "the rig tried in the dialog is still connected";
    if (!stored) {
        EXPECT_FALSE(w.m_config->is_transceiver_online());
        auto const s = shownRig(w);
        EXPECT_EQ(s.state.toStdString(), "error");
        EXPECT_TRUE(s.clickable);
        EXPECT_EQ(s.dial, 0u);
        EXPECT_EQ(s.dialText, dialText(0));
        expectWindowDial(w, r.f, before);
        return;
    }
    EXPECT_TRUE(w.m_config->is_transceiver_online());
    EXPECT_TRUE(qvtest::waitFor(
        [&] { return shownRig(w).state == "ok" && w.dialFrequency() == stored->one("f").toULongLong(); }, 60000))
        << shownRig(w).state.toStdString() << " " << w.dialFrequency();
    EXPECT_EQ(r.stored->clients(), 2); // the window's rig and the test's client
    expectWindowDial(w, r.f, before);
    w.on_monitorButton_clicked(true);
    drainRigThread(w); // the rig has been told the dial
    EXPECT_EQ(stored->one("f").toULongLong(), before.setting);
    stored->ask("F " + tuneTo);
    EXPECT_TRUE(qvtest::waitFor(
        [&] {
            return w.dialFrequency() == tuneTo.toULongLong() && shownRig(w).dialText == dialText(w.dialFrequency());
        },
        60000))
        << w.dialFrequency();
    EXPECT_EQ(w.m_dialFrequencySetting, tuneTo.toULongLong()); // monitoring: the setting follows the rig
}

TEST(RigAfterCancel, TheWindowShowsTheStoredRigAsItIsAfterEachCancel)
{
    NEED_RIGCTLD();
    for (bool const reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "stored rig reachable" : "stored rig unreachable");
        TwoRigs r{reachable};
        ASSERT_TRUE(r.listening()) << r.logs();
        r.f.setKey("Common/DialFreq", 14078000); // the stored rig's last dial
        // Monitor returns to the dial last used. Not with the unreachable rig: the first rig to
        // report is then the one tried, which the start-up Monitor would move to that dial.
        r.f.setKey("Configuration/MonitorLastUsed", reachable);
        // Clients first: the window's rigs connect after them.
        qvtest::DaemonClient other{r.other.port()};
        ASSERT_TRUE(other.connected);
        other.ask("F 7078000");
        std::optional<qvtest::DaemonClient> stored;
        if (reachable) {
            stored.emplace(r.stored->port());
            ASSERT_TRUE(stored->connected);
            stored->ask("F 14078000");
        }
        auto &w = r.f.start();
        w.show();
        w.resize(1200, 700); // for the screenshot: the whole top bar
        if (reachable) {
            ASSERT_TRUE(
                qvtest::waitFor([&] { return shownRig(w).state == "ok" && w.dialFrequency() == 14078000u; }, 60000))
                << r.logs();
        } else {
            // The rig failure box (after the silent retry) opens the dialog with its OK.
            r.f.guard().answer("OK");
        }
        hear(w, "K1OWN");
        struct Round
        {
            char const *name;
            bool testCat;
            QByteArray tuneTo;
        };
        Round const rounds[] = {{"Test CAT, Cancel", true, "10136000"},
                                {"Test CAT, Cancel again", true, "14080000"},
                                {"Cancel alone", false, "7074000"}};
        for (auto const &round : rounds) {
            SCOPED_TRACE(round.name);
            bool shown = false;
            std::optional<WindowDial> before;
            r.f.guard().answerWith([&](QWidget *widget) {
                auto *d = qobject_cast<Configuration::impl *>(widget);
                if (d) {
                    shown = true;
                    before = windowDialOf(w);
                    if (round.testCat) {
                        testOtherRig(*d, w, r.other.port(), other);
                        hear(w, "K2TRY");
                    }
                }
                qvtest::ModalGuard::reject(widget);
                // Monitor off before the rig opened again reports: the dial setting it returns
                // to is then the window's record alone.
                if (d && reachable)
                    w.on_monitorButton_clicked(false);
            });
            if (!reachable && &round == &rounds[0]) // the dialog comes from the rig box
                ASSERT_TRUE(qvtest::waitFor([&] { return shown && !dialogOf(w)->isVisible(); }, 90000)) << r.logs();
            else
                w.on_actionSettings_triggered();
            ASSERT_TRUE(shown);
            if (&round == &rounds[0]) {
                EXPECT_EQ(before->setting, 14078000u); // the first dialog finds the stored rig's dial
            }
            expectTheStoredRigShown(r, w, stored ? &*stored : nullptr, round.tuneTo, *before);
        }
        r.f.screenshot(
            QStringLiteral("rig_after_cancel_%1%2").arg(reachable ? "reopened" : "closed", qvtest::scaleSuffix()));
        auto const rigBoxes = std::count_if(r.f.guard().seen().cbegin(), r.f.guard().seen().cend(),
                                            [](auto const &m) { return m.text == rigBoxText; });
        EXPECT_EQ(rigBoxes, reachable ? 0 : 1);
    }
}

// OK in the rig failure box opens the dialog on its Radio page, the first time and again after
// the rig failed once more (a click on the indicator reopens the stored rig, which fails).
TEST(RigFailureBox, OkOpensTheSettingsOnTheRadioPage)
{
    NEED_RIGCTLD();
    TwoRigs r{false};
    ASSERT_TRUE(r.listening()) << r.logs();
    auto &w = r.f.start();
    w.show();
    QStringList pages;
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        r.f.guard().answer("OK");
        r.f.guard().answerWith([&, time](QWidget *widget) {
            if (auto *d = qobject_cast<Configuration::impl *>(widget)) {
                pages << d->findChild<QTabWidget *>("configuration_tabs")->currentWidget()->objectName();
                if (time == 0)
                    qvtest::saveScreenshot(d, "settings_from_rig_box" + qvtest::scaleSuffix());
            }
            qvtest::ModalGuard::reject(widget);
        });
        if (time > 0) {
            ASSERT_TRUE(w.ui->readFreq->isEnabled());
            QTest::mouseClick(w.ui->readFreq, Qt::LeftButton);
        }
        ASSERT_TRUE(qvtest::waitFor([&] { return pages.size() == time + 1 && !dialogOf(w)->isVisible(); }, 90000))
            << r.logs();
    }
    EXPECT_EQ(pages, (QStringList{"radio_tab", "radio_tab"}));
}

} // namespace
