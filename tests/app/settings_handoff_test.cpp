// The settings dialog run from the real main window offscreen: the modal guard changes the form
// and accepts or cancels it, and signal spies record what the window asks of its worker threads.
#include "Configuration.h"
#include "ConfigurationImpl.h"
#include "DirectedMessageHighlighter.h"
#include "LogQSO.h"
#include "PillRenderer.h"
#include "audio_test_support.h"
#include "qt_helpers.h"
#include "qt_print.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>

#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

Configuration::impl *dialogOf(UI_Constructor &w) { return w.findChild<Configuration::impl *>(); }

// Runs File > Settings' hand-off: `act` changes the shown form, then the dialog is accepted or
// cancelled. Returns whether the dialog was shown at all.
bool runSettings(WindowFixture &f, int tab, std::function<void(Configuration::impl &)> const &act, bool accept)
{
    auto &w = f.window();
    bool shown = false;
    // Boxes of their own (a machine without sound devices has some) keep the answer for the dialog.
    f.guard().passOver([](qvtest::ModalRecord const &r) {
        return r.className != QLatin1String(Configuration::impl::staticMetaObject.className());
    });
    f.guard().answerWith([&](QWidget *widget) {
        auto *dialog = qobject_cast<Configuration::impl *>(widget);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        act(*dialog);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    w.openSettings(tab);
    // a box of the dialog's checks would have kept it open (sound errors of a machine without
    // devices come at start-up and do not matter to a cancel)
    for (auto const &box : f.guard().passedOver())
        if (accept)
            ADD_FAILURE() << "box on the way: " << box.text.toStdString() << " " << box.informativeText.toStdString();
    return shown;
}

struct Spies
{
    explicit Spies(UI_Constructor &w)
        : report{&w, &UI_Constructor::pskReporterSendReport}, input{&w, &UI_Constructor::startAudioInputStream},
          output{&w, &UI_Constructor::initializeAudioOutputStream},
          notification{&w, &UI_Constructor::initializeNotificationAudioOutputStream}
    {}
    QSignalSpy report;
    QSignalSpy input;
    QSignalSpy output;
    QSignalSpy notification;
};

template <typename W>
W *child(Configuration::impl &d, char const *name)
{
    auto *widget = d.findChild<W *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Callsign, grid and spotting: what an accepted dialog changes and the one final spot report.
TEST(SettingsHandoff, StationAndSpottingTable)
{
    QV_REQUIRE_PULSE(out, in);
    struct Case
    {
        char const *name;
        bool spottingBefore;
        bool spottingAfter;
        QString call;
        QString grid;
        int reports;
        QString baseCall;
    };
    // clang-format off
    Case const cases[] = {
        {"unchanged",        true,  true,  "K1ABC",    "FN42",   0, "K1ABC"},
        {"spotting off",     true,  false, "K1ABC",    "FN42",   1, "K1ABC"},
        {"spotting on",      false, true,  "K1ABC",    "FN42",   0, "K1ABC"},
        {"grid only",        true,  true,  "K1ABC",    "EM12"  , 0, "K1ABC"},
        {"compound call",    false, false, "VE3/K1ABC", "FN42",  0, "K1ABC"},
        {"new call",         true,  true,  "W9XYZ",    "FN42",   0, "W9XYZ"},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.useSoundDevices(in, out);
        f.setKey("Configuration/PSKReporter", c.spottingBefore);
        auto &w = f.start();
        ASSERT_NE(dialogOf(w), nullptr);
        w.m_lastTxLabel.setText("Last Tx: K1ABC: HELLO");
        Spies spies{w};
        ASSERT_TRUE(runSettings(
            f, 0,
            [&](Configuration::impl &d) {
                child<QLineEdit>(d, "callsign_line_edit")->setText(c.call);
                child<QLineEdit>(d, "grid_line_edit")->setText(c.grid);
                child<QCheckBox>(d, "psk_reporter_check_box")->setChecked(c.spottingAfter);
            },
            true));
        EXPECT_EQ(w.m_config->my_callsign(), c.call);
        EXPECT_EQ(w.m_config->my_grid(), c.grid);
        EXPECT_EQ(w.m_config->spot_to_reporting_networks(), c.spottingAfter);
        EXPECT_EQ(w.m_baseCall, c.baseCall);
        EXPECT_EQ(spies.report.count(), c.reports);
        if (c.reports == 1) {
            EXPECT_TRUE(spies.report.at(0).at(0).toBool());
        }
        EXPECT_TRUE(w.m_lastTxLabel.text().isEmpty());
        // the devices stay as they were: no stream restarts
        EXPECT_EQ(spies.input.count() + spies.output.count() + spies.notification.count(), 0);
    }
}

// A calibration edit leaves the rig online through the dialog: after OK spotting is set up as on
// (the spot button checked) while the new correction applies; Cancel leaves the rig as it was. A
// rig offline before an OK is back online before spotting is set up.
TEST(SettingsHandoff, CalibrationEditKeepsTheRigOnlineAndSpotting)
{
    QV_REQUIRE_PULSE(out, in);
    struct Case
    {
        char const *name;
        bool accept;
        bool offlineBefore;
    };
    for (auto const &c : {Case{"OK", true, false}, Case{"Cancel", false, false}, Case{"OK, rig offline", true, true}}) {
        SCOPED_TRACE(c.name);
        bool const accept = c.accept;
        WindowFixture f;
        f.useSoundDevices(in, out);
        f.setKey("Configuration/PSKReporter", true);
        auto &w = f.start();
        ASSERT_TRUE(w.m_config->is_transceiver_online());
        ASSERT_TRUE(w.ui->spotButton->isChecked());
        // an OK first commits the rig parameters as the form gathers them: the next OK opens no
        // rig of its own
        ASSERT_TRUE(runSettings(
            f, 1, [](Configuration::impl &) {}, true));
        if (c.offlineBefore)
            w.m_config->transceiver_offline();
        ASSERT_TRUE(runSettings(
            f, 1,
            [&](Configuration::impl &d) {
                child<QDoubleSpinBox>(d, "calibration_intercept_spin_box")->setValue(25.0);
                child<QDoubleSpinBox>(d, "calibration_slope_ppm_spin_box")->setValue(1.5);
            },
            accept));
        EXPECT_TRUE(w.m_config->is_transceiver_online());
        EXPECT_TRUE(w.m_config->spot_to_reporting_networks());
        EXPECT_TRUE(w.ui->spotButton->isChecked());
        EXPECT_EQ(dialogOf(w)->frequency_calibration_intercept_, accept ? 25.0 : 0.0);
    }
}

// The operator callsign of an accepted dialog goes with the next logged contact; an emptied one
// gives the station's own callsign.
TEST(SettingsHandoff, NextLoggedContactCarriesTheNewOperator)
{
    QV_REQUIRE_PULSE(out, in);
    WindowFixture f;
    f.useSoundDevices(in, out);
    f.setKey("Configuration/OpCall", "K1OLD");
    auto &w = f.start();
    struct Case
    {
        QString typed;
        QString logged;
    };
    for (auto const &c : {Case{"W2NEW", "W2NEW"}, Case{"", "K1ABC"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(runSettings(
            f, 0, [&](Configuration::impl &d) { child<QLineEdit>(d, "opCallEntry")->setText(c.typed); }, true));
        QSignalSpy logged{w.m_logQSO.get(), &LogQSO::acceptQSO};
        w.on_logQSOButton_clicked();
        ASSERT_TRUE(w.m_logQSO->isVisible());
        EXPECT_EQ(w.m_logQSO->findChild<QLineEdit *>("loggedOperator")->text(), c.logged);
        w.m_logQSO->findChild<QLineEdit *>("call")->setText("K9DX");
        w.m_logQSO->accept();
        ASSERT_EQ(logged.count(), 1);
        EXPECT_EQ(logged.at(0).at(11).toString(), c.logged); // the operator
        EXPECT_TRUE(QString::fromLatin1(logged.at(0).at(14).toByteArray())
                        .contains(QStringLiteral("<operator:%1>%2").arg(c.logged.size()).arg(c.logged)))
            << logged.at(0).at(14).toByteArray().toStdString();
    }
}

// Cancelling changes nothing but puts the receive area back where the operator was reading, while
// text kept arriving during the dialog.
TEST(SettingsHandoff, CancelRestoresOnlyTheScrollPosition)
{
    for (bool const atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "at the end" : "in the middle");
        WindowFixture f;
        auto &w = f.start();
        w.resize(1000, 700);
        w.show();
        auto *rx = w.ui->textEditRX;
        for (int i = 0; i < 200; ++i)
            rx->append(QStringLiteral("LINE %1").arg(i));
        auto *bar = rx->verticalScrollBar();
        ASSERT_TRUE(qvtest::waitFor([&] { return bar->maximum() > 0; }));
        int const middle = bar->maximum() / 2;
        bar->setValue(atEnd ? bar->maximum() : middle);
        w.m_lastTxLabel.setText("Last Tx: K1ABC: HELLO");
        auto const baseCall = w.m_baseCall;
        Spies spies{w};
        ASSERT_TRUE(runSettings(
            f, 0,
            [&](Configuration::impl &d) {
                child<QLineEdit>(d, "callsign_line_edit")->setText("W9XYZ");
                child<QCheckBox>(d, "psk_reporter_check_box")->setChecked(false);
                for (int i = 0; i < 100; ++i)
                    rx->append(QStringLiteral("MORE %1").arg(i));
                bar->setValue(0);
            },
            false));
        EXPECT_TRUE(qvtest::waitFor([&] { return bar->value() == (atEnd ? bar->maximum() : middle); }))
            << bar->value() << " of " << bar->maximum();
        EXPECT_EQ(w.m_config->my_callsign(), "K1ABC");
        EXPECT_EQ(w.m_baseCall, baseCall);
        EXPECT_EQ(w.m_lastTxLabel.text(), "Last Tx: K1ABC: HELLO");
        EXPECT_EQ(spies.report.count() + spies.input.count() + spies.output.count() + spies.notification.count(), 0);
    }
}

// Sound devices of the test PulseAudio server: a channel change restarts that stream only, with
// 1 channel for mono and 2 otherwise.
TEST(SettingsHandoff, AudioRestartsOnlyWhenFlagged)
{
    QV_REQUIRE_PULSE(out, in);
    struct Case
    {
        char const *name;
        int inputChannel;  // -1: unchanged
        int outputChannel; // -1: unchanged
        int inputs;
        int outputs;
        unsigned channels;
    };
    Case const cases[] = {
        {"nothing changed", -1, -1, 0, 0, 0}, {"output left", -1, 1, 0, 1, 2u}, {"output both", -1, 3, 0, 1, 2u},
        {"output mono", -1, 0, 0, 1, 1u},     {"input right", 2, -1, 1, 0, 0},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.useSoundDevices(in, out);
        // a start that differs from each case's choice
        f.setKey("Configuration/AudioOutputChannel", c.outputChannel == 0 ? "Left" : "Mono");
        auto &w = f.start();
        ASSERT_FALSE(w.m_config->audio_output_device().isNull());
        Spies spies{w};
        ASSERT_TRUE(runSettings(
            f, 3,
            [&](Configuration::impl &d) {
                if (c.inputChannel >= 0)
                    child<QComboBox>(d, "sound_input_channel_combo_box")->setCurrentIndex(c.inputChannel);
                if (c.outputChannel >= 0)
                    child<QComboBox>(d, "sound_output_channel_combo_box")->setCurrentIndex(c.outputChannel);
            },
            true));
        EXPECT_EQ(spies.input.count(), c.inputs);
        EXPECT_EQ(spies.output.count(), c.outputs);
        EXPECT_EQ(spies.notification.count(), 0);
        if (spies.input.count() == 1) {
            EXPECT_EQ(spies.input.at(0).at(0).value<QAudioDevice>().id(), in.id());
            EXPECT_EQ(spies.input.at(0).at(1).toInt(), w.m_audioInputFrames);
            EXPECT_EQ(spies.input.at(0).at(3).value<AudioDevice::Channel>(), c.inputChannel);
        }
        if (spies.output.count() == 1) {
            EXPECT_EQ(spies.output.at(0).at(0).value<QAudioDevice>().id(), out.id());
            EXPECT_EQ(spies.output.at(0).at(1).toUInt(), c.channels);
            EXPECT_EQ(spies.output.at(0).at(2).toUInt(), static_cast<unsigned>(w.m_audioOutputBufferMs));
        }
    }
}

// Two font changes leave two rules at the end of the application style sheet, the later in force;
// the window is looked at after the change.
TEST(SettingsHandoff, FontChangesAppendRules)
{
    QV_REQUIRE_PULSE(out, in);
    auto const savedSheet = qApp->styleSheet();
    auto const savedFont = QApplication::font();
    {
        WindowFixture f;
        f.useSoundDevices(in, out);
        auto &w = f.start();
        w.resize(1000, 700);
        w.show();
        QFont first{QStringLiteral("DejaVu Sans"), 12};
        QFont second{QStringLiteral("DejaVu Serif"), 9};
        for (auto const &font : {first, second})
            ASSERT_TRUE(runSettings(
                f, 4, [&](Configuration::impl &d) { d.next_text_font = font; }, true));
        EXPECT_EQ(w.m_config->text_font(), second);
        EXPECT_EQ(QApplication::font().family(), second.family());
        auto const sheet = qApp->styleSheet();
        auto const firstRule = QStringLiteral("* {") + font_as_stylesheet(first) + QStringLiteral("}");
        auto const secondRule = QStringLiteral("* {") + font_as_stylesheet(second) + QStringLiteral("}");
        EXPECT_TRUE(sheet.endsWith(firstRule + secondRule)) << sheet.toStdString();
        EXPECT_TRUE(qvtest::waitFor([&] { return w.ui->textEditRX->font().family() != QString{}; }));
        QApplication::processEvents();
        f.screenshot(QStringLiteral("settings_font_changed"));
    }
    qApp->setStyleSheet(savedSheet);
    QApplication::setFont(savedFont);
}

// Fonts stored in the settings take effect when the window starts: the GUI font for the whole
// application (its font and the last rule of its style sheet), the received-text font in the
// receive area (kept against that rule) and the transmitted-text font in the compose box, both
// shown in upper case.
TEST(SettingsHandoff, StoredFontsTakeEffectAtStart)
{
    QV_REQUIRE_PULSE(out, in);
    auto const savedSheet = qApp->styleSheet();
    auto const savedFont = QApplication::font();
    {
        QFont const gui{QStringLiteral("DejaVu Serif"), 11};
        QFont const rx{QStringLiteral("DejaVu Sans Mono"), 13};
        QFont const tx{QStringLiteral("DejaVu Sans"), 15};
        WindowFixture f;
        f.useSoundDevices(in, out);
        f.setKey(QStringLiteral("Configuration/Font"), gui.toString());
        f.setKey(QStringLiteral("Configuration/RXTextFont"), rx.toString());
        f.setKey(QStringLiteral("Configuration/TXTextFont"), tx.toString());
        auto &w = f.start();
        w.resize(1000, 700);
        w.show();
        ASSERT_TRUE(qvtest::waitFor([&] { return QApplication::font().family() == gui.family(); }));
        EXPECT_EQ(QApplication::font().pointSize(), gui.pointSize());
        EXPECT_TRUE(qApp->styleSheet().endsWith(QStringLiteral("* {") + font_as_stylesheet(gui) + QStringLiteral("}")))
            << qApp->styleSheet().toStdString();
        struct Case
        {
            char const *name;
            QTextEdit *edit;
            QFont font;
        };
        for (auto const &c : {Case{"receive", w.ui->textEditRX, rx}, Case{"compose", w.ui->extFreeTextMsgEdit, tx}}) {
            QFont const shown = c.edit->document()->defaultFont();
            EXPECT_EQ(shown.family(), c.font.family()) << c.name;
            EXPECT_EQ(shown.pointSize(), c.font.pointSize()) << c.name;
            EXPECT_EQ(shown.capitalization(), QFont::AllUppercase) << c.name;
        }
        EXPECT_EQ(w.ui->textEditRX->font().family(), rx.family());
        EXPECT_EQ(w.ui->textEditRX->font().pointSize(), rx.pointSize());
        w.ui->textEditRX->setPlainText(QStringLiteral("k1abc: cq cq"));
        w.ui->extFreeTextMsgEdit->setPlainText(QStringLiteral("hello"));
        QApplication::processEvents();
        f.screenshot(QStringLiteral("settings_stored_fonts"));
    }
    qApp->setStyleSheet(savedSheet);
    QApplication::setFont(savedFont);
}

// The pill colours and switch reach the compose editor's renderer, also when pills are off.
TEST(SettingsHandoff, PillSettingsReachTheRenderer)
{
    QV_REQUIRE_PULSE(out, in);
    for (bool const enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "pills on" : "pills off");
        WindowFixture f;
        f.useSoundDevices(in, out);
        auto &w = f.start();
        auto *pills = w.ui->extFreeTextMsgEdit->pillRenderer();
        ASSERT_NE(pills, nullptr);
        ASSERT_TRUE(runSettings(
            f, 4,
            [&](Configuration::impl &d) {
                child<QCheckBox>(d, "pills_enabled_check_box")->setChecked(enabled);
                d.next_color_pill_recipient_bg = QColor{0x11, 0x22, 0x33};
                d.next_color_pill_sender_fg = QColor{0xaa, 0xbb, 0xcc};
            },
            true));
        EXPECT_EQ(pills->isEnabled(), enabled);
        EXPECT_EQ(pills->highlighter()->pillColors().recipientBackground, QColor(0x11, 0x22, 0x33));
        EXPECT_EQ(pills->highlighter()->pillColors().senderText, QColor(0xaa, 0xbb, 0xcc));
    }
}

} // namespace
