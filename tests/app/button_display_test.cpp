// The real main window offscreen on a fixed test clock: the captions and states of the Send,
// heartbeat, CQ, directed-command and mode buttons, the checked look of top-bar buttons, and the
// compose box's frame preview with its statistics.
#include "BuildMessageFramesThread.h"
#include "Configuration.h"
#include "MessageLength.h"
#include "TxLoop.h"
#include "qt_print.h"
#include "views_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStatusBar>

#include <atomic>
#include <gtest/gtest.h>

namespace {

using qvtest::ViewsWindow;

// The Send caption for a message of this many seconds.
QString sendFor(int seconds)
{
    int const m = seconds / 60, s = seconds % 60;
    if (m == 0)
        return QStringLiteral("Send (%1s)").arg(s);
    return s == 0 ? QStringLiteral("Send (%1m)").arg(m) : QStringLiteral("Send (%1m %2s)").arg(m).arg(s);
}

// The window on the views fixture's test clock (second 7 of a Normal period), the transmitter on.
struct Display
{
    ViewsWindow v;
    UI_Constructor *w = nullptr;
    Display()
    {
        w = &v.start();
        w->ui->monitorTxButton->setChecked(true);
    }
    Ui_UI_Constructor &ui() { return *w->ui; }

    // Types the compose text and waits for the preview of it: the frame count is set to -1 first,
    // and every preview result sets it.
    void compose(QString const &text)
    {
        w->m_composeFrameCount = -1;
        ui().extFreeTextMsgEdit->setPlainText(text);
        ASSERT_EQ(ui().extFreeTextMsgEdit->toPlainText(), text);
        awaitPreview();
        EXPECT_EQ(w->m_lastComposeText, text);
    }
    void awaitPreview()
    {
        // A result for the text of an earlier request may land first: wait for the box's own.
        ASSERT_TRUE(qvtest::waitFor([&] {
            return w->m_composeFrameCount >= 0 && !w->m_refreshTextTimer.isActive() &&
                   w->m_lastComposeText == ui().extFreeTextMsgEdit->toPlainText();
        }));
    }

    // Sets a send state, writes the Send caption and puts the state back before any tick can see it.
    struct SendState
    {
        bool transmitting = false;
        bool tuning = false;
        int queued = 0; // frames of the queued message
        int left = 0;   // of those, still in the frame queue
        int second = 0; // of the period at the last tick
    };
    void sendCaption(SendState const &s)
    {
        w->m_transmitting = s.transmitting;
        w->m_tuning = s.tuning;
        w->m_txFrameCount = s.queued;
        for (int i = 0; i < s.left; ++i)
            w->m_txFrameQueue.append({QStringLiteral("FRAME"), 0});
        qint64 const kept = w->m_lastClockSecond;
        w->m_lastClockSecond = (kept / w->m_TRperiod) * w->m_TRperiod + s.second - 1;
        w->updateTxButtonDisplay();
        w->m_lastClockSecond = kept;
        w->m_transmitting = false;
        w->m_tuning = false;
        w->m_txFrameCount = 0;
        w->m_txFrameQueue.clear();
    }
};

// Holds one frame preview at work: once armed, the first preview thread that writes a debug line
// of the codec (its first frame) waits there until it is asked to stop, or until a ceiling.
// The codec's debug lines are switched on for this and swallowed.
class PreviewGate
{
public:
    PreviewGate()
    {
        instance_ = this;
        QLoggingCategory::setFilterRules(QStringLiteral("varicode.zel.debug=true"));
        previous_ = qInstallMessageHandler(&PreviewGate::handle);
    }
    ~PreviewGate()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        instance_ = nullptr;
    }
    PreviewGate(PreviewGate const &) = delete;
    PreviewGate &operator=(PreviewGate const &) = delete;

    void arm() { armed_ = true; }
    // The preview held now, or null.
    QThread *held() const { return held_; }
    // Whether the held preview was let go because it was asked to stop (not by the ceiling).
    bool stopSeen() const { return stopSeen_; }
    bool released() const { return released_; }

private:
    static void handle(QtMsgType type, QMessageLogContext const &context, QString const &text)
    {
        PreviewGate *gate = instance_;
        if (!gate)
            return;
        if (type == QtDebugMsg && context.category && qstrcmp(context.category, "varicode.zel") == 0) {
            auto *preview = qobject_cast<BuildMessageFramesThread *>(QThread::currentThread());
            bool expected = true;
            if (preview && gate->armed_.compare_exchange_strong(expected, false)) {
                gate->held_ = preview;
                QDeadlineTimer const ceiling(20000);
                while (!preview->isInterruptionRequested() && !ceiling.hasExpired())
                    QThread::msleep(1);
                gate->stopSeen_ = preview->isInterruptionRequested();
                gate->held_ = nullptr;
                gate->released_ = true;
            }
            return;
        }
        gate->previous_(type, context, text);
    }

    static inline PreviewGate *instance_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::atomic<bool> armed_{false};
    std::atomic<QThread *> held_{nullptr};
    std::atomic<bool> stopSeen_{false};
    std::atomic<bool> released_{false};
};

// Waits until no preview of the window is at work, so that the next one started is the one held.
bool previewsIdle(UI_Constructor const &w)
{
    return qvtest::waitFor([&w] {
        for (auto const &thread : w.m_previewThreads)
            if (thread && !thread->isFinished())
                return false;
        return true;
    });
}

// A compose text of 64 KiB, words and blanks.
QString longComposeText()
{
    QString text;
    for (int i = 0; text.size() < 65536; ++i)
        text += QStringLiteral("WORD%1 ").arg(i);
    text.truncate(65536);
    return text;
}

// Starts a preview of the long text and waits until the gate holds it; its reports are counted.
BuildMessageFramesThread *startHeldPreview(PreviewGate &gate, Display &d, std::atomic<int> &results)
{
    d.ui().extFreeTextMsgEdit->setPlainText(longComposeText());
    d.w->m_refreshTextTimer.stop();
    if (!previewsIdle(*d.w))
        return nullptr;
    gate.arm();
    d.w->refreshTextDisplay();
    if (!qvtest::waitFor([&] { return gate.held() != nullptr; }))
        return nullptr;
    auto *preview = static_cast<BuildMessageFramesThread *>(gate.held());
    QObject::connect(
        preview, &BuildMessageFramesThread::resultReady, preview, [&results](QString const &, int) { ++results; },
        Qt::DirectConnection);
    return preview;
}

TEST(SendButton, IdleCaptionCarriesTheMessageTime)
{
    Display d;
    struct Case
    {
        int frames;
        int period;
        char const *caption;
    };
    for (auto const &c : {Case{3, 15, "Send (45s)"}, Case{4, 15, "Send (1m)"}, Case{5, 15, "Send (1m 15s)"},
                          Case{1, 0, "Send (0s)"}, Case{4, 30, "Send (2m)"}, Case{0, 15, "Send"}}) {
        d.w->m_composeFrameCount = c.frames;
        d.w->m_TRperiod = c.period;
        d.w->updateTxButtonDisplay();
        EXPECT_EQ(d.ui().startTxButton->text(), c.caption) << c.frames << " x " << c.period;
        EXPECT_EQ(d.ui().startTxButton->isEnabled(), c.frames > 0) << c.frames;
        EXPECT_FALSE(d.ui().startTxButton->isFlat());
    }
    d.w->m_TRperiod = 15;
    d.w->m_composeFrameCount = 4;
    d.ui().monitorTxButton->setChecked(false);
    d.w->updateTxButtonDisplay();
    EXPECT_EQ(d.ui().startTxButton->text(), "Send (1m)");
    EXPECT_FALSE(d.ui().startTxButton->isEnabled()) << "the transmitter is off";
}

TEST(SendButton, CountsDownFlatAndDisabledWhileAMessageIsOnItsWay)
{
    Display d;
    d.w->m_composeFrameCount = 2;
    struct Case
    {
        Display::SendState state;
        char const *caption;
    };
    // Normal, 15 s periods.
    for (auto const &c : {
             Case{{true, false, 3, 2, 5}, "Sending (40s)"},    // (2 + 1) * 15 - 5
             Case{{true, false, 5, 4, 0}, "Sending (1m 15s)"}, // (4 + 1) * 15
             Case{{true, false, 1, 0, 14}, "Sending (1s)"},    // the last second of the last frame
             Case{{false, false, 3, 2, 5}, "Ready (45s)"},     // only the first frame taken
             Case{{false, false, 4, 2, 5}, "Ready (55s)"},     // (2 + 2) * 15 - 5
             Case{{false, true, 0, 0, 0}, "Tuning"},
         }) {
        d.sendCaption(c.state);
        EXPECT_EQ(d.ui().startTxButton->text(), c.caption);
        EXPECT_FALSE(d.ui().startTxButton->isEnabled()) << c.caption;
        EXPECT_TRUE(d.ui().startTxButton->isFlat()) << c.caption;
    }
}

TEST(SendButton, FollowsTheComposeTextAndTheTransmitter)
{
    Display d;
    auto *send = d.ui().startTxButton;
    EXPECT_FALSE(send->isEnabled()) << "empty compose box";
    EXPECT_FALSE(d.w->m_textStatsLabel.isVisibleTo(d.w->statusBar()));

    d.compose(QStringLiteral("HELLO THERE HOW ARE YOU TODAY"));
    int const frames = d.w->m_composeFrameCount;
    ASSERT_GT(frames, 0);
    EXPECT_EQ(send->text(), sendFor(frames * 15));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(d.w->m_textStatsLabel.isVisibleTo(d.w->statusBar()));
    EXPECT_TRUE(d.w->m_textStatsLabel.text().endsWith("cpm")) << d.w->m_textStatsLabel.text().toStdString();

    // A submode change rebuilds the preview at once: Slow has 30 s periods.
    d.w->m_composeFrameCount = -1;
    d.ui().actionModeZELSlow->trigger();
    d.awaitPreview();
    EXPECT_EQ(d.w->m_TRperiod, 30);
    EXPECT_EQ(send->text(), sendFor(d.w->m_composeFrameCount * 30));
    d.w->m_composeFrameCount = -1;
    d.ui().actionModeZELNormal->trigger();
    d.awaitPreview();
    EXPECT_EQ(send->text(), sendFor(frames * 15));

    // Turning the transmitter off halts and clears the box; typed again, the text cannot be sent.
    d.ui().monitorTxButton->setChecked(false);
    d.compose(QStringLiteral("HELLO AGAIN"));
    EXPECT_TRUE(send->text().startsWith("Send (")) << send->text().toStdString();
    EXPECT_FALSE(send->isEnabled()) << "the transmitter is off";
    d.ui().monitorTxButton->setChecked(true);
    d.w->currentTextChanged();
    EXPECT_TRUE(send->isEnabled());

    d.compose(QString{});
    EXPECT_EQ(d.w->m_composeFrameCount, 0);
    EXPECT_EQ(send->text(), "Send");
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(d.w->m_textStatsLabel.isVisibleTo(d.w->statusBar()));
    EXPECT_TRUE(d.w->m_textStatsLabel.text().isEmpty());
}

// A text longer than can be sent (a draft restored as it was saved) shows no sending time: Send
// refuses it. Cut down to the limit it shows its time again.
TEST(SendButton, NoTimeForATextTooLongToSend)
{
    Display d;
    QString text;
    while (text.size() < 560)
        text += QStringLiteral("HELLO THERE AND THANKS ");
    struct Case
    {
        qsizetype length;
        bool showsTime;
    };
    // 500 characters can be sent
    for (auto const &c : {Case{560, false}, Case{501, false}, Case{500, true}, Case{499, true}}) {
        SCOPED_TRACE(c.length);
        d.compose(text.left(c.length));
        int const frames = d.w->m_composeFrameCount;
        ASSERT_GT(frames, 0);
        EXPECT_EQ(d.ui().startTxButton->text(), c.showsTime ? sendFor(frames * 15) : "Send");
    }
}

TEST(SendButton, AnOlderPreviewArrivingLateIsIgnored)
{
    Display d;
    d.compose(QStringLiteral("HI"));
    int const shortCount = d.w->m_composeFrameCount;
    // A long text's build, then a short one's: the long one usually lands last, and must not count.
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("WORD%1 ").arg(i);
    d.ui().extFreeTextMsgEdit->setPlainText(longText.trimmed());
    d.w->refreshTextDisplay();
    d.ui().extFreeTextMsgEdit->setPlainText(QStringLiteral("HI"));
    d.w->m_composeFrameCount = -1;
    d.w->refreshTextDisplay();
    d.w->m_refreshTextTimer.stop();
    d.awaitPreview();
    qvtest::runFor(1000); // time for the long build's result to arrive too
    EXPECT_EQ(d.w->m_composeFrameCount, shortCount);
    EXPECT_EQ(d.w->m_lastComposeText, "HI");
    EXPECT_EQ(d.ui().startTxButton->text(), sendFor(shortCount * 15));
}

TEST(SendButton, NoPreviewOutlivesTheWindow)
{
    Display d;
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("WORD%1 ").arg(i);
    d.ui().extFreeTextMsgEdit->setPlainText(longText.trimmed());
    for (int i = 0; i < 3; ++i)
        d.w->refreshTextDisplay();
    QList<QPointer<QThread>> const running = d.w->m_previewThreads;
    ASSERT_FALSE(running.isEmpty());
    d.v.fixture().stop(); // the window waits for its previews and deletes them
    for (auto const &thread : running)
        EXPECT_TRUE(thread.isNull());
}

TEST(ComposePreview, ANewerPreviewStopsTheOlderOne)
{
    PreviewGate gate;
    Display d;
    std::atomic<int> results{0};
    QPointer<QThread> const older = startHeldPreview(gate, d, results);
    ASSERT_FALSE(older.isNull());
    ASSERT_EQ(older.data(), d.w->m_previewThreads.last().data());

    d.ui().extFreeTextMsgEdit->setPlainText(QStringLiteral("HI"));
    d.w->m_composeFrameCount = -1;
    d.w->refreshTextDisplay();
    d.w->m_refreshTextTimer.stop();
    ASSERT_TRUE(qvtest::waitFor([&] { return gate.released(); }));
    EXPECT_TRUE(gate.stopSeen()) << "the older preview was not asked to stop";
    ASSERT_TRUE(qvtest::waitFor([&] { return older.isNull() || older->isFinished(); }));
    EXPECT_EQ(results.load(), 0) << "the stopped preview still reported its frames";
    d.awaitPreview();
    EXPECT_EQ(d.w->m_lastComposeText, "HI");
}

TEST(ComposePreview, ClosingStopsTheRunningPreviewInsteadOfWaitingForIt)
{
    PreviewGate gate;
    Display d;
    std::atomic<int> results{0};
    ASSERT_NE(startHeldPreview(gate, d, results), nullptr);

    // File, Exit: the window closes and is destroyed while the preview is at work. The gate lets
    // a preview that is never asked to stop go on after its ceiling, so the destruction returns
    // in any case.
    QElapsedTimer closing;
    closing.start();
    d.v.fixture().closeWindow();
    std::printf("closed and destroyed with a %d-character preview at work: %lld ms\n", 65536,
                static_cast<long long>(closing.elapsed()));
    EXPECT_TRUE(gate.stopSeen()) << "closing waited for the preview instead of stopping it";
    EXPECT_EQ(results.load(), 0) << "the preview ran to its end";
}

TEST(TextStats, WordsAndCharactersPerMinuteOnTheAir)
{
    Display d;
    QString const text = QStringLiteral("ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN");
    ASSERT_EQ(text.size(), 48);
    d.w->updateTextStatsDisplay(text, 4); // 4 frames of 15 s: one minute
    EXPECT_EQ(d.w->m_textStatsLabel.text(), "10.0wpm / 48.0cpm");
    EXPECT_TRUE(d.w->m_textStatsLabel.isVisibleTo(d.w->statusBar()));
    d.w->updateTextStatsDisplay(QStringLiteral("  TWO  WORDS "), 2); // half a minute, empty parts skipped
    EXPECT_EQ(d.w->m_textStatsLabel.text(), "4.0wpm / 26.0cpm");
    d.w->updateTextStatsDisplay(text, 0);
    EXPECT_FALSE(d.w->m_textStatsLabel.isVisibleTo(d.w->statusBar()));
    EXPECT_TRUE(d.w->m_textStatsLabel.text().isEmpty());
}

TEST(RepeatButtons, CountDownToTheLoopsNextTransmission)
{
    Display d;
    d.ui().actionModeZELHB->setChecked(true);
    EXPECT_EQ(d.ui().hbMacroButton->text(), "HB");
    EXPECT_EQ(d.ui().cqMacroButton->text(), "CQ");
    struct Loop
    {
        TxLoop *loop;
        QPushButton *button;
        void (UI_Constructor::*update)();
        QString base;
    };
    // One loop at a time: starting either cancels the other.
    for (auto const &l :
         {Loop{d.w->m_hbLoop.get(), d.ui().hbMacroButton, &UI_Constructor::updateHBButtonDisplay, "HB"},
          Loop{d.w->m_cqLoop.get(), d.ui().cqMacroButton, &UI_Constructor::updateCQButtonDisplay, "CQ"}}) {
        l.loop->onTxLoopPeriodChangeStart(600000); // ten minutes of real time before it fires
        ASSERT_TRUE(l.loop->isActive());
        qint64 const next = l.loop->nextActivity().toMSecsSinceEpoch();
        struct Case
        {
            qint64 before; // ms before the planned transmission
            char const *suffix;
        };
        for (auto const &c : {Case{400, " (now)"}, Case{600, " (1)"}, Case{95000, " (95)"}, Case{95499, " (95)"},
                              Case{0, " (now)"}, Case{-2000, " (now)"}}) {
            d.v.setNow(next - c.before);
            (d.w->*l.update)();
            EXPECT_EQ(l.button->text(), l.base + c.suffix) << c.before;
        }

        // Busy: the button disabled, the loop not stopped.
        d.w->m_txFrameCount = 1;
        d.w->updateButtonDisplay();
        d.w->m_txFrameCount = 0;
        EXPECT_FALSE(l.button->isEnabled());
        EXPECT_TRUE(l.loop->isActive());
        d.w->updateButtonDisplay();
        EXPECT_TRUE(l.button->isEnabled());

        l.loop->onLoopCancel();
        (d.w->*l.update)();
        EXPECT_EQ(l.button->text(), l.base);
    }
}

TEST(ModeButton, SpellsOutTheActiveOptions)
{
    Display d;
    d.w->m_config->set_autoreply_confirmation(false);
    d.ui().actionModeMultiDecoder->setChecked(true);
    d.ui().actionModeAutoreply->setChecked(true);
    d.ui().actionHeartbeatAcknowledgements->setChecked(false);
    d.ui().actionModeZELHB->setChecked(true);
    EXPECT_EQ(d.ui().modeButton->text(), "NORMAL+MULTI+AUTO+HB");
    EXPECT_EQ(d.w->m_modeLabel.text(), "ZEL Normal");
    EXPECT_EQ(d.ui().hbMacroButton->text(), "HB");

    d.w->m_config->set_autoreply_confirmation(true);
    d.ui().actionHeartbeatAcknowledgements->setChecked(true);
    EXPECT_EQ(d.ui().modeButton->text(), "NORMAL+MULTI+AUTO+CONF+HB+ACK");
    EXPECT_EQ(d.ui().hbMacroButton->text(), "HB + ACK");

    // An open multi-frame message buffer: heartbeats ask for no acknowledgement until it closes.
    d.w->m_messageBuffers.insert(1500, UI_Constructor::MessageBuffer{});
    d.w->updateButtonDisplay();
    d.w->updateHBButtonDisplay();
    EXPECT_EQ(d.ui().hbMacroButton->text(), "HB");
    EXPECT_EQ(d.ui().modeButton->text(), "NORMAL+MULTI+AUTO+CONF+HB");
    d.w->m_messageBuffers.clear();
    d.w->updateButtonDisplay();
    d.w->updateHBButtonDisplay();
    EXPECT_EQ(d.ui().hbMacroButton->text(), "HB + ACK");

    d.ui().actionModeZELFast->trigger();
    EXPECT_EQ(d.ui().modeButton->text(), "FAST+MULTI+AUTO+CONF+HB+ACK");
    EXPECT_EQ(d.w->m_modeLabel.text(), "ZEL Fast");
    d.ui().actionModeMultiDecoder->setChecked(false);
    d.ui().actionModeAutoreply->setChecked(false);
    d.ui().actionModeZELHB->setChecked(false);
    EXPECT_EQ(d.ui().modeButton->text(), "FAST");
}

TEST(CommandButtons, NeedASelectedStationAndAnIdleStation)
{
    Display d;
    auto &ui = d.ui();
    QList<QWidget *> const directed{ui.replyMacroButton, ui.snrMacroButton, ui.queryButton, ui.deselectButton};
    d.w->updateButtonDisplay();
    for (auto *b : directed)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(ui.queryButton->text(), "Directed");
    EXPECT_TRUE(ui.macrosMacroButton->isEnabled());

    d.v.addStation(ViewsWindow::station(QStringLiteral("K2DEF"), 1500, d.v.ago(10)));
    d.w->displayCallActivity();
    ViewsWindow::click(d.v.calls(), d.v.callRowOf(QStringLiteral("K2DEF")));
    ASSERT_TRUE(qvtest::waitFor([&] { return ui.queryButton->text() == "Directed to K2DEF"; }))
        << ui.queryButton->text().toStdString();
    for (auto *b : directed)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    d.w->m_transmitting = true; // busy: nothing can be asked
    d.w->updateButtonDisplay();
    d.w->m_transmitting = false;
    for (auto *b : directed)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(ui.macrosMacroButton->isEnabled());
    EXPECT_FALSE(ui.infoMacroButton->isEnabled());
    EXPECT_EQ(ui.queryButton->text(), "Directed to K2DEF");
}

TEST(ToggleLook, CheckedButtonsAreBold)
{
    Display d;
    auto *b = d.ui().spotButton;
    struct Case
    {
        bool checked;
        QString sheet;
        QString expected;
    };
    for (auto const &c : {
             Case{true, "QPushButton{font-weight:normal;} QPushButton:hover{font-weight:normal;}",
                  "QPushButton{font-weight:bold;} QPushButton:hover{font-weight:bold;}"},
             Case{false, "QPushButton{font-weight:bold;}", "QPushButton{font-weight:normal;}"},
             Case{true, "QPushButton{font-weight: normal;} QPushButton{FONT-WEIGHT:normal;}",
                  "QPushButton{font-weight: normal;} QPushButton{FONT-WEIGHT:normal;}"},
             Case{true, "QPushButton{color:red;}", "QPushButton{color:red;}"},
             Case{false, "QPushButton{color:red;}", "QPushButton{color:red;}"},
         }) {
        QSignalBlocker quiet{b};
        b->setChecked(c.checked);
        b->setStyleSheet(c.sheet);
        QString const text = b->text();
        d.w->resetPushButtonToggleText(b);
        EXPECT_EQ(b->styleSheet(), c.expected) << c.sheet.toStdString();
        EXPECT_EQ(b->text(), text);
    }
}

// RX, TUNE and SPOT in the normal look: each turns bold when checked and back when unchecked, by
// its own toggle handler.
TEST(ToggleLook, TopBarButtonsRestyleWhenToggled)
{
    Display d;
    for (QPushButton *b : {d.ui().monitorButton, d.ui().tuneButton, d.ui().spotButton}) {
        SCOPED_TRACE(b->objectName().toStdString());
        {
            QSignalBlocker quiet{b};
            b->setChecked(false);
        }
        b->setStyleSheet("QPushButton{font-weight:normal;} QPushButton:checked{font-weight:normal;}");
        b->setChecked(true); // toggled only: nothing is started
        EXPECT_EQ(b->styleSheet(), "QPushButton{font-weight:bold;} QPushButton:checked{font-weight:bold;}");
        b->setChecked(false);
        EXPECT_EQ(b->styleSheet(), "QPushButton{font-weight:normal;} QPushButton:checked{font-weight:normal;}");
    }
    EXPECT_FALSE(d.w->m_tuning);
}

TEST(DisplayTransmit, MarksTheSendAndTransmitterButtons)
{
    Display d;
    d.w->m_transmitting = true;
    d.w->displayTransmit();
    d.w->m_transmitting = false;
    EXPECT_EQ(d.ui().startTxButton->property("transmitting"), QVariant(true));
    EXPECT_EQ(d.ui().monitorTxButton->property("transmitting"), QVariant(true));
    d.w->displayTransmit();
    EXPECT_EQ(d.ui().startTxButton->property("transmitting"), QVariant(false));
    EXPECT_EQ(d.ui().monitorTxButton->property("transmitting"), QVariant(false));
}

TEST(ButtonDisplayScreenshot, LongCaptionsFit)
{
    Display d;
    d.w->m_config->set_autoreply_confirmation(true);
    d.ui().actionModeMultiDecoder->setChecked(true);
    d.ui().actionModeAutoreply->setChecked(true);
    d.ui().actionHeartbeatAcknowledgements->setChecked(true);
    d.ui().actionModeZELHB->setChecked(true);
    ASSERT_EQ(d.ui().modeButton->text(), "NORMAL+MULTI+AUTO+CONF+HB+ACK");
    d.compose(QStringLiteral("@ALLCALL QUORVEX MAX TEST FROM FN42 PLEASE REPORT HOW YOU COPY"));

    d.sendCaption({true, false, 5, 4, 0});
    ASSERT_EQ(d.ui().startTxButton->text(), "Sending (1m 15s)");
    auto const scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    for (int width : {1400, 1200}) {
        d.w->resize(width, 700);
        qvtest::runFor(300); // layout; no tick rewrites the captions on the fixed clock
        EXPECT_TRUE(
            QFileInfo::exists(d.v.fixture().screenshot(QStringLiteral("button_display_%1_x%2").arg(width).arg(scale))));
        // Every caption fits its button.
        for (QPushButton *b : {d.ui().startTxButton, d.ui().modeButton, d.ui().hbMacroButton, d.ui().queryButton})
            EXPECT_GE(b->contentsRect().width(), b->fontMetrics().horizontalAdvance(b->text()))
                << b->objectName().toStdString() << " at " << width;
    }
}

} // namespace
