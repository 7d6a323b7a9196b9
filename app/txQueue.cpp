// The prioritised transmit queue of automatic messages, and the macro values of message texts.
#include "DriftingDateTime.h"
#include "UI_Constructor.h"
#include "text_helpers.h"

void UI_Constructor::enqueueMessage(int priority, QString message, int offset, Callback callback)
{
    m_txQueue.push(
        PrioritizedMessage{DriftingDateTime::currentDateTimeUtc(), priority, std::move(message), offset, callback});
}

void UI_Constructor::resetQueue() { m_txQueue.clear(); }

void UI_Constructor::processTxQueue() {}

QMap<QString, QString> UI_Constructor::buildMacroValues() const { return {}; }

QString UI_Constructor::since(QDateTime const &time) { return ::since(time); }

QString UI_Constructor::replaceMacros(QString const &text, QMap<QString, QString> const &values, bool prune)
{
    return ::replaceMacros(text, values, prune);
}
