// The inbox dock with its message panel, the inbox actions of the menus, and the unread counts
// that the call activity view marks.
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "MessagePanel.h"
#include "MessageReplyDialog.h"
#include "UI_Constructor.h"
#include "ZELMessageBox.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <optional>

namespace {

QString const utcFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The stored form of a command: its fixed parameters always, grid, extra and text only when set.
Message storedMessage(QString const &type, UI_Constructor::CommandDetail const &cd)
{
    QVariantMap params{
        {QStringLiteral("UTC"), cd.utcTimestamp.toUTC().toString(utcFormat)},
        {QStringLiteral("TO"), cd.to},
        {QStringLiteral("FROM"), cd.from},
        {QStringLiteral("PATH"), cd.relayPath},
        {QStringLiteral("TDRIFT"), cd.tdrift},
        {QStringLiteral("FREQ"), qint64(cd.dial) + qint64(cd.offset)},
        {QStringLiteral("DIAL"), cd.dial},
        {QStringLiteral("OFFSET"), cd.offset},
        {QStringLiteral("CMD"), cd.cmd},
        {QStringLiteral("SNR"), cd.snr},
        {QStringLiteral("SUBMODE"), cd.submode},
    };
    if (!cd.grid.isEmpty())
        params.insert(QStringLiteral("GRID"), cd.grid);
    if (!cd.extra.isEmpty())
        params.insert(QStringLiteral("EXTRA"), cd.extra);
    if (!cd.text.isEmpty())
        params.insert(QStringLiteral("TEXT"), cd.text);
    return Message(type, QString(), params);
}

// "yyyy-MM-dd hh:mm:ss" as UTC, read as date and time apart so that no local clock change
// touches it.
QDateTime readUtc(QString const &text)
{
    if (text.size() != 19)
        return {};
    QDate const d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime const t = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

// A damaged inbox found before anything uses it: what SQLite said and where the file was kept.
struct SetAside
{
    QString damage;
    QString keptAs; // empty when it could not be moved
};

// Moves a damaged inbox aside, with the journal files beside it, and makes a new, empty store in
// its place; nothing for a sound one.
std::optional<SetAside> setAsideDamagedInbox(QString const &path)
{
    SetAside found;
    {
        Inbox inbox(path);
        if (!inbox.isDamaged(&found.damage))
            return std::nullopt;
    }
    found.keptAs = moveAside(path);
    if (found.keptAs.isEmpty())
        return found;
    for (auto const *suffix : {"-journal", "-wal", "-shm"}) {
        QString const companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, found.keptAs + QLatin1String(suffix));
    }
    Inbox fresh(path);
    if (!fresh.open())
        qCWarning(mainwindow_zel) << "no new inbox could be made at" << path << ':' << fresh.error();
    return found;
}

} // namespace

void UI_Constructor::ensureMessageDock()
{
    if (m_messageDock)
        return;
    // Checked before the panel holds it open; told once the window stands.
    if (auto const aside = setAsideDamagedInbox(inboxPath())) {
        QString const shown = QDir::toNativeSeparators(inboxPath());
        QString const informative =
            aside->keptAs.isEmpty()
                ? tr("\"%1\" cannot be read (%2) and could not be moved aside; messages may not be stored.")
                      .arg(shown, aside->damage)
                : tr("\"%1\" cannot be read (%2). It is kept as \"%3\"; a new, empty inbox takes its place.")
                      .arg(shown, aside->damage, QDir::toNativeSeparators(aside->keptAs));
        qCWarning(mainwindow_zel).noquote() << informative;
        QTimer::singleShot(0, this, [this, informative] {
            ZELMessageBox::warning_message(this, tr("The message inbox is damaged"), informative);
        });
    }
    m_messagePanel = new MessagePanel(inboxPath(), this);
    m_messageDock = new QDockWidget(tr("Message Inbox"), this);
    m_messageDock->setObjectName(QStringLiteral("messageInboxDock"));
    m_messageDock->setWidget(m_messagePanel);
    m_messageDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    m_messageDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                               QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, m_messageDock);
    m_messageDock->setAttribute(Qt::WA_DeleteOnClose, false);

    QAction *toggle = ui->actionShow_Message_Inbox;
    toggle->setCheckable(true);
    {
        QSignalBlocker const quiet(toggle);
        toggle->setChecked(m_messageDock->isVisible());
    }
    // The check mark follows the dock without toggling it again.
    connect(m_messageDock, &QDockWidget::visibilityChanged, this, [toggle](bool visible) {
        QSignalBlocker const quiet(toggle);
        toggle->setChecked(visible);
    });
    connect(m_messagePanel, &MessagePanel::replyMessage, this, [this](QString const &text) {
        addMessageText(text, true, true);
        refreshInboxCounts();
        displayCallActivity();
    });
    connect(m_messagePanel, &MessagePanel::countsUpdated, this, [this] {
        refreshInboxCounts();
        displayCallActivity();
    });
}

// A docked panel that the operator shows narrower than it asks to be is widened to its size hint
// once the layout stands; the window grows by the difference as far as its screen allows. A
// width restored from the stored window state is the operator's own and stays as it is.
void UI_Constructor::widenMessageDock()
{
    if (floatInboxWithoutRoom())
        return;
    int const wanted = m_messagePanel->sizeHint().width();
    if (!isVisible() || !m_messageDock->isVisible() || m_messageDock->isFloating() || m_messageDock->width() >= wanted)
        return;
    if (!isMaximized() && !isFullScreen() && screen()) {
        int const room = screen()->availableGeometry().width() - frameGeometry().width();
        if (room > 0)
            resize(width() + std::min(room, wanted - m_messageDock->width()), height());
    }
    resizeDocks({m_messageDock}, {wanted}, Qt::Horizontal);
}

void UI_Constructor::connectInboxViews()
{
    ensureMessageDock();
    connect(this, &UI_Constructor::messageAdded, m_messagePanel, &MessagePanel::refresh);

    connect(ui->actionShow_Message_Inbox, &QAction::toggled, this, [this](bool on) {
        if (on) {
            ensureMessageDock();
            m_messageDock->show();
            m_messageDock->raise();
            m_messagePanel->setCall(QStringLiteral("%"));
            QTimer::singleShot(0, this, [this] { widenMessageDock(); });
        } else if (m_messageDock) {
            m_messageDock->hide();
        }
    });

    // The call activity menu shows these two; they act on the station selected when triggered.
    if (!showInboxAction)
        showInboxAction = new QAction(tr("Show Message Inbox..."), ui->tableWidgetCalls);
    connect(showInboxAction, &QAction::triggered, this, [this] {
        QString const call = callsignSelected(false);
        if (call.isEmpty())
            return;
        ensureMessageDock();
        m_messageDock->show();
        m_messageDock->raise();
        m_messagePanel->setCall(call);
        QTimer::singleShot(0, this, [this] { widenMessageDock(); });
    });
    if (!storeMessageAction)
        storeMessageAction = new QAction(tr("Store Message..."), ui->tableWidgetCalls);
    connect(storeMessageAction, &QAction::triggered, this, [this] {
        QString const call = callsignSelected(false);
        if (call.isEmpty())
            return;
        MessageReplyDialog dialog(this);
        dialog.setWindowTitle(tr("Message"));
        dialog.setLabel(tr("Store this message locally for %1:").arg(call));
        if (dialog.exec() != QDialog::Accepted)
            return;
        CommandDetail cd;
        cd.cmd = QStringLiteral(" MSG ");
        cd.to = call;
        cd.from = m_config->my_callsign();
        cd.relayPath = cd.from;
        cd.text = dialog.textValue();
        cd.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
        cd.submode = m_nSubMode;
        Inbox inbox(inboxPath());
        int const id = inbox.open() ? inbox.append(storedMessage(QStringLiteral("STORE"), cd)) : -1;
        if (id > 0) {
            emit messageAdded(id);
            return;
        }
        QString const error = inbox.error();
        qCWarning(mainwindow_zel) << "message for" << call << "not stored:" << error;
        writeNoticeTextToUI(DriftingDateTime::currentDateTimeUtc(),
                            tr("The message for %1 could not be stored: %2").arg(call, error));
        ZELMessageBox::warning_message(this, tr("The message for %1 could not be stored.").arg(call), error);
    });
}

void UI_Constructor::refreshInboxCounts()
{
    Inbox inbox(inboxPath());
    if (!inbox.open())
        return;
    m_inboxCounts.clear();
    QString const myCall = m_config->my_callsign();
    QString const myBase = Radio::base_callsign(myCall);
    // Only a few params of each message are read: they are taken from the parsed JSON as the
    // Message would hold them, without building every message.
    auto const unread = inbox.paramsOf(QStringLiteral("UNREAD"), Inbox::Field::Whole, QStringLiteral("%"), 0, 10000);
    for (auto const &[id, params] : unread) {
        auto param = [&params](QString const &key) { return params.value(key).toVariant(); };
        QString const to = param(QStringLiteral("TO")).toString();
        if (to.isEmpty() || (to != myCall && to != myBase))
            continue;
        QString const from = param(QStringLiteral("FROM")).toString();
        if (from.isEmpty())
            continue;
        ++m_inboxCounts[from];
        if (m_callActivity.contains(from))
            continue;
        CallDetail cd;
        cd.call = from;
        cd.dial = param(QStringLiteral("DIAL")).toInt();
        cd.offset = param(QStringLiteral("OFFSET")).toInt();
        cd.snr = param(QStringLiteral("SNR")).toInt();
        cd.submode = param(QStringLiteral("SUBMODE")).toInt();
        cd.tdrift = param(QStringLiteral("TDRIFT")).toFloat();
        cd.utcTimestamp = readUtc(param(QStringLiteral("UTC")).toString());
        cd.ackTimestamp = cd.utcTimestamp;
        logCallActivity(cd, false);
    }
    auto const groups = inbox.getGroupMessageCounts();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        m_inboxCounts.insert(it.key(), it.value());
}
