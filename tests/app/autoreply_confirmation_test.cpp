// Confirmation of automatic replies in the real main window offscreen: the count-down question
// box, the time-out behind it, what reaches the transmit queue, and the notices that a local
// client connected to the window's TCP API server receives.
#include "MessageServer.h"
#include "SelfDestructMessageBox.h"
#include "free_port.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// A local API client: the JSON lines the window's server sends it.
class ApiClient
{
public:
    // Starts by dropping whatever the socket was doing, so a second call with another port doesn't
    // inherit the earlier attempt. The wait then retries until the connection stands or timeoutMs
    // runs out; SetUp takes false as the sign to move the server and try again.
    bool connectTo(quint16 port, int timeoutMs)
    {
        socket_.abort();
        return waitFor(
            [&] {
                if (socket_.state() == QAbstractSocket::ConnectedState)
                    return true;
                // A refused attempt puts the socket back to unconnected, so the next pass dials
                // again. While an attempt is still under way the socket is in neither tested state
                // and is left alone, since calling connectToHost then would be an error.
                if (socket_.state() == QAbstractSocket::UnconnectedState)
                    socket_.connectToHost(QHostAddress::LocalHost, port);
                // Gives the attempt up to 100 ms per pass, which keeps the overall time limit
                // responsive.
                socket_.waitForConnected(100);
                return socket_.state() == QAbstractSocket::ConnectedState;
            },
            timeoutMs);
    }
    // Reads what has arrived; returns the messages of that type seen so far.
    QList<QJsonObject> of(QString const &type)
    {
        // Polling first means a call sees what has reached the socket by now. Messages keep their
        // order of arrival, so first() is the oldest of a type and last() the newest; nothing is
        // taken out of messages_ by reading.
        poll();
        QList<QJsonObject> out;
        for (auto const &m : messages_)
            if (m.value("type").toString() == type)
                out << m;
        return out;
    }
    int count(QString const &type) { return int(of(type).size()); }
    bool waitForCount(QString const &type, int n)
    {
        // n is a total since the client was created, not a number of new messages. A test that
        // expects several of one type therefore passes a running count.
        return waitFor([&] { return count(type) >= n; });
    }

private:
    void poll()
    {
        // TCP may split or join the server's lines. If `{"a":1}`, a newline and `{"b"` arrive
        // together, the first becomes a message and `{"b"` stays in the buffer until its newline
        // comes.
        buffer_ += socket_.readAll();
        int at;
        while ((at = buffer_.indexOf('\n')) >= 0) {
            QByteArray const line = buffer_.left(at).trimmed();
            buffer_.remove(0, at + 1);
            // A line that isn't a JSON object is kept as an empty object; its type reads as an
            // empty string, so it matches none of the three types below.
            if (!line.isEmpty())
                messages_ << QJsonDocument::fromJson(line).object();
        }
    }

    QTcpSocket socket_;
    // Bytes after the last newline, kept for the next poll.
    QByteArray buffer_;
    QList<QJsonObject> messages_;
};

QString const Request = QStringLiteral("STATION.AUTOREPLY_CONFIRM_REQUEST");
QString const Accepted = QStringLiteral("STATION.AUTOREPLY_CONFIRM_ACCEPTED");
QString const Expired = QStringLiteral("STATION.AUTOREPLY_CONFIRM_EXPIRED");

// Gives each test a started window with its API server on and one client registered there, so a
// notice sent by the test's first request can already be received.
class Confirmation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quint16 port = freeTcpPort();
        ASSERT_NE(port, 0);
        // The settings have to be in place before start() brings up the window that uses them.
        f.setKey("Configuration/TCPEnabled", true);
        f.setKey("Configuration/TCPServer", "127.0.0.1");
        f.setKey("Configuration/TCPServerPort", port);
        f.setKey("Configuration/AutoreplyOnAtStartup", false);
        w = &f.start();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Should the probed port have been taken meanwhile, the server moves to another free one.
        bool connected = false;
        // At most five tries of ten seconds each. port follows the server whenever it moves, so
        // the next try goes to the new address.
        for (int attempt = 0; attempt < 5 && !connected; ++attempt) {
            connected = api.connectTo(port, 10000);
            if (!connected)
                port = f.moveApiServer();
        }
        ASSERT_TRUE(connected) << "the window's API server on port " << port;
        // Broadcasts reach the clients the server has taken on: wait until it has ours.
        ASSERT_NE(w->m_messageServer, nullptr);
        ASSERT_TRUE(waitFor([this] {
            // The count is read on the server object's own thread. The blocking call returns only
            // after the lambda has run, so writing to the local n by reference is sound; it also
            // requires that the server lives in a different thread from the test, or the call
            // would deadlock.
            int n = 0;
            QMetaObject::invokeMethod(
                w->m_messageServer, [this, &n] { n = w->m_messageServer->activeConnections(); },
                Qt::BlockingQueuedConnection);
            return n >= 1;
        }));
    }

    // The question box of the newest request.
    SelfDestructMessageBox *box() const
    {
        // Returns the first visible box found, which is unambiguous while one request is open. The
        // test with two open requests takes its boxes from m_pendingConfirmations instead.
        auto const boxes = w->findChildren<SelfDestructMessageBox *>();
        for (auto *b : boxes)
            if (b->isVisible())
                return b;
        return nullptr;
    }
    QPushButton *button(SelfDestructMessageBox *b, QMessageBox::StandardButton which) const
    {
        // Yields null if the box has no such button. The push button type is needed to compare
        // with defaultButton().
        return qobject_cast<QPushButton *>(b->button(which));
    }

    WindowFixture f;
    UI_Constructor *w = nullptr;
    ApiClient api;
};

} // namespace

TEST_F(Confirmation, RequestShowsTheBoxAndTellsTheClients)
{
    int callbacks = 0;
    // The markup in the text is deliberate: it must come out unchanged in the box and in the
    // notice.
    w->confirmThenEnqueueMessage(5, 100, "W2XYZ SNR -05 <b>BOLD</b>", -1, [&] { ++callbacks; });
    SelfDestructMessageBox *b = box();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), "Autoreply Confirmation Required");
    EXPECT_EQ(b->text(), "A transmission is queued for autoreply:\n\nW2XYZ SNR -05 <b>BOLD</b>\n\nWould you like to "
                         "send this transmission?");
    // With Qt's default automatic format the tags could be rendered as bold text instead of being
    // shown.
    EXPECT_EQ(b->textFormat(), Qt::PlainText);
    EXPECT_EQ(b->icon(), QMessageBox::Question);
    EXPECT_EQ(b->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // Pressing Enter by reflex must not send.
    EXPECT_EQ(b->defaultButton(), button(b, QMessageBox::No));
    EXPECT_FALSE(b->isModal());
    // The label starts one below the time-out: 5 seconds show as 4 at once.
    EXPECT_EQ(button(b, QMessageBox::No)->text(), "&No (4) ");
    EXPECT_EQ(w->m_pendingConfirmations.size(), 1);
    EXPECT_TRUE(w->m_txQueue.isEmpty());

    ASSERT_TRUE(api.waitForCount(Request, 1));
    QJsonObject const r = api.of(Request).first();
    EXPECT_EQ(r.value("value").toString(), "W2XYZ SNR -05 <b>BOLD</b>");
    QJsonObject const p = r.value("params").toObject();
    EXPECT_EQ(p.value("_ID").toInt(), -1);
    // Confirmation ids start at 0 in a new window. The id is what ties a later accepted or expired
    // notice to this request.
    EXPECT_EQ(p.value("CONFIRM_ID").toInt(), 0);
    EXPECT_EQ(p.value("PRIORITY").toInt(), 100);
    EXPECT_EQ(p.value("OFFSET").toInt(), -1);
    EXPECT_EQ(p.value("TIMEOUT").toInt(), 5);
    saveScreenshot(b, "autoreply_confirmation_box");
    EXPECT_EQ(callbacks, 0);
}

TEST_F(Confirmation, AnswersSettleEachConfirmationOnItsOwn)
{
    // One way of answering the first box, with the outcome expected from it.
    struct Case
    {
        const char *name;
        int priority;
        int offset;
        std::function<void(SelfDestructMessageBox *)> answer;
        bool yes;
        bool markersMaySend;
    };
    // Builds an answer that clicks the given button. The button is captured by value because the
    // inner lambda runs after the outer call has returned.
    auto click = [this](QMessageBox::StandardButton which) {
        return [this, which](SelfDestructMessageBox *b) { QTest::mouseClick(button(b, which), Qt::LeftButton); };
    };
    // Replies are queued with their marker words off, acknowledgements with them on; auto-reply
    // is off, so only an acknowledgement's " ACK " sends at once.
    Case const cases[] = {
        {"yes to a reply", 100, -1, click(QMessageBox::Yes), true, false},
        {"yes to an acknowledgement", 11, 750, click(QMessageBox::Yes), true, true},
        {"no", 100, -1, click(QMessageBox::No), false, false},
        {"closed", 100, -1, [](SelfDestructMessageBox *b) { b->close(); }, false, false},
        {"escape", 11, 600, [](SelfDestructMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, false, true},
    };
    // Stays true once the button has gone on, so a transmission that has already ended by the time
    // of the check still counts.
    bool switchedOn = false;
    QObject::connect(w->ui->startTxButton, &QPushButton::toggled, [&](bool on) { switchedOn |= on; });
    // Ids and notice totals run across the cases, as the window and the client are shared: the
    // first case uses ids 0 and 1, the fourth 6 and 7.
    int id = 0;
    int accepted = 0;
    int expired = 0;
    int queued = 0;
    for (Case const &c : cases) {
        QString const text = QStringLiteral("K2DEF ACK CASE %1").arg(id);
        int callbacks = 0;
        switchedOn = false;
        w->confirmThenEnqueueMessage(
            30, c.priority, text, c.offset, [&callbacks] { ++callbacks; }, c.markersMaySend);
        // A second one waits beside it, to be settled on its own afterwards.
        w->confirmThenEnqueueMessage(30, 100, QStringLiteral("K2DEF OTHER %1").arg(id), -1, {});
        ASSERT_EQ(w->m_pendingConfirmations.keys(), (QList<int>{id, id + 1})) << c.name;
        // Both pointers are fetched before answering, because the answer removes the entry that
        // holds the first.
        SelfDestructMessageBox *first = w->m_pendingConfirmations.value(id).box;
        SelfDestructMessageBox *second = w->m_pendingConfirmations.value(id + 1).box;
        // The answer settles it at once; the window's tick may serve the queue any time later.
        c.answer(first);
        EXPECT_FALSE(w->m_pendingConfirmations.contains(id)) << c.name;
        EXPECT_TRUE(w->m_pendingConfirmations.contains(id + 1)) << c.name;
        ASSERT_EQ(w->m_txQueue.size(), c.yes ? 1 : 0) << c.name;
        if (c.yes) {
            EXPECT_EQ(w->m_txQueue.top().messageText, text);
            EXPECT_EQ(w->m_txQueue.top().priority, c.priority);
            EXPECT_EQ(w->m_txQueue.top().offset, c.offset);
            EXPECT_EQ(w->m_txQueue.top().markersMaySend, c.markersMaySend);
            EXPECT_EQ(callbacks, 0) << c.name << ": the callback waits for the queue";
        }

        if (c.yes) {
            ++queued;
            ASSERT_TRUE(api.waitForCount(Accepted, ++accepted)) << c.name;
            QJsonObject const a = api.of(Accepted).last();
            EXPECT_EQ(a.value("value").toString(), text) << c.name;
            QJsonObject const p = a.value("params").toObject();
            EXPECT_EQ(p.value("_ID").toInt(), -1);
            EXPECT_EQ(p.value("CONFIRM_ID").toInt(), id) << c.name;
            EXPECT_EQ(p.value("PRIORITY").toInt(), c.priority) << c.name;
            EXPECT_EQ(p.value("OFFSET").toInt(), c.offset) << c.name;
            // The queue takes it when the station is idle; the callback runs then, once.
            EXPECT_TRUE(waitFor([&] {
                // Serves the queue by hand on each pass rather than waiting for the window's tick.
                w->processTxQueue();
                return callbacks > 0;
            })) << c.name;
            EXPECT_EQ(callbacks, 1) << c.name;
            EXPECT_TRUE(w->m_txQueue.isEmpty());
            // The text contains " ACK " in every case, so the flag alone makes the difference: off
            // for the reply at priority 100, on for the acknowledgement at priority 11.
            EXPECT_EQ(switchedOn, c.markersMaySend) << c.name;
            if (!switchedOn) {
                EXPECT_EQ(w->ui->extFreeTextMsgEdit->toPlainText(), text) << c.name << ": left for the operator";
            }
            // Transmission off and the text field empty, so the next case doesn't start from this
            // one's leftovers.
            if (w->ui->startTxButton->isChecked())
                w->toggleTx(false);
            w->ui->extFreeTextMsgEdit->clear();
        } else {
            // No, closing and Escape are all reported as an expiry. Its value is empty and the
            // text travels in MESSAGE, whereas an accepted notice carries the text as its value.
            ASSERT_TRUE(api.waitForCount(Expired, ++expired)) << c.name;
            QJsonObject const e = api.of(Expired).last();
            EXPECT_EQ(e.value("value").toString(), "") << c.name;
            QJsonObject const p = e.value("params").toObject();
            EXPECT_EQ(p.value("CONFIRM_ID").toInt(), id) << c.name;
            EXPECT_EQ(p.value("MESSAGE").toString(), text) << c.name;
            EXPECT_TRUE(w->m_txQueue.isEmpty()) << c.name;
        }

        // The other one: No.
        QTest::mouseClick(button(second, QMessageBox::No), Qt::LeftButton);
        // The second box adds one expiry in every case, so the run ends with 2 accepted and 8
        // expired: 3 refused first boxes and 5 second ones.
        ASSERT_TRUE(api.waitForCount(Expired, ++expired)) << c.name;
        EXPECT_EQ(api.of(Expired).last().value("params").toObject().value("CONFIRM_ID").toInt(), id + 1);
        EXPECT_TRUE(w->m_pendingConfirmations.isEmpty());
        EXPECT_EQ(int(w->m_txQueue.size()), 0) << c.name;
        EXPECT_EQ(callbacks, c.yes ? 1 : 0) << c.name << ": a dropped callback never runs";
        id += 2;
    }
    // Every box is gone (answered from the test body, outside an event loop: deletions are
    // delivered here); nothing arrives late.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w->findChildren<SelfDestructMessageBox *>().isEmpty();
    }));
    runFor(300);
    // Exact totals after the pause, since waitForCount would also be content with too many.
    EXPECT_EQ(api.count(Accepted), accepted);
    EXPECT_EQ(api.count(Expired), expired);
    EXPECT_EQ(queued, 2);
}

TEST_F(Confirmation, UnansweredBoxCountsDownAndExpiresOnce)
{
    int const timeout = 3;
    QElapsedTimer shown;
    shown.start();
    // The callback fails the test if it runs at all.
    w->confirmThenEnqueueMessage(timeout, 100, "K2DEF SNR -10", -1, [] { FAIL() << "never queued"; });
    SelfDestructMessageBox *b = box();
    ASSERT_NE(b, nullptr);
    QPushButton *no = button(b, QMessageBox::No);
    QStringList labels{no->text()};
    // The end of the box is recorded in the same list as the labels, which keeps their order and
    // tells the loop below to stop.
    QObject::connect(b, &QDialog::finished,
                     [&] { labels << QStringLiteral("finished after %1 ms").arg(shown.elapsed()); });
    ASSERT_TRUE(waitFor(
        [&] {
            // The order of the tests matters: once the list ends in "finished" the button is no
            // longer read, as the box may be gone by then.
            if (b && !labels.last().startsWith("finished") && no->text() != labels.last())
                labels << no->text();
            return labels.last().startsWith("finished");
        },
        60000));
    // value() gives an empty string for a missing entry, so a short list fails the comparison
    // instead of crashing.
    EXPECT_EQ(labels.value(0), "&No (2) ");
    EXPECT_EQ(labels.value(1), "&No (1) ");
    qint64 const at = shown.elapsed();
    // Only a lower bound, as a busy machine may take longer.
    EXPECT_GE(at, 1800) << "the box answered itself before its count ran out";
    ASSERT_TRUE(api.waitForCount(Expired, 1));
    // The time-out timer's moment passes without a second expiry.
    runFor(1500);
    // Both the box and the timer behind it can expire the request; whichever comes first must
    // leave nothing for the other.
    EXPECT_EQ(api.count(Expired), 1);
    EXPECT_EQ(api.count(Accepted), 0);
    EXPECT_TRUE(w->m_pendingConfirmations.isEmpty());
    EXPECT_TRUE(w->m_txQueue.isEmpty());
}

// Takes the box out of play in two ways, so that the expiry can come only from the timer.
TEST_F(Confirmation, TimerAloneExpiresOnce)
{
    struct Case
    {
        const char *name;
        bool deleteBox; // else the box only stops counting
    };
    Case const cases[] = {{"box gone", true}, {"box silent", false}};
    int expired = 0;
    for (Case const &c : cases) {
        w->confirmThenEnqueueMessage(2, 100, QStringLiteral("K2DEF %1").arg(c.name), -1, {});
        SelfDestructMessageBox *b = box();
        ASSERT_NE(b, nullptr);
        // Destroys the box while its request is still pending; the expiry must still arrive with
        // the right text.
        if (c.deleteBox)
            delete b;
        else
            b->stopTimer();
        ASSERT_TRUE(api.waitForCount(Expired, ++expired)) << c.name;
        EXPECT_EQ(api.of(Expired).last().value("params").toObject().value("MESSAGE").toString(),
                  QStringLiteral("K2DEF %1").arg(c.name));
        EXPECT_TRUE(w->m_pendingConfirmations.isEmpty()) << c.name;
        // In the silent case the box is still open when the time runs out, so the expiry has to
        // remove it as well.
        EXPECT_TRUE(waitFor([&] { return w->findChildren<SelfDestructMessageBox *>().isEmpty(); })) << c.name;
        // Leaves time for a second notice before the exact count is checked.
        runFor(500);
        EXPECT_EQ(api.count(Expired), expired) << c.name;
    }
    EXPECT_TRUE(w->m_txQueue.isEmpty());
    EXPECT_EQ(api.count(Accepted), 0);
}
