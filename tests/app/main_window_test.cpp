// The real main window offscreen on private folders and settings files: its form, the slots the
// form connects by name, its settings, the activity state it saves and restores, its lifecycle
// (closing, sound errors, workers, a configuration switch) and screenshots.
#include "APRSISClient.h"
#include "ActivityStateWriter.h"
#include "Configuration.h"
#include "Detector.h"
#include "DriftingDateTime.h"
#include "LogQSO.h"
#include "MessageLength.h"
#include "MessageServer.h"
#include "Modulator.h"
#include "NoticeQueue.h"
#include "NotificationAudio.h"
#include "PSKReporter.h"
#include "SoundInput.h"
#include "SpotClient.h"
#include "WideGraph.h"
#include "audio_test_support.h"
#include "file_size_limit.h"
#include "layout_blobs.h"
#include "log_capture.h"
#include "menus.h"
#include "qt_print.h"
#include "rig_daemon.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"
#include "zelcore/fft.hpp"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <fftw3.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

using qvtest::WindowFixture;

// The shown widgets under `root` that stick out of the widget holding them, or that overlap another
// widget of the same layout, as "name (geometry) in parent (size)". What a scrolling view shows
// in its viewport is checked only across a direction it cannot scroll; an item view's editors
// scroll with their items.
QStringList cutOffOrOverlapping(QWidget *root)
{
    auto name = [](QWidget const *w) {
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    };
    QStringList found;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(root))
            continue;
        QWidget const *parent = w->parentWidget();
        auto const *area = qobject_cast<QAbstractScrollArea const *>(parent->parentWidget());
        bool const scrolled = area && area->viewport() == parent;
        if (scrolled && qobject_cast<QAbstractItemView const *>(area))
            continue;
        bool const across = !scrolled || area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        bool const down = !scrolled || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        QRect const r = w->geometry();
        if ((across && (r.left() < 0 || r.right() >= parent->width())) ||
            (down && (r.top() < 0 || r.bottom() >= parent->height())))
            found << QStringLiteral("%1 (%2,%3 %4x%5) outside %6 (%7x%8)")
                         .arg(name(w))
                         .arg(w->x())
                         .arg(w->y())
                         .arg(w->width())
                         .arg(w->height())
                         .arg(name(parent))
                         .arg(parent->width())
                         .arg(parent->height());
        if (QLayout *layout = w->layout()) {
            QList<QWidget *> managed;
            std::function<void(QLayout *)> collect = [&](QLayout *l) {
                for (int i = 0; i < l->count(); ++i) {
                    QLayoutItem *item = l->itemAt(i);
                    if (item->widget() && item->widget()->isVisibleTo(root))
                        managed << item->widget();
                    else if (item->layout())
                        collect(item->layout());
                }
            };
            collect(layout);
            for (int i = 0; i < managed.size(); ++i)
                for (int j = i + 1; j < managed.size(); ++j)
                    if (managed[i]->geometry().intersects(managed[j]->geometry()))
                        found
                            << QStringLiteral("%1 overlaps %2 in %3").arg(name(managed[i]), name(managed[j]), name(w));
        }
    }
    return found;
}

qint64 const kNow = QDateTime{QDate{2024, 5, 1}, QTime{12, 0, 7}, Qt::UTC}.toMSecsSinceEpoch();

void fixClock(qint64 ms)
{
    DriftingDateTime::setSystemClockForTesting([ms] { return ms; });
}

TEST(MainWindowForm, ActionsObjectsAndInitialStates)
{
    QMainWindow named;
    named.setObjectName("Kept");
    Ui_UI_Constructor keep;
    keep.setupUi(&named);
    EXPECT_EQ(named.objectName(), "Kept");

    QMainWindow w;
    Ui_UI_Constructor ui;
    ui.setupUi(&w);
    EXPECT_EQ(w.objectName(), "UI_Constructor");
    EXPECT_EQ(w.size(), QSize(994, 605));
    EXPECT_EQ(w.windowTitle(), "Quorvex");
    QStringList actions;
    for (auto *a : w.findChildren<QAction *>(QString{}, Qt::FindDirectChildrenOnly))
        if (a->objectName().startsWith("action"))
            actions << a->objectName();
    EXPECT_EQ(actions.size(), 52);
    for (auto const *name : {"actionExit",
                             "currentFreq",
                             "labDialFreqOffset",
                             "labCallsign",
                             "modeButton",
                             "menuModeZEL",
                             "menuConfig",
                             "menuBar",
                             "buttonGrid",
                             "dialFreqUpButton",
                             "dialFreqDownButton",
                             "spotButton",
                             "extFreeTextMsgEdit",
                             "textEditRX",
                             "tableWidgetRXAll",
                             "tableWidgetCalls",
                             "hbMacroButton",
                             "cqMacroButton",
                             "actionModeAutoreply",
                             "actionModeZELNormal",
                             "actionModeZELFast",
                             "actionModeZELTurbo",
                             "actionModeZELSlow",
                             "actionModeZELUltra",
                             "actionModeZELHB",
                             "actionShow_Message_Inbox",
                             "signal_meter_widget",
                             "outAttenuation",
                             "readFreq"})
        EXPECT_NE(w.findChild<QObject *>(name), nullptr) << name;
    EXPECT_NE(w.findChild<QLayout *>("horizontalLayoutBand"), nullptr);

    QStringList checkedModes;
    for (auto *a : {ui.actionModeZELNormal, ui.actionModeZELFast, ui.actionModeZELTurbo, ui.actionModeZELSlow,
                    ui.actionModeZELUltra})
        if (a->isChecked())
            checkedModes << a->objectName();
    EXPECT_EQ(checkedModes, QStringList{"actionModeZELNormal"});
    EXPECT_TRUE(ui.actionModeMultiDecoder->isCheckable());
    EXPECT_FALSE(ui.actionModeMultiDecoder->isChecked());
    EXPECT_EQ(ui.actionShow_Frequency_Clock->text(), "Show &Frequency && Clock");
    EXPECT_EQ(ui.actionShow_Frequency_Clock->shortcut(), QKeySequence("F3"));
    EXPECT_EQ(ui.actionExit->menuRole(), QAction::QuitRole);
    EXPECT_FALSE(ui.startTxButton->isEnabled());
    EXPECT_FALSE(ui.readFreq->isEnabled());
    EXPECT_TRUE(ui.menuConfig->actions().isEmpty());
    EXPECT_TRUE(ui.textEditRX->isReadOnly());
    EXPECT_FALSE(ui.textEditRX->isUndoRedoEnabled());
    EXPECT_FALSE(ui.extFreeTextMsgEdit->acceptRichText());

    ASSERT_EQ(ui.tableWidgetRXAll->columnCount(), 6);
    ASSERT_EQ(ui.tableWidgetCalls->columnCount(), 13);
    QStringList band;
    for (int c = 0; c < 6; ++c)
        band << ui.tableWidgetRXAll->horizontalHeaderItem(c)->text();
    EXPECT_EQ(band, (QStringList{"Offset", "Age", "SNR", "Time Delta", "Speed", "Message(s)"}));
    EXPECT_EQ(ui.tableWidgetCalls->horizontalHeaderItem(9)->text(), "°");
    EXPECT_EQ(ui.tableWidgetCalls->horizontalHeaderItem(9)->toolTip(), "Azimuth");
    EXPECT_EQ(ui.tableWidgetCalls->horizontalHeaderItem(10)->toolTip(), "Worked Before");

    // The transmit row leaves columns 2, 10, 11, 12 and 15 empty.
    for (int column : {2, 10, 11, 12, 15})
        EXPECT_EQ(ui.gridLayout->itemAtPosition(1, column), nullptr) << column;
    EXPECT_EQ(ui.gridLayout->itemAtPosition(1, 17)->widget(), ui.startTxButton);
}

TEST(MainWindow, SlotsNamedAfterTheFormAreConnectedOnce)
{
    WindowFixture f;
    qvtest::LogCapture log;
    auto &w = f.start();
    for (auto const &line : log.lines())
        if (line.text.contains("No matching signal"))
            for (int i = 0; i < UI_Constructor::staticMetaObject.methodCount(); ++i) {
                auto const slot = UI_Constructor::staticMetaObject.method(i);
                EXPECT_FALSE(line.text.contains(QString::fromLatin1(slot.methodSignature())))
                    << line.text.toStdString();
            }

    int slotCount = 0;
    for (int i = UI_Constructor::staticMetaObject.methodOffset(); i < UI_Constructor::staticMetaObject.methodCount();
         ++i) {
        auto const slot = UI_Constructor::staticMetaObject.method(i);
        auto const name = QString::fromLatin1(slot.name());
        if (slot.methodType() != QMetaMethod::Slot || !name.startsWith("on_"))
            continue;
        ++slotCount;
        auto const signalName = name.section('_', -1);
        auto const objectName = name.mid(3, name.size() - 4 - signalName.size());
        auto *sender = w.findChild<QObject *>(objectName);
        ASSERT_NE(sender, nullptr) << name.toStdString();
        // Each connection between the signal (or its default-argument twin) and the slot can be
        // cut once: exactly one cut succeeds.
        int connections = 0;
        for (int s = 0; s < sender->metaObject()->methodCount(); ++s) {
            auto const signal = sender->metaObject()->method(s);
            if (signal.methodType() == QMetaMethod::Signal && signal.name() == signalName.toLatin1())
                while (QObject::disconnect(sender, signal, &w, slot))
                    ++connections;
        }
        EXPECT_EQ(connections, 1) << name.toStdString();
    }
    EXPECT_EQ(slotCount, 74); // the form's by-name slots, each once
}

TEST(MainWindow, SettingsDefaultsFromAnEmptyFile)
{
    WindowFixture f;
    auto &w = f.start();
    EXPECT_EQ(w.m_freq, 1500);
    EXPECT_EQ(w.m_nSubMode, 0);
    EXPECT_TRUE(w.ui->actionModeMultiDecoder->isChecked());
    EXPECT_FALSE(w.ui->actionModeZELHB->isChecked());
    EXPECT_FALSE(w.ui->actionHeartbeatAcknowledgements->isChecked());
    EXPECT_EQ(w.m_dialFrequencySetting, 14078000u);
    EXPECT_EQ(w.ui->outAttenuation->value(), 0);
    EXPECT_TRUE(w.m_sortBy.isEmpty());
    EXPECT_TRUE(w.m_showColumns.isEmpty());
    EXPECT_EQ(w.m_hbInterval + w.m_cqInterval, 0);
    EXPECT_TRUE(w.m_callActivity.isEmpty());
    EXPECT_EQ(w.m_audioInputFrames, 1200);
    EXPECT_EQ(w.m_audioOutputBufferMs, 0);
    EXPECT_EQ((std::vector<int>{w.m_audioThreadPriority, w.m_notificationThreadPriority, w.m_decoderThreadPriority,
                                w.m_networkThreadPriority}),
              (std::vector<int>{6, 2, 4, 2}));
    // At least 800 x 400, and never less than the layout needs, within what the screen holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(w.minimumSize(), w.layout()->totalMinimumSize().expandedTo(QSize(800, 400)).boundedTo(w.screenRoom()));
    EXPECT_TRUE(w.ui->actionShow_Statusbar->isChecked());
    EXPECT_EQ(w.m_TRperiod, 15);
    EXPECT_EQ(w.m_FFTSize, 3096u);
    EXPECT_EQ(w.m_modeLabel.text(), "ZEL Normal");
    EXPECT_EQ(w.ui->actionModeAutoreply->isChecked(), w.m_config->autoreply_on_at_startup());
    EXPECT_EQ(w.m_autoReplyLabel.text(), w.ui->actionModeAutoreply->isChecked() ? "Auto Reply: On" : "Auto Reply: Off");
    EXPECT_TRUE(w.m_configurationLabel.isHidden()); // "Default" is not shown
}

TEST(MainWindow, SettingsReadRulesAndMendedValues)
{
    struct Case
    {
        int stored, expected;
    };
    for (auto const &[stored, expected] : std::vector<Case>{{9, 1}, {8, 0}, {7, 7}, {-1, 6}, {-9, 6}}) {
        WindowFixture f;
        f.setKey("Tune/Audio/ThreadPriority", stored);
        f.setKey("Tune/Audio/DecoderThreadPriority", stored);
        f.setKey("Common/Freq", -40);
        f.setKey("Common/SubMode", 3); // names no submode
        f.setKey("UI_Constructor/ShowStatusbar", false);
        auto &w = f.start();
        EXPECT_EQ(w.m_audioThreadPriority, expected) << stored;
        EXPECT_EQ(w.m_decoderThreadPriority, stored < 0 ? 4 : expected) << stored;
        EXPECT_EQ(w.m_freq, 0);
        EXPECT_EQ(w.m_nSubMode, 0);
        EXPECT_FALSE(w.ui->actionShow_Statusbar->isChecked());
        EXPECT_FALSE(w.statusBar()->isVisibleTo(&w));
    }
}

// Damaged stored layouts of the window (geometry, window state, its three splitters): each is
// dropped with one warning and the window opens with its default layout; a good one comes back.
TEST(MainWindow, DamagedStoredLayoutsKeepTheDefaultLayout)
{
    struct Layout
    {
        QSize size;
        QList<int> handles;
        QByteArray state;
        bool operator==(Layout const &) const = default;
    };
    auto const layout = [](UI_Constructor &w) {
        return Layout{w.size(),
                      {w.ui->mainSplitter->handleWidth(), w.ui->textHorizontalSplitter->handleWidth(),
                       w.ui->textVerticalSplitter->handleWidth()},
                      w.saveState()};
    };
    Layout expected;
    // a state in the shape of each splitter (its number of widgets and orientation)
    std::map<QString, std::function<QByteArray(int each, int handle)>> shaped;
    {
        WindowFixture f;
        auto &w = f.start();
        expected = layout(w);
        for (auto *splitter : {w.ui->mainSplitter, w.ui->textHorizontalSplitter, w.ui->textVerticalSplitter})
            shaped[splitter->objectName()] = [count = splitter->count(), o = splitter->orientation()](int each,
                                                                                                      int handle) {
                return qvtest::splitterState(QList<qint32>(count, each), handle, o);
            };
    }
    struct Case
    {
        char const *key;
        QByteArray blob;
        char const *reason;
    };
    Case const cases[]{
        {"geometry", qvtest::geometryBlob({0, 0, 1'000'000, 500}), "frame of 1000000 x 500 px"},
        {"state", expected.state.left(expected.state.size() / 2), "stored window state dropped"},
        {"state", QByteArray(64, '\xff'), "no window state"},
        {"MainSplitter", shaped["mainSplitter"](200, 5'326'959), "handle width is 5326959 px"},
        {"TextHorizontalSplitter", shaped["textHorizontalSplitter"](2'000'000'000, -1), "add up to"},
        {"TextVerticalSplitter", shaped["textVerticalSplitter"](100, 0), "handle width is 0 px"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.key);
        WindowFixture f;
        f.setKey(QStringLiteral("UI_Constructor/") + QLatin1String(c.key), c.blob);
        qvtest::LogCapture log;
        auto &w = f.start();
        EXPECT_EQ(layout(w).size, expected.size);
        EXPECT_EQ(layout(w).handles, expected.handles);
        EXPECT_EQ(1, log.count("", "mainwindow.zel", QtWarningMsg)) << log.all().toStdString();
        EXPECT_EQ(1, log.count(QStringLiteral("UI_Constructor/") + QLatin1String(c.key), "mainwindow.zel"))
            << log.all().toStdString();
        EXPECT_EQ(1, log.count(c.reason, "mainwindow.zel")) << log.all().toStdString();
    }
    WindowFixture f;
    f.setKey("UI_Constructor/MainSplitter", shaped["mainSplitter"](200, 9));
    qvtest::LogCapture log;
    auto &w = f.start();
    EXPECT_EQ(w.ui->mainSplitter->handleWidth(), 9);
    EXPECT_EQ(0, log.count("", "mainwindow.zel", QtWarningMsg)) << log.all().toStdString();
}

// A first start, with no stored layout: the received text and the compose box get at least the
// height their contents need (the toolkit's own split left them a line each).
TEST(MainWindow, FirstStartGivesTheMessagePanesTheirHeight)
{
    WindowFixture f;
    auto &w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (QWidget const *pane :
         {static_cast<QWidget *>(w.ui->textEditRX), static_cast<QWidget *>(w.ui->extFreeTextMsgEdit)})
        EXPECT_GE(pane->height(), pane->minimumSizeHint().height()) << pane->objectName().toStdString();
}

// The window started again on its settings file, as the next run of the program: the splitter the
// operator moved comes back where it was left, the ones never moved come back too (the toolkit
// stores their size hints times their stretch factors, more than the screens hold) and no stored
// layout is taken for damage.
TEST(MainWindow, SplitterPositionsComeBackAfterRestart)
{
    auto const sizes = [](UI_Constructor &w) {
        return std::vector<QList<int>>{w.ui->mainSplitter->sizes(), w.ui->textHorizontalSplitter->sizes(),
                                       w.ui->textVerticalSplitter->sizes()};
    };
    WindowFixture f;
    std::vector<QList<int>> left;
    QList<int> defaults;
    {
        auto &w = f.start();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The operator drags the handle between the received text and the compose box up.
        auto *text = w.ui->textVerticalSplitter;
        defaults = text->sizes();
        QSplitterHandle *handle = text->handle(1);
        // The pointer's path on the screen; the handle moves under it.
        auto const mouse = [handle](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            Qt::MouseButton const button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e{type, handle->mapFromGlobal(global), global, button, buttons, {}};
            QCoreApplication::sendEvent(handle, &e);
        };
        QPoint const grip = handle->mapToGlobal(handle->rect().center());
        mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        for (int dy = 5; dy <= 40; dy += 5)
            mouse(QEvent::MouseMove, grip - QPoint{0, dy}, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, grip - QPoint{0, 40}, Qt::NoButton);
        ASSERT_EQ(text->sizes(), (QList<int>{defaults.value(0) - 40, defaults.value(1) + 40}));
        left = sizes(w);
        f.stop();
    }
    qvtest::LogCapture log;
    auto &w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(sizes(w), left);
    EXPECT_EQ(0, log.count("dropped", "mainwindow.zel")) << log.all().toStdString();
    f.screenshot("main_window_restarted_splitters");
}

TEST(MainWindow, CallActivityReadAndAgedOnWrite)
{
    fixClock(kNow);
    WindowFixture f;
    f.setKey("Configuration/CallsignAging", 10);
    f.setKey("CallActivity/K1OLD", QVariantMap{{"grid", "FN20"}, {"freq", 1200}, {"submode", 2}});
    f.setKey("CallActivity/K1BAD", QVariantMap{{"submode", 3}}); // names no submode: skipped
    auto &w = f.start();
    ASSERT_TRUE(w.m_callActivity.contains("K1OLD"));
    EXPECT_FALSE(w.m_callActivity.contains("K1BAD"));
    auto const old = w.m_callActivity.value("K1OLD");
    EXPECT_EQ(old.snr, -64); // missing SNR
    EXPECT_EQ(old.offset, 1200);
    EXPECT_EQ(old.grid, "FN20");
    EXPECT_FALSE(old.utcTimestamp.isValid());

    auto const now = QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC);
    UI_Constructor::CallDetail fresh;
    fresh.call = "K1NEW";
    fresh.utcTimestamp = now.addSecs(-(9 * 60 + 59));
    UI_Constructor::CallDetail stale = fresh;
    stale.call = "K1GONE";
    stale.utcTimestamp = now.addSecs(-10 * 60);
    UI_Constructor::CallDetail blank = fresh;
    blank.call = "  ";
    w.m_callActivity.insert(fresh.call, fresh);
    w.m_callActivity.insert(stale.call, stale);
    w.m_callActivity.insert(blank.call, blank);
    w.writeSettings();
    w.m_settings->sync();
    QSettings stored{f.iniPath(), QSettings::IniFormat};
    stored.beginGroup("CallActivity");
    auto keys = stored.allKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"K1NEW", "K1OLD"})); // an invalid time counts as 0 s old
}

TEST(MainWindow, NoSoundWhileSettingsAreRead)
{
    WindowFixture f;
    f.setKey("Configuration/EnableNotifications", true);
    f.setKey("Configuration/Notifications/call_new/enabled", true);
    f.setKey("Configuration/Notifications/call_new/path", "/sounds/new.wav");
    auto &w = f.start();
    QSignalSpy played{&w, &UI_Constructor::playNotification};
    w.m_readingSettings = true;
    w.tryNotify("call_new");
    EXPECT_EQ(played.count(), 0);
    w.m_readingSettings = false;
    w.tryNotify("call_new");
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.at(0).at(0).toString(), "/sounds/new.wav");
}

QJsonObject readJson(QString const &path)
{
    QFile file{path};
    file.open(QFile::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(MainWindow, ActivityStateSavedOnChangeOnlyAndRestored)
{
    fixClock(kNow);
    WindowFixture f;
    QDir{}.mkpath(f.dataDir());
    auto const path = QDir{f.dataDir()}.absoluteFilePath("activity-state.json");
    {
        QFile file{path};
        ASSERT_TRUE(file.open(QFile::WriteOnly));
        file.write(R"({"configurations":{"Other":{"outgoingText":"THEIRS"},"Default":{"outgoingText":"RESTORED",)"
                   R"("savedAt":)" +
                   QByteArray::number(kNow - 600000) +
                   R"(,"bands":{"20m":{"bandActivity":[{"key":1500,"offset":1500,"text":"HI","time":)" +
                   QByteArray::number(kNow - 700000) + R"(}],"rxText":"<p>old text</p>"}}}}})");
    }
    auto &w = f.start();
    ASSERT_EQ(w.m_bandActivity.value(1500).size(), 1);
    EXPECT_EQ(w.m_bandActivity.value(1500).first().utcTimestamp.toMSecsSinceEpoch(), kNow - 100000);
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText(), "RESTORED");
    EXPECT_TRUE(w.ui->textEditRX->toPlainText().contains("old text"));
    EXPECT_TRUE(w.m_screenStateRestored);

    w.saveScreenState(); // the first save always writes
    auto const first = readJson(path);
    EXPECT_EQ(first["version"].toInt(), 1);
    EXPECT_EQ(first["configurations"]["Other"]["outgoingText"].toString(), "THEIRS");
    EXPECT_EQ(first["configurations"]["Default"]["savedAt"].toDouble(), double(kNow));

    ASSERT_TRUE(QFile::remove(path));
    fixClock(kNow + 1000); // only the time moved: nothing is written
    w.saveScreenState();
    EXPECT_FALSE(QFile::exists(path));

    w.m_bandActivity[900].append(UI_Constructor::ActivityDetail{});
    w.requestScreenStateSave();
    EXPECT_TRUE(w.m_screenStateSaveRequested);
    w.saveScreenState();
    EXPECT_FALSE(w.m_screenStateSaveRequested);
    auto const second = readJson(path);
    EXPECT_EQ(second["configurations"]["Default"]["bands"]["20m"]["bandActivity"].toArray().size(), 2);
    EXPECT_EQ(second["configurations"]["Other"]["outgoingText"].toString(), "THEIRS");
}

TEST(MainWindow, ActivityStateSavedInTheBackgroundAndWhollyAtClose)
{
    fixClock(kNow);
    WindowFixture f;
    QDir{}.mkpath(f.dataDir());
    auto const path = QDir{f.dataDir()}.absoluteFilePath("activity-state.json");
    auto &w = f.start();
    auto const entry = [&] {
        auto const root = readJson(path);
        return root["configurations"]["Default"].toObject();
    };

    // The tick's save is handed over and written by the writer's thread.
    w.ui->extFreeTextMsgEdit->setPlainText("FROM THE TICK");
    w.requestScreenStateSave();
    w.saveScreenStateInBackground();
    EXPECT_FALSE(w.m_screenStateSaveRequested);
    ASSERT_TRUE(qvtest::waitFor([&] { return entry()["outgoingText"].toString() == "FROM THE TICK"; }));

    // A new line of the receive text reaches the file: its HTML is made again after a change.
    w.ui->textEditRX->append("A LATER LINE");
    w.saveScreenStateInBackground();
    ASSERT_TRUE(qvtest::waitFor(
        [&] { return entry()["bands"][w.m_currentBand]["rxText"].toString().contains("A LATER LINE"); }));

    // A save still with the writer when the window closes never lands after the close's own,
    // which is complete when close returns.
    w.ui->extFreeTextMsgEdit->setPlainText("HANDED OVER");
    w.saveScreenStateInBackground();
    w.ui->extFreeTextMsgEdit->setPlainText("LAST WORDS");
    UI_Constructor::ActivityDetail heard;
    heard.text = "K1XYZ: HELLO ";
    heard.utcTimestamp = QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC);
    w.m_bandActivity[700].append(heard);
    w.close();
    auto const closed = entry();
    EXPECT_EQ(closed["outgoingText"].toString(), "LAST WORDS");
    auto const activity = closed["bands"][w.m_currentBand]["bandActivity"].toArray();
    ASSERT_EQ(activity.size(), 1);
    EXPECT_EQ(activity.first()["text"].toString(), "K1XYZ: HELLO ");
    w.m_screenStateWriter->waitForIdle();
    EXPECT_EQ(entry()["outgoingText"].toString(), "LAST WORDS");
}

// A save handed to the writer just before the window closes reports back only after the close: the
// settings it writes then keep what the operator chose to see, not the closed window's hidden
// widgets.
TEST(MainWindow, SaveFinishingAfterTheCloseKeepsTheViewChoices)
{
    struct Case
    {
        char const *name;
        bool bandActivity;
        bool statusBar;
    };
    for (auto const &c : {Case{"both shown", true, true}, Case{"both hidden", false, false}}) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        auto &w = f.start();
        w.show();
        ASSERT_TRUE(qvtest::waitFor([&] { return w.isVisible(); }));
        if (!c.bandActivity)
            w.on_actionShow_Band_Activity_triggered(false);
        if (!c.statusBar)
            w.ui->actionShow_Statusbar->trigger();
        int written = 0;
        QObject::connect(
            w.m_screenStateWriter.get(), &activity_state::Writer::saved, &w,
            [&](activity_state::Outcome outcome) { written += outcome == activity_state::Outcome::Written; });
        w.ui->extFreeTextMsgEdit->setPlainText("IN FLIGHT");
        w.saveScreenStateInBackground(); // its report is queued: it cannot arrive before the close
        w.close();
        ASSERT_FALSE(w.isVisible());
        // A save still at work from the start may report before this one, in the same batch.
        ASSERT_TRUE(qvtest::waitFor([&] { return written >= 1; }));
        EXPECT_EQ(f.storedValue("UI_Constructor/BandActivityVisible").toBool(), c.bandActivity);
        EXPECT_EQ(f.storedValue("UI_Constructor/ShowStatusbar").toBool(), c.statusBar);
    }
}

// A stored configuration of the settings file the window starts with.
void storeConfiguration(WindowFixture &f, QString const &name, QString const &call, QString const &grid)
{
    f.setKey("MultiSettings/" + name + "/Configuration/MyCall", call);
    f.setKey("MultiSettings/" + name + "/Configuration/MyGrid", grid);
    f.setKey("MultiSettings/" + name + "/Configuration/CheckForUpdates", false);
}

// What a configuration hears (a frame of `call` at `offset` and the station, on the fixed clock)
// and types.
void hearAndType(UI_Constructor &w, QString const &call, int offset, QString const &typed)
{
    auto const time = QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC);
    UI_Constructor::ActivityDetail frame;
    frame.offset = offset;
    frame.text = call + ": HELLO ";
    frame.utcTimestamp = time;
    w.m_bandActivity[offset].append(frame);
    UI_Constructor::CallDetail station;
    station.call = call;
    station.offset = offset;
    station.utcTimestamp = time;
    w.m_callActivity.insert(call, station);
    w.ui->textEditRX->append(call + " RECEIVED");
    w.ui->extFreeTextMsgEdit->setPlainText(typed);
}

// Whether the window holds what hearAndType gave it of `call`, the typed text aside.
bool holdsHeard(UI_Constructor &w, QString const &call, int offset)
{
    return w.m_bandActivity.contains(offset) && w.m_callActivity.contains(call) &&
           w.ui->textEditRX->toPlainText().contains(call + " RECEIVED");
}

// Switching named configuration from A to B and back to A, with something new heard and typed in
// each just before its switch: each configuration gets back its own band and call activity,
// receive text and compose text, and never the other's.
TEST(MainWindow, ConfigurationSwitchesKeepEachConfigurationsActivity)
{
    fixClock(kNow);
    WindowFixture f;
    storeConfiguration(f, "Second", "K2XYZ", "EM10");
    auto change = [](UI_Constructor &w, QString const &tag, int offset) {
        hearAndType(w, tag, offset, tag + " TYPED");
    };
    auto switchTo = [&](QString const &name) -> UI_Constructor & {
        auto &w = f.window();
        w.show();
        f.multiSettings().select_configuration(name);
        EXPECT_TRUE(qvtest::waitFor([&] { return !w.isVisible(); }));
        f.closeWindow();
        EXPECT_FALSE(f.multiSettings().exit());
        return f.restart();
    };

    auto &first = f.start();
    change(first, "K1AAA", 700);
    auto &second = switchTo("Second");
    EXPECT_EQ(second.m_config->my_callsign(), "K2XYZ");
    EXPECT_FALSE(holdsHeard(second, "K1AAA", 700));
    EXPECT_NE(second.ui->extFreeTextMsgEdit->toPlainText(), "K1AAA TYPED");
    change(second, "K2BBB", 900);
    auto &again = switchTo("Default");
    EXPECT_EQ(again.m_config->my_callsign(), "K1ABC");
    EXPECT_TRUE(holdsHeard(again, "K1AAA", 700));
    EXPECT_FALSE(holdsHeard(again, "K2BBB", 900));
    EXPECT_FALSE(again.ui->textEditRX->toPlainText().contains("K2BBB"));
    EXPECT_EQ(again.ui->extFreeTextMsgEdit->toPlainText(), "K1AAA TYPED");
    // and the second configuration's entry holds its own
    auto const root = readJson(QDir{f.dataDir()}.absoluteFilePath("activity-state.json"));
    EXPECT_EQ(root["configurations"]["Second"]["outgoingText"].toString(), "K2BBB TYPED");
    EXPECT_EQ(root["configurations"]["Default"]["outgoingText"].toString(), "K1AAA TYPED");
}

// Triggers an entry of a configuration's sub-menu in the window's Configurations menu.
void inConfigurationMenu(UI_Constructor &w, QString const &configuration, QString const &entry)
{
    QMenu *sub = qvtest::subMenu(w.ui->menuConfig, configuration);
    if (!sub || !qvtest::triggerEntry(sub, entry))
        ADD_FAILURE() << "no entry " << entry.toStdString() << " for " << configuration.toStdString();
}

// Renames, deletes and switches through the Configurations menu, in turn, with starts between:
// a configuration's activity and draft go with its new name, current or stored, a deleted one's
// go with it, and a configuration later given an old name starts with its own.
TEST(MainWindow, AConfigurationsActivityFollowsItsRenameAndDelete)
{
    fixClock(kNow);
    WindowFixture f;
    storeConfiguration(f, "Portable", "K1ABC/P", "FN31");
    QString longDraft;
    while (longDraft.size() < 480)
        longDraft += QStringLiteral("A LONG DRAFT FOR HOME ");
    longDraft = longDraft.trimmed();
    QString const portableDraft = QStringLiteral("A DRAFT TYPED ON PORTABLE");
    auto holds = [](UI_Constructor &w, QString const &heard, int offset, QString const &draft) {
        EXPECT_TRUE(holdsHeard(w, heard, offset)) << heard.toStdString();
        EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText().toStdString(), draft.toStdString());
    };
    auto switchTo = [&](QString const &name) -> UI_Constructor & {
        auto &w = f.window();
        w.show();
        inConfigurationMenu(w, name, "Switch To");
        EXPECT_TRUE(qvtest::waitFor([&] { return !w.isVisible(); }));
        f.closeWindow();
        EXPECT_FALSE(f.multiSettings().exit());
        return f.restart();
    };
    auto rename = [&](QString const &from, QString const &to) {
        f.guard().answerWith([to](QWidget *dialog) {
            dialog->findChild<QLineEdit *>()->setText(to);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        inConfigurationMenu(f.window(), from, "Rename ...");
    };
    auto const path = QDir{f.dataDir()}.absoluteFilePath("activity-state.json");
    // the configurations the file holds entries for, and the draft of one of them
    auto entries = [&] { return readJson(path)["configurations"].toObject().keys(); };
    auto draftIn = [&](QString const &name) {
        return readJson(path)["configurations"][name]["outgoingText"].toString().toStdString();
    };

    hearAndType(f.start(), "K1AAA", 700, longDraft);
    hearAndType(switchTo("Portable"), "K2PPP", 900, portableDraft);
    switchTo("Default");
    EXPECT_EQ(entries(), (QStringList{"Default", "Portable"}));

    // The current one renamed: its entry moves at once, and the window writes there from now on.
    rename("Default", "Home");
    EXPECT_EQ(f.multiSettings().configuration_name(), "Home");
    EXPECT_EQ(entries(), (QStringList{"Home", "Portable"}));
    EXPECT_EQ(draftIn("Home"), longDraft.toStdString());
    // A stored one renamed.
    rename("Portable", "Field");
    EXPECT_EQ(entries(), (QStringList{"Field", "Home"}));
    EXPECT_EQ(draftIn("Field"), portableDraft.toStdString());

    // Ended and started again: on Home, with its draft and what it heard.
    f.stop();
    EXPECT_EQ(entries(), (QStringList{"Field", "Home"}));
    auto &home = f.startAgain();
    EXPECT_EQ(f.multiSettings().configuration_name(), "Home");
    holds(home, "K1AAA", 700, longDraft);
    EXPECT_FALSE(home.m_callActivity.contains("K2PPP"));

    // Switched to the renamed stored one: its own draft and activity.
    auto &field = switchTo("Field");
    EXPECT_EQ(field.m_config->my_callsign(), "K1ABC/P");
    holds(field, "K2PPP", 900, portableDraft);
    EXPECT_FALSE(field.m_callActivity.contains("K1AAA"));

    // Home deleted: its entry goes. Field then given the name Home starts with Field's own.
    f.guard().answer("Yes");
    inConfigurationMenu(field, "Home", "Delete");
    EXPECT_EQ(entries(), QStringList{"Field"});
    rename("Field", "Home");
    EXPECT_EQ(entries(), QStringList{"Home"});
    f.stop();
    auto &again = f.startAgain();
    holds(again, "K2PPP", 900, portableDraft);
    EXPECT_FALSE(again.m_callActivity.contains("K1AAA"));
    EXPECT_EQ(entries(), QStringList{"Home"});
}

// The boxes seen so far whose text is `text`.
int boxesSaying(WindowFixture &f, QString const &text)
{
    int n = 0;
    for (auto const &box : f.guard().seen())
        n += box.text == text;
    return n;
}

QByteArray bytesOf(QString const &path)
{
    QFile file{path};
    return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray{};
}

TEST(MainWindow, ActivityStateOnAFullDiskKeepsTheFileAsSavedAndSaysSoOnce)
{
    fixClock(kNow);
    WindowFixture f;
    auto &w = f.start();
    auto const path = QDir{f.dataDir()}.absoluteFilePath("activity-state.json");
    w.ui->extFreeTextMsgEdit->setPlainText("SAVED WHILE THERE WAS ROOM");
    w.saveScreenState();
    QByteArray const saved = bytesOf(path);
    ASSERT_TRUE(saved.contains("SAVED WHILE THERE WAS ROOM"));
    QString const saying = QStringLiteral("The activity state could not be saved");
    {
        qvtest::FileSizeLimit const full{saved.size() + 200};
        for (int i = 0; i < 3; ++i) {
            w.ui->extFreeTextMsgEdit->setPlainText(QStringLiteral("LONGER THAN THE ROOM LEFT %1 ").arg(i).repeated(40));
            w.saveScreenState();
            EXPECT_EQ(bytesOf(path), saved) << i;
        }
        w.close(); // File, Exit saves once more
        EXPECT_EQ(bytesOf(path), saved);
    }
    EXPECT_EQ(boxesSaying(f, saying), 1);
    auto const box = std::find_if(f.guard().seen().cbegin(), f.guard().seen().cend(),
                                  [&](auto const &b) { return b.text == saying; });
    ASSERT_NE(box, f.guard().seen().cend());
    EXPECT_TRUE(box->informativeText.contains(path)) << box->informativeText.toStdString();
    EXPECT_TRUE(box->informativeText.contains(qt_error_string(EFBIG))) << box->informativeText.toStdString();
}

TEST(MainWindow, DamagedActivityStateIsReplacedAndResetRestoresNothing)
{
    for (bool reset : {false, true}) {
        WindowFixture f;
        QDir{}.mkpath(f.dataDir());
        auto const path = QDir{f.dataDir()}.absoluteFilePath("activity-state.json");
        QFile file{path};
        ASSERT_TRUE(file.open(QFile::WriteOnly));
        file.write(reset ? R"({"configurations":{"Default":{"outgoingText":"OLD"}}})" : "[not an object");
        file.close();
        f.setKey("Configuration/ResetActivity", reset);
        qvtest::LogCapture log;
        auto &w = f.start();
        EXPECT_TRUE(w.ui->extFreeTextMsgEdit->toPlainText().isEmpty());
        EXPECT_FALSE(w.m_screenStateRestored);
        bool warned = false;
        for (auto const &line : log.lines())
            warned |= line.text.contains("could not read");
        EXPECT_EQ(warned, !reset);
        w.saveScreenState();
        auto const doc = readJson(path);
        EXPECT_EQ(doc["configurations"].toObject().keys(), QStringList{"Default"});
        EXPECT_TRUE(doc["configurations"]["Default"]["outgoingText"].toString().isEmpty());
        // The damaged file is kept aside as found before anything overwrites it.
        auto const kept = QDir{f.dataDir()}.entryList({"activity-state.json.bak-*"}, QDir::Files);
        if (reset) {
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(QRegularExpression{R"(^activity-state\.json\.bak-\d{8}T\d{6}Z$)"}.match(kept.first()).hasMatch())
            << kept.first().toStdString();
        EXPECT_EQ(bytesOf(QDir{f.dataDir()}.absoluteFilePath(kept.first())), "[not an object");
        bool named = false;
        for (auto const &line : log.lines())
            named |= line.text.contains("could not read") && line.text.contains(kept.first());
        EXPECT_TRUE(named);
    }
}

// A draft longer than a message (saved before the limit, or edited by hand) comes back whole, as
// the window is built or, when the transmitter is off at start and its halt empties the box, at
// the band's first report. Enter and Send refuse it with the reason in the status bar and keep
// it, a halt gives it back whole as the previous message; cut back to what can be sent, it goes
// out.
TEST(MainWindow, ARestoredDraftPastTheMessageLengthIsKeptWholeAndRefusedBySend)
{
    QString draft;
    while (draft.size() < ZEL::kMaxMessageLength + 100)
        draft += QStringLiteral(" HELLO THERE AND THANKS");
    draft = draft.trimmed();
    QString const reason = ZEL::messageTooLongText(draft.size());
    for (bool const offAtStart : {false, true}) {
        WindowFixture f;
        f.setKey("Configuration/TransmitOFF", offAtStart);
        QDir{}.mkpath(f.dataDir());
        {
            QFile file{QDir{f.dataDir()}.absoluteFilePath("activity-state.json")};
            ASSERT_TRUE(file.open(QFile::WriteOnly));
            file.write(QJsonDocument{
                QJsonObject{{"configurations", QJsonObject{{"Default", QJsonObject{{"outgoingText", draft}}}}}}}
                           .toJson(QJsonDocument::Compact));
        }
        auto &w = f.start();
        auto *compose = w.ui->extFreeTextMsgEdit;
        ASSERT_TRUE(qvtest::waitFor([&] { return compose->toPlainText() == draft; })) << offAtStart;
        w.ui->monitorTxButton->setChecked(true);

        compose->setFocus();
        QTest::keyClick(compose, Qt::Key_Return);
        EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), reason.toStdString()) << offAtStart;
        EXPECT_FALSE(w.m_autoTx) << offAtStart;
        EXPECT_EQ(w.m_txFrameCount, 0) << offAtStart;
        if (w.m_autoTx)
            continue;
        ASSERT_TRUE(qvtest::waitFor([&] { return w.ui->startTxButton->isEnabled(); }));
        for (int press = 0; press < 2; ++press) {
            w.statusBar()->clearMessage();
            w.ui->startTxButton->click();
            EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), reason.toStdString()) << offAtStart;
            EXPECT_FALSE(w.ui->startTxButton->isChecked()) << offAtStart;
            EXPECT_FALSE(w.m_autoTx) << offAtStart;
            EXPECT_EQ(compose->toPlainText().size(), draft.size()) << offAtStart;
        }

        // A halt empties the box; the draft comes back whole as the previous message.
        w.on_stopTxButton_clicked();
        EXPECT_TRUE(compose->toPlainText().isEmpty()) << offAtStart;
        w.restoreMessage();
        EXPECT_EQ(compose->toPlainText().size(), draft.size()) << offAtStart;

        QTextCursor c = compose->textCursor();
        c.setPosition(int(ZEL::kMaxMessageLength));
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        compose->setTextCursor(c);
        QTest::keyClick(compose, Qt::Key_Backspace);
        QTest::keyClick(compose, Qt::Key_Return);
        EXPECT_TRUE(w.m_autoTx) << offAtStart;
        EXPECT_GT(w.m_txFrameCount, 0) << offAtStart;
    }
}

TEST(MainWindow, FinishedClosesWaterfallLogDialogAndWindow)
{
    WindowFixture f;
    auto &w = f.start();
    w.show();
    w.m_logQSO->show();
    ASSERT_TRUE(qvtest::waitFor([&] { return w.isVisible() && w.m_wideGraph->isVisible(); }));
    emit w.finished();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.m_wideGraph->isVisible());
    EXPECT_FALSE(w.m_logQSO->isVisible());
}

TEST(MainWindow, SoundErrorShowsItsBoxAndDropsTheDevice)
{
    std::unique_ptr<audiotest::PrivateSoundDevices> sound;
    if (!qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))
        sound = std::make_unique<audiotest::PrivateSoundDevices>();
    WindowFixture f;
    if (sound && !sound->input().isNull())
        f.useSoundDevices(sound->input(), sound->output());
    auto &w = f.start();
    bool const hadDevice = !w.m_config->audio_input_device().isNull();
    EXPECT_EQ(hadDevice, sound && !sound->input().isNull());
    // The box is a notice on the shown window; notices are closed as they come (a machine without
    // sound devices shows its own first).
    w.show();
    QMetaObject::invokeMethod(w.m_soundInput, [input = w.m_soundInput] { emit input->error("device gone"); });
    bool seen = false;
    auto const shown = [&] {
        QMessageBox *box = w.m_notices ? w.m_notices->current() : nullptr;
        if (!box || !box->isVisible())
            return false;
        if (box->informativeText() == "device gone")
            seen = box->text() == "Error in Sound Input";
        box->button(QMessageBox::Ok)->click();
        return seen;
    };
    EXPECT_TRUE(qvtest::waitFor(shown));
    EXPECT_TRUE(qvtest::waitFor([&] { return w.m_config->audio_input_device().isNull(); }));
    if (!hadDevice)
        GTEST_LOG_(INFO) << "no PulseAudio test server: only the box was checked";
}

TEST(MainWindow, FirstOnlineRigReportTurnsMonitoringOn)
{
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld is not installed";
    qvtest::RigDaemon rig{1};
    ASSERT_TRUE(rig.listening()) << rig.log().toStdString();
    WindowFixture f;
    f.useRigDaemon(rig.port());
    auto &w = f.start();
    EXPECT_TRUE(qvtest::waitFor([&] { return w.m_rigState.online && w.m_monitoring; }));
    EXPECT_TRUE(w.ui->monitorButton->isChecked());
    EXPECT_GT(w.dialFrequency(), 0u);
    EXPECT_EQ(w.ui->readFreq->text(), "CAT");
    EXPECT_FALSE(w.ui->readFreq->isEnabled());
}

TEST(MainWindow, EveryWorkerEndsWithItsThread)
{
    WindowFixture f;
    auto &w = f.start();
    QList<QPointer<QObject>> workers;
    for (QObject *worker : std::initializer_list<QObject *>{w.m_detector, w.m_soundInput, w.m_modulator,
                                                            w.m_soundOutput, w.m_notificationAudio, w.m_messageServer,
                                                            w.m_pskReporter, w.m_spotClient, w.m_aprsClient})
        workers << QPointer<QObject>{worker};
    for (auto const &p : workers)
        ASSERT_FALSE(p.isNull());
    f.stop();
    for (int i = 0; i < workers.size(); ++i)
        EXPECT_TRUE(workers[i].isNull()) << i;
}

TEST(MainWindow, ConfigurationSwitchBuildsANewWindowThatImportsTheWisdom)
{
    WindowFixture f;
    storeConfiguration(f, "Second", "K2XYZ", "EM10");
    auto &first = f.start();
    EXPECT_EQ(first.m_config->my_callsign(), "K1ABC");
    first.show();
    {
        // Wisdom for the first window to write (measured plans leave wisdom; estimated ones none).
        std::lock_guard<std::mutex> guard{zelcore::fft::planner_mutex()};
        std::vector<float> in(96), out(96);
        fftwf_plan plan = fftwf_plan_r2r_1d(96, in.data(), out.data(), FFTW_REDFT10, FFTW_MEASURE);
        fftwf_destroy_plan(plan);
    }
    auto const wisdomPath = QString::fromLocal8Bit(first.wisdomFileName());
    f.multiSettings().select_configuration("Second");
    ASSERT_TRUE(qvtest::waitFor([&] { return !first.isVisible(); }));
    f.closeWindow();
    ASSERT_TRUE(QFileInfo{wisdomPath}.size() > 0);
    QByteArray empty;
    {
        std::lock_guard<std::mutex> guard{zelcore::fft::planner_mutex()};
        fftwf_forget_wisdom();
        char *none = fftwf_export_wisdom_to_string();
        empty = none;
        fftwf_free(none);
    }
    ASSERT_FALSE(f.multiSettings().exit()); // a new window is wanted
    auto &second = f.restart();
    EXPECT_EQ(second.m_config->my_callsign(), "K2XYZ");
    EXPECT_FALSE(second.m_configurationLabel.isHidden());
    EXPECT_EQ(second.m_configurationLabel.text(), "Second");
    std::lock_guard<std::mutex> guard{zelcore::fft::planner_mutex()};
    char *wisdom = fftwf_export_wisdom_to_string();
    EXPECT_GT(QByteArray{wisdom}.size(), empty.size()) << wisdom; // the first window's plan came back
    fftwf_free(wisdom);
}

// Measured plans leave wisdom; estimated ones none.
void planMeasured(int n)
{
    std::lock_guard<std::mutex> guard{zelcore::fft::planner_mutex()};
    std::vector<float> in(n), out(n);
    fftwf_destroy_plan(fftwf_plan_r2r_1d(n, in.data(), out.data(), FFTW_REDFT10, FFTW_MEASURE));
}

TEST(MainWindow, WisdomThatCannotBeWrittenWholeLeavesTheFileAsWrittenBefore)
{
    WindowFixture f;
    f.start();
    planMeasured(96);
    auto const wisdomPath = QString::fromLocal8Bit(f.window().wisdomFileName());
    f.closeWindow();
    QByteArray const before = bytesOf(wisdomPath);
    ASSERT_FALSE(before.isEmpty());

    f.restart();
    for (int n : {120, 144, 160, 200})
        planMeasured(n);
    {
        qvtest::LogCapture log;
        qvtest::FileSizeLimit const full{before.size() / 2};
        f.closeWindow();
        EXPECT_EQ(bytesOf(wisdomPath), before);
        bool warned = false;
        for (auto const &line : log.lines())
            warned |= line.type == QtWarningMsg && line.text.contains("FFT wisdom") && line.text.contains(wisdomPath);
        EXPECT_TRUE(warned);
    }
    EXPECT_EQ(QDir{f.dataDir()}.entryList({"quorvex_wisdom.dat*"}, QDir::Files), QStringList{"quorvex_wisdom.dat"});

    f.restart();
    f.closeWindow(); // room again: written whole, with the plans the failed write could not keep
    EXPECT_GT(bytesOf(wisdomPath).size(), before.size());
}

// A dialog that runs inside the constructor lets the operator close the window while it is
// being built. No dialog of the program runs there today (a rig that cannot be opened at start
// is retried silently, sound errors arrive later), so the close is made at the point where a
// dialog would run it: the window gives up its construction and touches nothing.
TEST(MainWindow, ClosedWhileBeingBuiltTheConstructionFails)
{
    WindowFixture f;
    auto &w = f.start();
    w.m_constructed = false; // as inside the constructor
    w.m_screenStateSaveRequested = true;
    QSignalSpy finished{&w, &UI_Constructor::finished};
    w.close();
    EXPECT_FALSE(w.m_valid);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(w.m_screenStateSaveRequested); // nothing was saved
    try {
        w.checkConstructionValid();
        FAIL() << "no exception";
    } catch (std::runtime_error const &e) {
        EXPECT_STREQ(e.what(), "Fatal initialization exception");
    }
}

TEST(MainWindow, ConstructionPhasesAreTimed)
{
    WindowFixture f;
    qvtest::LogCapture log{"mainwindow.zel.debug=true"};
    f.start();
    int phases = 0;
    bool plumbing = false;
    for (auto const &line : log.lines()) {
        phases += line.text.contains("construction phase") && line.text.contains(" ms");
        plumbing |= line.text.contains("Initialization with onPlumbingCompleted() has completed.");
    }
    EXPECT_GE(phases, 8);
    EXPECT_TRUE(plumbing);
}

TEST(MainWindowScreenshot, NormalAndHighContrast)
{
    for (bool high : {false, true}) {
        WindowFixture f;
        f.setKey("Configuration/HighContrast", high);
        auto &w = f.start();
        w.show();
        ASSERT_TRUE(qvtest::waitFor([&] { return w.isVisible(); }));
        qvtest::runFor(300); // a few ticks: clock, labels
        auto const scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
        auto const file =
            f.screenshot(QStringLiteral("main_window_%1_x%2").arg(high ? "high_contrast" : "normal", scale));
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(w.ui->modeButton->minimumWidth() >= 268, high);
    }
}

// With the inbox dock shown, at the window's first size and at its minimum size, every widget of
// the central area is whole: none sticks out of the widget holding it, none overlaps another.
TEST(MainWindowScreenshot, CentralAreaWholeWithTheInboxDock)
{
    WindowFixture f;
    auto &w = f.start();
    w.show();
    ASSERT_TRUE(qvtest::waitFor([&] { return w.isVisible(); }));
    QSize const first = w.size();
    w.ui->actionShow_Message_Inbox->setChecked(true);
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_messageDock->isVisible() && w.m_messageDock->width() > 0; }));
    auto const scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    for (auto const &[what, size] : {std::pair{"first", first}, std::pair{"minimum", QSize{0, 0}}}) {
        SCOPED_TRACE(what);
        w.resize(size.expandedTo(w.minimumSize()));
        // Settled: the size taken and the central area laid out inside what the docks leave.
        ASSERT_TRUE(qvtest::waitFor([&] {
            QSize const wanted = size.expandedTo(w.minimumSize());
            // (A screen without room for the inbox beside the central area floats it.)
            return w.size() == wanted && !w.centralWidget()->testAttribute(Qt::WA_PendingResizeEvent) &&
                   (w.m_messageDock->isFloating() ||
                    w.centralWidget()->geometry().right() < w.m_messageDock->geometry().left());
        })) << w.width()
            << "x" << w.height();
        // Laid out: a widget's new minimum travels up one level per layout pass.
        QStringList found;
        qvtest::waitFor(
            [&] {
                found = cutOffOrOverlapping(w.centralWidget());
                return found.isEmpty();
            },
            5000);
        f.screenshot(QStringLiteral("main_window_inbox_dock_%1_x%2").arg(QString::fromLatin1(what), scale));
        EXPECT_TRUE(found.isEmpty()) << w.width() << "x" << w.height() << ", central area "
                                     << w.centralWidget()->width() << "x" << w.centralWidget()->height() << ":\n"
                                     << found.join(QLatin1Char('\n')).toStdString();
    }
    // The minimum follows what the widgets need, not the size they were given: widened and laid
    // out again, the window asks for no more than before.
    QSize const least = w.minimumSize();
    w.resize(1600, 1000);
    ASSERT_TRUE(qvtest::waitFor([&] { return w.size() == QSize(1600, 1000); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_LE(w.minimumWidth(), least.width());
    EXPECT_LE(w.minimumHeight(), least.height());
}

} // namespace
