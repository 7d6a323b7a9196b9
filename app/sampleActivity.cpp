// The sample activity mode of a test instance: an instance whose name contains "dummy" fills its
// views, inbox and group messages with fixed fictional traffic, handled like real traffic but
// never answered on the air.
#include "DecodedText.h"
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "SelfDestructMessageBox.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "sample_data.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

namespace {

// Both functions below add this group to the station's groups when it is absent, so neither
// depends on the other having run first.
QString const kGroup = QStringLiteral("@GROUP42");

// The match is a case-sensitive substring test: "my-dummy-2" switches the mode on, "Dummy" does
// not.
bool sampleModeOn() { return QCoreApplication::applicationName().contains(QLatin1String("dummy")); }

// Holds the automatic replies off while the scripted exchange runs: auto-reply and heartbeat
// acknowledgements are switched off, and whatever the exchange queued for sending anyway (replies,
// confirmations) is taken back; the switches return to their states afterwards.
class RepliesHeldOff
{
public:
    // The initialisers read both switches and copy the queue and the confirmation keys before the
    // body changes anything. Members initialise in declaration order, so w_ has to stay declared
    // first: the others read through it.
    explicit RepliesHeldOff(UI_Constructor &w)
        : w_{w}, autoreply_{w.ui->actionModeAutoreply->isChecked()},
          hbAcks_{w.ui->actionHeartbeatAcknowledgements->isChecked()}, queue_{w.m_txQueue},
          confirmations_{w.m_pendingConfirmations.keys()}
    {
        w_.ui->actionModeAutoreply->setChecked(false);
        w_.ui->actionHeartbeatAcknowledgements->setChecked(false);
    }

    ~RepliesHeldOff()
    {
        // The copy replaces the whole queue, so whatever else was queued during the guard's life
        // goes too, and an entry taken out meanwhile comes back.
        w_.m_txQueue = queue_;
        // The header has no increment because erase() already returns the next entry; advancing
        // there as well would skip one.
        for (auto it = w_.m_pendingConfirmations.begin(); it != w_.m_pendingConfirmations.end();) {
            // Only the key decides: a confirmation whose key was pending before the exchange
            // stays, with its timer and box.
            if (confirmations_.contains(it.key())) {
                ++it;
                continue;
            }
            // Stopped first, because deleteLater() only deletes once control is back in the event
            // loop, and a running timer could still fire until then.
            if (it->timer) {
                it->timer->stop();
                it->timer->deleteLater();
            }
            if (it->box)
                it->box->deleteLater();
            it = w_.m_pendingConfirmations.erase(it);
        }
        // The switches come back last, when the leftovers of the exchange are already gone.
        w_.ui->actionHeartbeatAcknowledgements->setChecked(hbAcks_);
        w_.ui->actionModeAutoreply->setChecked(autoreply_);
    }

    // A copy would run the restore a second time, with the same saved state, so copying is ruled
    // out.
    RepliesHeldOff(RepliesHeldOff const &) = delete;
    RepliesHeldOff &operator=(RepliesHeldOff const &) = delete;

private:
    // Held by reference: the window must outlive the guard.
    UI_Constructor &w_;
    bool autoreply_;
    bool hbAcks_;
    QPriorityQueue<UI_Constructor::PrioritizedMessage> queue_;
    QList<int> confirmations_;
};

} // namespace

// Does nothing outside the sample mode. The blocks fill the window's own containers and widgets
// directly or through the handlers of real traffic, and the views are redrawn once at the end.
void UI_Constructor::initializeDummyData()
{
    if (!sampleModeOn())
        return;
    // One clock reading serves every timestamp below, so the ages relative to each other are
    // exact.
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QString const myCall = m_config->my_callsign();
    QString const eot = m_config->eot();
    auto const &stations = qv::sample::stations();

    // 1, 2: the compose box with its first characters sent, and who hears whom.
    ui->extFreeTextMsgEdit->setPlainText(QStringLiteral("HELLOBRAVE NEW WORLD"));
    // Six characters mark "HELLOB" as sent and leave "RAVE NEW WORLD" unsent, so the boundary
    // falls inside a word.
    ui->extFreeTextMsgEdit->setCharsSent(6);
    // The three pairs close a ring: 0 with 1, 1 with 2, 2 with 0.
    logHeardGraph(stations[0].call, stations[1].call);
    logHeardGraph(stations[1].call, stations[2].call);
    logHeardGraph(stations[2].call, stations[0].call);

    // 3: a separate inbox file, exercised and left in the data folder.
    {
        // The enclosing block ends the life of this inbox before the real one is used in step 8.
        Inbox inbox{m_config->writeable_data_dir().absoluteFilePath(QStringLiteral("test.db3"))};
        if (inbox.open()) {
            qCDebug(mainwindow_zel) << "test inbox opened";
            QString const type = QStringLiteral("test");
            qCDebug(mainwindow_zel) << "test count" << inbox.count(type, Inbox::Field::Whole, QStringLiteral("%"));
            // The returned id ties the steps together: the same entry is changed, read back and
            // deleted, so the listing at the end no longer holds it if the delete succeeded.
            int const id = inbox.append(Message{type, QStringLiteral("HELLO")});
            qCDebug(mainwindow_zel) << "test append" << id;
            qCDebug(mainwindow_zel) << "test set" << inbox.set(id, Message{type, QStringLiteral("HELLO WORLD")});
            qCDebug(mainwindow_zel) << "test value" << inbox.value(id).toJson();
            qCDebug(mainwindow_zel) << "test del" << inbox.del(id);
            for (auto const &entry : inbox.values(type, Inbox::Field::Whole, QStringLiteral("%"), 0, 5))
                qCDebug(mainwindow_zel) << "test values" << entry.first << entry.second.toJson();
        } else {
            qCDebug(mainwindow_zel) << "test inbox not opened:" << inbox.error();
        }
    }

    // 4, 5: the frame parser, and the sample group.
    DecodedText const parsed{qv::sample::frame(), 1, 1};
    qCDebug(mainwindow_zel) << "test frame" << parsed.frame() << "parsed as" << parsed.message();
    if (!m_config->my_groups().contains(kGroup))
        m_config->addGroup(kGroup);

    // 6: one station every 100 Hz from 500 Hz, each with a directed line at its offset.
    for (int i = 0; i < stations.size(); ++i) {
        // With fourteen stations the offsets run from 500 (i = 0) to 1800 (i = 13).
        int const offset = 500 + 100 * i;
        CallDetail cd;
        cd.call = stations[i].call;
        cd.grid = stations[i].grid;
        cd.dial = 7078000;
        cd.offset = offset;
        cd.utcTimestamp = now.addSecs(-300);
        // Climbs from -20 for the first station to +19 for the fourteenth, so both signs appear.
        cd.snr = -20 + 3 * i;
        // Cycles through 0.0 to 0.4; station 7, for example, gets 0.2.
        cd.tdrift = 0.1f * static_cast<float>(i % 5);
        cd.submode = 0;
        if (i == 3)
            cd.through = stations[1].call;
        // 900 s before the station was last heard, which is 1200 s before now.
        if (i == 5)
            cd.ackTimestamp = cd.utcTimestamp.addSecs(-900);
        // Fictional stations are never reported to the spotting services.
        logCallActivity(cd, false);

        // Copies its values from the call entry, so the band and call views agree on this station.
        ActivityDetail d;
        d.dial = cd.dial;
        d.offset = offset;
        d.text = QStringLiteral("%1: %2 TEST MESSAGE").arg(cd.call, myCall);
        d.utcTimestamp = cd.utcTimestamp;
        d.snr = cd.snr;
        d.tdrift = cd.tdrift;
        d.submode = cd.submode;
        d.shouldDisplay = true;
        // Appends to what the offset already holds, so running this function twice would show
        // every line twice.
        m_bandActivity[offset].append(d);
        markOffsetDirected(offset, false);
    }

    // 7: a heartbeat and its acknowledgement id at 750 Hz.
    for (QString const &text :
         {QStringLiteral("%1: HB AUTO %2").arg(stations[6].call, stations[6].grid), QStringLiteral(" MSG ID 1")}) {
        ActivityDetail d;
        d.dial = 7078000;
        // 750 lies between the station offsets 700 and 800, so these two texts share a list with
        // no station line from step 6. The second text starts with a blank, which separates it
        // from the first when they are joined.
        d.offset = 750;
        d.text = text;
        d.utcTimestamp = now.addSecs(-60);
        d.snr = -12;
        d.shouldDisplay = true;
        m_bandActivity[750].append(d);
    }

    // 8: a relayed message in the real inbox.
    CommandDetail relayed;
    relayed.cmd = QStringLiteral(">");
    relayed.from = stations[7].call;
    relayed.to = myCall;
    // Gives "Q7HHH>Q8III", beginning with the same station as the sender above.
    relayed.relayPath = QStringLiteral("%1>%2").arg(stations[7].call, stations[8].call);
    relayed.text = QStringLiteral("HELLO BRAVE SOUL");
    relayed.utcTimestamp = now.addSecs(-300);
    relayed.dial = 7078000;
    relayed.offset = 1200;
    relayed.snr = -10;
    addCommandToMyInbox(relayed);

    // 9: the receive text, the first line sent by this station.
    struct Line
    {
        int offset;
        // Relative to now: negative is past, and the last line's 120 lies two minutes ahead.
        int seconds;
        QString text;
    };
    // Offsets repeat on purpose of the layout: 42, 780, 800 and 1500 each carry several messages.
    // The runs of blanks and the line break exercise the HTML rules for both.
    QList<Line> const lines{
        {42, -315, QStringLiteral("%1: @ALLCALL SNR?").arg(myCall)},
        {780, -300, QStringLiteral("%1: %2 SNR -08").arg(stations[0].call, myCall)},
        {800, -285, QStringLiteral("%1: %2 SNR +02").arg(stations[1].call, myCall)},
        {1500, -270, QStringLiteral("%1: %2 ACK").arg(stations[2].call, myCall)},
        {780, -240, QStringLiteral("%1: %2   HOW    COPY?").arg(stations[0].call, myCall)},
        {800, -200, QStringLiteral("%1: %2 FIRST LINE\nSECOND LINE").arg(stations[1].call, myCall)},
        {1500, -150, QStringLiteral("%1: %2 ACK").arg(stations[3].call, stations[2].call)},
        {42, 0, QStringLiteral("%1: %2 SNR -15").arg(stations[4].call, myCall)},
        {1500, 120, QStringLiteral("%1: %2 RR 73").arg(stations[5].call, myCall)},
    };
    // Each text is passed as first and last frame at once, so lines at a repeated offset stay
    // separate messages. The end mark with a blank on either side matches what a message's last
    // frame gets when sent.
    for (int i = 0; i < lines.size(); ++i)
        displayTextForFreq(QStringLiteral("%1 %2 ").arg(lines[i].text, eot), lines[i].offset,
                           now.addSecs(lines[i].seconds), i == 0, true, true);

    displayActivity(true);
}

// Plays a store-and-fetch exchange twice, first for the group and then for a single station: two
// messages are left, another station asks what is waiting, and the id looked up afterwards is used
// to request one.
void UI_Constructor::initializeGroupMessage()
{
    if (!sampleModeOn())
        return;
    if (!m_config->my_groups().contains(kGroup))
        m_config->addGroup(kGroup);

    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    auto const &stations = qv::sample::stations();
    // These references point into the static list, so they stay valid after this function returns.
    QString const &first = stations[0].call;
    QString const &second = stations[1].call;
    QString const &third = stations[2].call;
    // Takes the age as a positive number, unlike the line table above: 300 means now minus 300 s.
    auto command = [&now](QString const &from, QString const &to, QString const &cmd, QString const &text,
                          int secondsAgo, int offset) {
        CommandDetail d;
        d.from = from;
        d.to = to;
        d.cmd = cmd;
        d.text = text;
        d.utcTimestamp = now.addSecs(-secondsAgo);
        d.dial = 7078000;
        d.offset = offset;
        d.snr = -10;
        return d;
    };

    qCDebug(mainwindow_zel) << "Testing group messaging";
    // Needs a name: a temporary would restore the switches at the end of this statement. As a
    // local it holds until the function returns, after the final redraw.
    RepliesHeldOff const held{*this};
    // Handles each command before the next is fed, because the id lookups below depend on what the
    // earlier ones stored.
    auto feed = [this](CommandDetail const &d) {
        m_rxCommandQueue.append(d);
        processCommandActivity();
    };
    feed(command(first, kGroup, QStringLiteral(" MSG TO:"), QStringLiteral("%1 TEST MESSAGE TO GROUP").arg(kGroup), 300,
                 500));
    feed(command(first, kGroup, QStringLiteral(" MSG TO:"),
                 QStringLiteral("%1 ANOTHER TEST MESSAGE TO GROUP").arg(kGroup), 150, 500));
    feed(command(second, kGroup, QStringLiteral(" QUERY MSGS"), QString(), 0, 600));
    // Asked only after both group messages were fed. An id of 7 would make the request text "MSG
    // 7".
    int const groupId = getNextGroupMessageIdForCallsign(kGroup, second);
    QString const groupText = QStringLiteral("MSG %1").arg(groupId);
    qCDebug(mainwindow_zel) << "Test message ID: " << groupId;
    qCDebug(mainwindow_zel) << "Text string: " << groupText;
    feed(command(second, kGroup, QStringLiteral(" QUERY"), groupText, 0, 600));

    feed(command(first, third, QStringLiteral(" MSG TO:"), QStringLiteral("%1 TEST MESSAGE TO STATION").arg(third), 300,
                 500));
    feed(command(first, third, QStringLiteral(" MSG TO:"),
                 QStringLiteral("%1 ANOTHER TEST MESSAGE TO STATION").arg(third), 150, 500));
    feed(command(second, third, QStringLiteral(" QUERY MSGS"), QString(), 0, 600));
    // Looks up by the addressee alone, whereas the group lookup also takes the asking station.
    int const id = getNextMessageIdForCallsign(third);
    QString const text = QStringLiteral("MSG %1").arg(id);
    qCDebug(mainwindow_zel) << "Test message ID: " << id;
    qCDebug(mainwindow_zel) << "Text string: " << text;
    feed(command(second, third, QStringLiteral(" QUERY"), text, 0, 600));
    feed(command(second, QStringLiteral("@HB"), QStringLiteral(" HB"), QString(), 0, 600));

    displayActivity(true);
}
