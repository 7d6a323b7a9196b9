// Two decisions of the directed-command handler in the real main window: a message that could
// not be held is not acknowledged, and a held message counts as delivered only once the answer
// carrying it ran to its last frame on the air.
#include "SelfDestructMessageBox.h"
#include "command_station.h"
#include "log_capture.h"
#include "qt_print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using cmdtest::command;
using cmdtest::CommandStation;

namespace {
// Opens the file's directory and the parents above it, up to and including root, so that an
// unprivileged user can reach the file by its path. The walk stops at the first parent whose path
// no longer begins with root.
void openPathForOthers(QString const &root, QString const &file)
{
    for (QString dir = QFileInfo(file).absolutePath(); dir.startsWith(root); dir = QFileInfo(dir).absolutePath())
        chmod(QFile::encodeName(dir).constData(), 0755);
}

QString typeOf(CommandStation &s, int id)
{
    return s.sql(QByteArray("SELECT json_extract(blob,'$.type') FROM inbox_v1 WHERE id = ") + QByteArray::number(id) +
                 ";");
}
} // namespace

TEST(CommandDecisions, ReadOnlyInboxGivesNoAcknowledgementForAHeldMessage)
{
    CommandStation s;
    // The row has to be stored while the file is still writable. It is the one row expected at the
    // end, so a partial write by either failing store would show.
    ASSERT_GT(s.hold("STORE", "N3AA", "VE3ZZ", "EARLIER"), 0);
    QString const file = s.inboxPath();
    openPathForOthers(s.fixture.root(), file);
    chmod(QFile::encodeName(file).constData(), 0444);
    QByteArray const digest = qvtest::fileDigest(file);

    qvtest::LogCapture log;
    QStringList afterHeld, afterMessage;
    // The mode 0444 does not stop a privileged user, so both messages are handled with permissions
    // enforced. The lambda only collects the queue after each message; the checks wait until the
    // file mode is restored.
    bool const ran = qvtest::withPermissionsEnforced([&] {
        s.receive(command("W2XYZ", "K1ABC", " MSG TO:", "VE3ZZ PLEASE HOLD"));
        afterHeld = s.queued();
        s.receive(command("W2XYZ", "K1ABC", " MSG", "FOR YOU"));
        afterMessage = s.queued();
    });
    // Restored before the skip below, so that both ways out leave the file writable.
    chmod(QFile::encodeName(file).constData(), 0644);
    if (!ran)
        GTEST_SKIP() << "cannot switch to an unprivileged user";

    EXPECT_TRUE(afterHeld.isEmpty()) << "nothing was held, so nothing is acknowledged";
    // The message for this station reached the operator: acknowledged, its box says the rest.
    EXPECT_EQ(afterMessage, QStringList{"W2XYZ ACK"});
    QStringList boxes;
    for (auto *box : s.window->findChildren<SelfDestructMessageBox *>())
        if (box->windowTitle() == "New Message Received")
            boxes << box->text();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("from W2XYZ")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("could not be stored")) << boxes[0].toStdString();
    // A message that failed to be stored must not raise the sender's inbox count either, although
    // its box was shown.
    EXPECT_FALSE(s.window->m_inboxCounts.contains("W2XYZ"));
    EXPECT_EQ(log.count("readonly", "mainwindow.zel", QtWarningMsg), 2) << "one warning per failed store";
    EXPECT_EQ(qvtest::fileDigest(file), digest);
    EXPECT_EQ(s.rows(), "STORE|N3AA|VE3ZZ|EARLIER|");
}

// Each case takes a fresh station through the same path: hold a message, let W2XYZ ask for it by
// id, serve the answer, then act as the operator. The stored type is read after serving and again
// after the action.
TEST(CommandDecisions, HeldMessageIsDeliveredOnlyWhenItsAnswerRanToItsEnd)
{
    struct Case
    {
        const char *what;
        bool autoreply;
        bool group;
        // What the operator does once the answer is in the compose box (or on the air).
        enum { Clear, Send, Halt, Replace } action;
        bool delivered;
    };
    // clang-format off
    Case const cases[] = {
        {"cleared from the compose box",         false, false, Case::Clear,   false},
        {"replaced by another message",          false, false, Case::Replace, false},
        {"sent by the operator to its end",      false, false, Case::Send,    true},
        {"sent at once with auto-reply, to its end", true, false, Case::Send, true},
        {"halted on the air",                    true,  false, Case::Halt,    false},
        {"a group message sent to its end",      false, true,  Case::Send,    true},
        {"a group message cleared",              false, true,  Case::Clear,   false},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        CommandStation s{{}, Varicode::Turbo};
        s.autoreply->setChecked(c.autoreply);
        int const id = s.hold("STORE", "N3AA", c.group ? "@GROUP" : "W2XYZ", "SEE YOU");
        s.receive(command("W2XYZ", "K1ABC", " QUERY", QString("MSG %1").arg(id)));
        ASSERT_EQ(s.queued(), QStringList{"W2XYZ MSG SEE YOU FROM N3AA"});
        s.serve();
        // With auto-reply the answer goes on the air as soon as it is served; without it, it waits
        // in the compose box for the operator.
        EXPECT_EQ(s.window->m_autoTx, c.autoreply);
        EXPECT_EQ(typeOf(s, id), "STORE") << "not yet: the answer only left the queue";

        switch (c.action) {
        case Case::Clear:
            s.compose->clear();
            break;
        case Case::Replace:
            s.compose->clear();
            // Another message runs to its last frame here, which shows that the end of a
            // transmission alone does not mark the held message.
            s.type("CQ CQ");
            s.send();
            ASSERT_TRUE(s.window->m_autoTx);
            s.runFrames();
            break;
        case Case::Send:
            if (!c.autoreply)
                s.send();
            ASSERT_TRUE(s.window->m_autoTx);
            // At least two frames are required, so that the halted case, stopped after one, really
            // ends with part of the answer unsent.
            EXPECT_GE(s.runFrames(), 2);
            break;
        case Case::Halt:
            EXPECT_EQ(s.runFrames(1), 1);
            s.stopButton->click();
            EXPECT_FALSE(s.window->m_autoTx);
            break;
        }
        EXPECT_FALSE(s.window->m_autoTx);
        // A group message stays STORE even when delivered, since other members may still ask for
        // it. Its delivery is a row of message id and callsign in the recipient table, and without
        // delivery that table stays empty.
        if (c.group) {
            EXPECT_EQ(typeOf(s, id), "STORE");
            EXPECT_EQ(s.sql("SELECT msg_id || '|' || callsign FROM inbox_group_recip_v1;"),
                      c.delivered ? QString("%1|W2XYZ").arg(id) : QString());
        } else {
            EXPECT_EQ(typeOf(s, id), c.delivered ? "DELIVERED" : "STORE");
        }

        // A later message of the operator never marks an answer that was cleared or halted.
        if (!c.delivered && c.action != Case::Replace) {
            s.compose->clear();
            s.type("QRZ");
            s.send();
            s.runFrames();
            EXPECT_EQ(typeOf(s, id), "STORE");
        }
    }
}
