// What the compose box gives back, in the real main window on the test clock with the test as
// the rig: a message the window took for sending comes back as the operator wrote it (not as it
// goes out, with the station's callsign or a checksum the window added) after a halt, a rig
// failure or its last frame, and goes out again without growing; a draft that is not being sent
// stays in the box when the rig fails, also while a tune tone is on, or the tune ends, each of
// which otherwise ends the sending as the Halt button does.
#include "ActivityStateWriter.h"
#include "MessageLength.h"
#include "TxLoop.h"
#include "transmit_station.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using txtest::TransmitStation;

namespace {

// 497 characters of plain text: the box shows them with the station's callsign in front, past
// the length that can be sent.
QString plainMessage()
{
    QString text;
    while (text.size() < 497)
        text += QStringLiteral("HELLO THERE AND THANKS ");
    return text.left(497);
}

// A directed message that goes out with a checksum after it.
QString const kChecksummed = QStringLiteral("K2XYZ MSG HELLO THERE");

// The rig error box (the second failure in a row) is answered with Retry, every other box
// rejected.
void answerRigBoxesWithRetry(TransmitStation &s)
{
    qvtest::answerBoxesSaying(s.fixture.guard(), QStringLiteral("Rig Control Error"),
                              [](QWidget *d) { return qvtest::clickButton(d, "Retry"); });
}

void failRig(TransmitStation &s)
{
    s.window->handle_transceiver_failure(QStringLiteral("Hamlib error: connection lost"));
}

// The rig releases PTT once the window has let it go.
void releasePtt(TransmitStation &s)
{
    qvtest::waitFor([&] { return !s.window->m_pttReleaseTimer.isActive(); });
    s.report(false);
}

enum class End { Halt, RigFailure, LastFrame };

// The message just sent from the box goes on the air in `period`; it is halted, or the rig
// fails, in the middle of that frame, or it runs to its last frame. Returns the next free period.
int endMessage(TransmitStation &s, End end, int period)
{
    if (end == End::LastFrame)
        return period + int(s.sendConfirmed(period, 100).size());
    s.runUntil(s.at(period, 0) - 200);
    s.report(true);
    s.runUntil(s.at(period, 2.0));
    if (end == End::Halt) {
        s.window->on_stopTxButton_clicked();
    } else {
        s.window->m_retryRigSilently = true; // the failure reopens the rig without its box
        failRig(s);
    }
    releasePtt(s);
    return period + 1;
}

} // namespace

// Sent, ended and restored twice: each time the box gives back the operator's text, within the
// length that can be sent, and Send takes it; the activity state keeps that text while the
// message goes out.
TEST(TransmitRestore, AMessageComesBackAsTheOperatorWroteItAndGoesOutAgain)
{
    struct Case
    {
        char const *name;
        QString text;
        End end;
    };
    Case const cases[] = {
        {"497 characters, halted", plainMessage(), End::Halt},
        {"497 characters, rig failure", plainMessage(), End::RigFailure},
        {"checksummed, halted", kChecksummed, End::Halt},
        {"checksummed, sent whole", kChecksummed, End::LastFrame},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.name);
        TransmitStation s;
        s.clock = s.at(0, 2.0);
        s.compose->setPlainText(c.text);
        int period = 1;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            s.send();
            ASSERT_TRUE(s.window->m_autoTx) << s.window->statusBar()->currentMessage().toStdString();
            EXPECT_NE(s.compose->toPlainText(), c.text) << "the box shows the message as it goes out";
            EXPECT_EQ(s.window->screenStateJob().snapshot.outgoingText.toStdString(), c.text.toStdString());

            period = endMessage(s, c.end, period);
            ASSERT_FALSE(s.window->m_autoTx);
            EXPECT_TRUE(s.compose->toPlainText().isEmpty());
            s.window->restoreMessage();
            EXPECT_EQ(s.compose->toPlainText().toStdString(), c.text.toStdString());
            EXPECT_LE(s.compose->toPlainText().size(), ZEL::kMaxMessageLength);
        }
    }
}

// Text typed ahead while a message goes out comes back with it, as typed: continuing the
// message, or after its last frame on a line of its own, as the box shows it.
TEST(TransmitRestore, TextTypedAheadComesBackWithTheMessage)
{
    struct Case
    {
        char const *name;
        QString text, more, whole;
    };
    Case const cases[] = {
        {"continuing", QStringLiteral("HELLO THERE FROM THE TEST STATION"), QStringLiteral(" AND MORE"),
         QStringLiteral("HELLO THERE FROM THE TEST STATION AND MORE")},
        {"after the last frame", QStringLiteral("HI"), QStringLiteral(" AGAIN"), QStringLiteral("HI\n AGAIN")},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.name);
        TransmitStation s;
        s.clock = s.at(0, 2.0);
        s.type(c.text);
        s.send();
        s.typeAheadInFirstFrame(c.more);
        // The typed text is built into frames at the closing edge: before it, the message has not
        // gone out whole.
        ASSERT_TRUE(s.compose->isTextDirty());
        EXPECT_EQ(s.window->screenStateJob().snapshot.outgoingText.toStdString(), c.whole.toStdString());
        s.runUntil(s.at(1, 4.2)); // the closing edge builds it
        ASSERT_TRUE(s.compose->toPlainText().endsWith(c.more)) << s.compose->toPlainText().toStdString();
        ASSERT_TRUE(s.window->m_autoTx);
        EXPECT_EQ(s.window->screenStateJob().snapshot.outgoingText.toStdString(), c.whole.toStdString());
        s.window->on_stopTxButton_clicked();
        s.window->restoreMessage();
        EXPECT_EQ(s.compose->toPlainText().toStdString(), c.whole.toStdString());
    }
}

// A rig failure stops the tune tone and everything automatic, as a halt does, but the draft in
// the box, which is not being sent, stays as it was: also at the second failure in a row, which
// asks about the rig. Nothing goes out for it until the operator sends it.
TEST(TransmitRestore, ARigFailureLeavesADraftThatIsNotBeingSent)
{
    for (bool const tuning : {false, true}) {
        SCOPED_TRACE(tuning ? "tuning" : "idle");
        TransmitStation s;
        answerRigBoxesWithRetry(s);
        s.clock = s.at(0, 2.0);
        QString const draft = QStringLiteral("A DRAFT NOT YET SENT");
        s.type(draft);
        s.compose->moveCursor(QTextCursor::Left);
        int const cursor = s.compose->textCursor().position();
        if (tuning) {
            s.window->ui->tuneButton->click();
            s.runUntil(s.at(0, 2.5));
            ASSERT_TRUE(s.window->m_transmitting);
            s.report(true);
        }
        int const ends = int(s.ends->count());
        for (int failure = 1; failure <= 2; ++failure) {
            SCOPED_TRACE(testing::Message() << "failure " << failure);
            bool const asks = !s.window->m_retryRigSilently;
            failRig(s);
            EXPECT_EQ(asks, failure == 2);
            EXPECT_EQ(s.compose->toPlainText().toStdString(), draft.toStdString());
            EXPECT_EQ(s.compose->textCursor().position(), cursor);
            EXPECT_FALSE(s.compose->isReadOnly());
            EXPECT_EQ(s.window->screenStateJob().snapshot.outgoingText.toStdString(), draft.toStdString());
            EXPECT_FALSE(s.window->m_tuning);
            EXPECT_FALSE(s.window->ui->tuneButton->isChecked());
            EXPECT_FALSE(s.window->m_transmitting);
            EXPECT_FALSE(s.window->m_autoTx);
            EXPECT_EQ(s.window->m_txFrameCount, 0);
        }
        if (tuning) {
            ASSERT_GT(s.ends->count(), ends);
            EXPECT_TRUE(s.ends->at(ends).at(0).toBool()) << "the tone played out";
            ASSERT_TRUE(qvtest::waitFor([&] { return s.pttMessages().endsWith("off"); }));
            releasePtt(s);
            // The tune's own end follows the released button.
            ASSERT_TRUE(qvtest::waitFor([&] { return !s.window->m_tuneTimer.isActive(); }));
            QCoreApplication::processEvents();
        }
        int const keyed = int(s.pttMessages().count("on"));
        s.runUntil(s.at(3, 0));
        EXPECT_EQ(int(s.pttMessages().count("on")), keyed) << "keyed for the draft";
        EXPECT_EQ(s.compose->toPlainText().toStdString(), draft.toStdString());

        s.send();
        EXPECT_TRUE(s.window->m_autoTx);
        EXPECT_GT(s.window->m_txFrameCount, 0);
    }
}

namespace {

enum class Stop { Halt, RigFailure, TuneButton };

// The frames of the box's text have been counted for the send button.
bool previewed(TransmitStation &s)
{
    bool const built = qvtest::waitFor([&] {
        auto const &threads = s.window->m_previewThreads;
        return !s.window->m_refreshTextTimer.isActive() &&
               std::all_of(threads.cbegin(), threads.cend(), [](QPointer<QThread> const &t) { return t.isNull(); });
    });
    QCoreApplication::processEvents();
    return built;
}

// What a stop left of sending, field by field: the offset and its pending restore, the buttons,
// the transmit state, and the tone's end and PTT messages from the stop on (`ends`, `ptt`: the
// counts before it).
std::map<std::string, std::string> sendingState(TransmitStation &s, int ends, int ptt)
{
    auto *w = s.window;
    auto const yes = [](bool b) { return std::string(b ? "yes" : "no"); };
    auto const button = [&](QPushButton const *b) {
        return b->text().toStdString() + (b->isEnabled() ? " enabled" : " disabled") +
               (b->isChecked() ? " checked" : "") + (b->isFlat() ? " flat" : "");
    };
    std::string tones;
    for (int i = ends; i < s.ends->count(); ++i)
        tones += s.ends->at(i).at(0).toBool() ? "at once " : "played out ";
    return {
        {"offset", std::to_string(w->m_freq)},
        {"offset restore pending", std::to_string(w->m_pendingOffsetRestore)},
        {"tune button", button(w->ui->tuneButton)},
        {"send button", button(s.sendButton)},
        {"halt button", button(s.stopButton)},
        {"monitor button", button(w->ui->monitorButton)},
        {"TX enable button", button(s.txEnable)},
        {"HB button", button(s.hbButton)},
        {"CQ button", button(s.cqButton)},
        {"tuning", yes(w->m_tuning) + (w->m_tuneButtonDown ? ", button down" : "")},
        {"transmitting", yes(w->m_transmitting)},
        {"transmit enabled", yes(w->m_txEnabled)},
        {"automatic sending", yes(w->m_autoTx)},
        {"monitoring", yes(w->m_monitoring)},
        {"window open", std::to_string(w->m_txWindowOpen)},
        {"PTT requested", yes(w->m_pttRequested)},
        {"stopping at the closing edge", yes(w->m_stoppingAtClosingEdge)},
        {"frames", std::to_string(w->m_txFrameCount) + " built, " + std::to_string(w->m_txFramesSent) + " sent, " +
                       std::to_string(w->m_txFrameQueue.size()) + " queued"},
        {"current frame", w->m_currentFrame.toStdString()},
        {"loops", yes(w->m_hbLoop->isActive()) + " " + yes(w->m_cqLoop->isActive())},
        {"last Tx", w->m_lastTxLabel.text().toStdString()},
        {"Tx status", w->m_txStatusLabel.text().toStdString()},
        {"compose box", yes(s.compose->isReadOnly()) + " read-only, transmitting " +
                            s.compose->property("transmitting").toString().toStdString()},
        {"tones ended", tones},
        {"PTT", s.pttMessages().mid(ptt).join(' ').toStdString()},
    };
}

} // namespace

// A rig failure, or the tune button let go, with a draft in the box that is not being sent: the
// sending ends exactly as the Halt button ends it (the tune tone, the buttons, PTT, the offset
// a queued reply moved put back) and only the box differs: the draft stays as it was, where the
// Halt empties it for "Restore Previous Message" to bring back. Compared with a Halt followed by
// that restore, nothing of sending differs.
TEST(TransmitRestore, ADraftNotBeingSentSeesTheHaltButStaysInTheBox)
{
    struct Case
    {
        char const *name;
        bool tuning;
        std::vector<Stop> stops;
    };
    Case const cases[] = {
        {"idle", false, {Stop::Halt, Stop::RigFailure}},
        {"tuning, the offset moved by a queued reply", true, {Stop::Halt, Stop::RigFailure, Stop::TuneButton}},
    };
    char const *const stopNames[] = {"halt", "rig failure", "tune button"};
    QString const draft = QStringLiteral("A DRAFT NOT YET SENT");
    for (Case const &c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> halted;
        for (Stop const stop : c.stops) {
            SCOPED_TRACE(stopNames[int(stop)]);
            TransmitStation s;
            s.clock = s.at(0, 2.0);
            s.type(draft);
            s.compose->moveCursor(QTextCursor::Left);
            int const cursor = s.compose->textCursor().position();
            ASSERT_TRUE(previewed(s));
            if (c.tuning) {
                s.window->m_pendingOffsetRestore = s.window->m_freq; // as a queued reply moves it
                s.window->changeFreq(1800);
                s.window->ui->tuneButton->click();
                s.runUntil(s.at(0, 2.5));
                ASSERT_TRUE(s.window->m_transmitting);
                s.report(true);
                ASSERT_TRUE(s.waitForPttMessages(1));
            }
            int const ends = int(s.ends->count());
            int const ptt = int(s.pttMessages().size());
            switch (stop) {
            case Stop::Halt:
                s.stopButton->click();
                break;
            case Stop::RigFailure:
                s.window->m_retryRigSilently = true; // the failure reopens the rig without its box
                failRig(s);
                break;
            case Stop::TuneButton:
                s.window->ui->tuneButton->click();
                break;
            }
            // The tune's end follows its released button; PTT goes off on the release timer.
            ASSERT_TRUE(qvtest::waitFor(
                [&] { return !s.window->m_tuneTimer.isActive() && !s.window->m_pttReleaseTimer.isActive(); }));
            if (c.tuning) {
                ASSERT_TRUE(qvtest::waitFor([&] { return s.pttMessages().mid(ptt).endsWith("off"); }));
                s.report(false);
            }
            QCoreApplication::processEvents();

            if (stop == Stop::Halt) {
                EXPECT_TRUE(s.compose->toPlainText().isEmpty());
                s.window->restoreMessage();
                EXPECT_EQ(s.compose->toPlainText().toStdString(), draft.toStdString());
                ASSERT_TRUE(previewed(s));
                halted = sendingState(s, ends, ptt);
                if (c.tuning)
                    EXPECT_EQ(s.window->m_freq, 1500) << "the offset comes back";
                continue;
            }
            ASSERT_TRUE(previewed(s));
            auto const state = sendingState(s, ends, ptt);
            for (auto const &[field, value] : halted) {
                EXPECT_EQ(state.at(field), value) << field;
            }
            EXPECT_EQ(s.compose->toPlainText().toStdString(), draft.toStdString());
            EXPECT_EQ(s.compose->textCursor().position(), cursor);
            EXPECT_EQ(s.compose->charsSent(), 0);
            // Nothing left the box, so nothing is kept to send again: an "AGN?" would otherwise
            // send the operator's unsent draft.
            EXPECT_TRUE(s.window->m_previousMessage.isEmpty()) << s.window->m_previousMessage.toStdString();
        }
    }
}

// Closed while a message goes out, as an ending signal closes the program, the window keeps the
// operator's text; the next window's Send takes it, and after the next close it has not grown.
TEST(TransmitRestore, AMessageGoingOutAtTheCloseIsTheNextStartsDraft)
{
    QString const text = plainMessage();
    qvtest::WindowFixture f;
    UI_Constructor *w = &f.startShown();
    w->ui->extFreeTextMsgEdit->setPlainText(text);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        auto *compose = w->ui->extFreeTextMsgEdit;
        ASSERT_TRUE(qvtest::waitFor([&] { return compose->toPlainText() == text; }))
            << compose->toPlainText().size() << ": " << compose->toPlainText().toStdString();
        w->ui->monitorTxButton->setChecked(true);
        compose->setFocus();
        QTest::keyClick(compose, Qt::Key_Return);
        ASSERT_TRUE(w->m_autoTx) << w->statusBar()->currentMessage().toStdString();
        ASSERT_GT(w->m_txFrameCount, 1);
        f.closeWindow();
        w = &f.restart();
        w->show();
    }
}
