// Stored messages of the inbox as the directed-command handler uses them.
#include "UI_Constructor.h"

int UI_Constructor::addCommandToStorage(QString, CommandDetail) { return -1; }

int UI_Constructor::addCommandToMyInbox(CommandDetail) { return -1; }

int UI_Constructor::getNextMessageIdForCallsign(QString const &) { return -1; }

int UI_Constructor::getNextGroupMessageIdForCallsign(QString const &, QString const &) { return -1; }

int UI_Constructor::getLookaheadMessageIdForCallsign(QString const &, int) { return -1; }

int UI_Constructor::getLookaheadGroupMessageIdForCallsign(QString const &, QString const &, int) { return -1; }

bool UI_Constructor::markMsgDelivered(int, Message const &) { return false; }

bool UI_Constructor::markGroupMsgDeliveredForCallsign(int, QString const &) { return false; }

bool UI_Constructor::hasMessageHistory(QString const &) { return false; }

QString UI_Constructor::inboxPath() const
{
    return QDir::toNativeSeparators(m_config->writeable_data_dir().absoluteFilePath(QStringLiteral("inbox.db3")));
}
