/*
 * Turns the program's short calls into the client's longer ones and routes the server's requests
 * back to the handler. The three send methods pass straight through to the client, so nothing is
 * queued here. In the other direction the constructor ties four client signals to slots: free text
 * and location become Message objects with a fresh identifier, while reply and halt-transmit
 * requests end in empty slots. The only state that changes after construction is the flag that
 * keeps repeated refusals of long texts quiet.
 */
#include "KIVORMessageMapper.h"

#include "KIVORMessageClient.h"
#include "Message.h"
#include "MessageLength.h"
#include "NetworkRequestHandler.h"

QLoggingCategory const &kivor_mapper_zel()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static QLoggingCategory const category{"kivor.mapper.zel", QtWarningMsg};
    return category;
}

namespace {
QString const empty{QStringLiteral("")}; // an empty text on the wire, not a null one
} // namespace

// The client is used without a null check, here and in the send methods, so it must exist and
// outlive the last send. Qt drops the connections itself when either end is destroyed.
KIVORMessageMapper::KIVORMessageMapper(KIVORMessageClient *client_, NetworkRequestHandler *handler_, QObject *parent)
    : QObject{parent}, client{client_}, handler{handler_}
{
    connect(client, &KIVORMessageClient::reply, this, &KIVORMessageMapper::handleReply);
    connect(client, &KIVORMessageClient::free_text, this, &KIVORMessageMapper::handleFreeText);
    connect(client, &KIVORMessageClient::halt_tx, this, &KIVORMessageMapper::handleHaltTx);
    connect(client, &KIVORMessageClient::location, this, &KIVORMessageMapper::handleLocation);
}

void KIVORMessageMapper::sendStatusUpdate(quint64 dial_freq, quint64 offset, QString const &mode,
                                          QString const &dx_call, QString const &de_call, QString const &de_grid,
                                          QString const &dx_grid, bool tx_enabled, bool transmitting, bool decoding,
                                          QString const &tx_message)
{
    qCDebug(kivor_mapper_zel) << "KIVORMessageMapper: sendStatusUpdate called"
                              << "dial_freq:" << dial_freq << "offset:" << offset << "mode:" << mode
                              << "dx_call:" << dx_call << "de_call:" << de_call << "de_grid:" << de_grid
                              << "dx_grid:" << dx_grid << "tx_enabled:" << tx_enabled << "transmitting:" << transmitting
                              << "decoding:" << decoding;
    // The frequency sent is the sum: dial 14074000 with offset 1500 goes out as 14075500, and 1500
    // is also both the receive and the transmit offset. Those two are cut to 32 bits, so the
    // offset must stay below 4294967296. The mode fills three places: mode, transmit mode and
    // sub-mode.
    client->status_update(dial_freq + offset, mode, dx_call, empty, mode, tx_enabled, transmitting, decoding,
                          quint32(offset), quint32(offset), de_call, de_grid, dx_grid, false, mode, false, 0,
                          0xFFFFFFFFu, 0xFFFFFFFFu, empty, tx_message);
}

void KIVORMessageMapper::sendDecode(bool is_new, QTime time, int snr, float delta_time, unsigned delta_frequency,
                                    QString const &mode, QString const &message, bool low_confidence)
{
    qCDebug(kivor_mapper_zel) << "KIVORMessageMapper: sendDecode called"
                              << "is_new:" << is_new << "time:" << time.toString(QStringLiteral("hh:mm:ss"))
                              << "snr:" << snr << "delta_time:" << delta_time << "delta_frequency:" << delta_frequency
                              << "mode:" << mode << "message:" << message << "low_confidence:" << low_confidence;
    // The closing false is the off-air flag: decodes sent from here are never marked as off air.
    client->decode(is_new, time, snr, delta_time, delta_frequency, mode, message, low_confidence, false);
}

void KIVORMessageMapper::sendQSOLogged(QDateTime time_off, QString const &dx_call, QString const &dx_grid,
                                       quint64 dial_frequency, QString const &mode, QString const &report_sent,
                                       QString const &report_received, QString const &my_call, QString const &my_grid)
{
    qCDebug(kivor_mapper_zel) << "KIVORMessageMapper: sendQSOLogged called"
                              << "time_off:" << time_off.toString(Qt::ISODate) << "dx_call:" << dx_call
                              << "dx_grid:" << dx_grid << "dial_frequency:" << dial_frequency << "mode:" << mode
                              << "report_sent:" << report_sent << "report_received:" << report_received
                              << "my_call:" << my_call << "my_grid:" << my_grid;
    // The end time is passed a second time as the start time, so the logged contact has no
    // duration. The arguments are positional and many share a type; a swapped pair of texts would
    // still compile.
    client->qso_logged(time_off, dx_call, dx_grid, dial_frequency, mode, report_sent, report_received, empty, empty,
                       empty, time_off, empty, my_call, my_grid, empty, empty, empty);
}

void KIVORMessageMapper::handleReply(QTime, int, float, unsigned, QString const &, QString const &, bool, quint8)
{
    // No effect in this program.
}

void KIVORMessageMapper::handleFreeText(QString const &text, bool send)
{
    // Tested before the length, so without a handler a long text is neither logged nor counted as
    // a refusal.
    if (!handler)
        return;
    if (!ZEL::messageLengthFits(text.size())) {
        // Said once per streak of refusals: a flood of long texts must not flood the log.
        if (!tooLongWarned) {
            tooLongWarned = true;
            qCWarning(kivor_mapper_zel) << "KIVORA: FreeText refused:" << ZEL::messageTooLongText(text.size());
        } else {
            qCDebug(kivor_mapper_zel) << "KIVORA: FreeText refused:" << ZEL::messageTooLongText(text.size());
        }
        return;
    }
    // An accepted text ends the streak: refused, refused, accepted, refused logs a warning, a
    // debug line, nothing, then a warning again. An empty text with send set takes the compose-box
    // path below, so it clears the box and queues nothing.
    tooLongWarned = false;
    // To send, the text only waits in the transmit queue: put into the compose box as well, it
    // would block the queue until the operator sent it by hand, and then go out twice.
    if (send && !text.isEmpty())
        handler->sendFreeText(text);
    else
        handler->networkMessage(Message{QStringLiteral("TX.SET_TEXT"), text});
}

void KIVORMessageMapper::handleHaltTx(bool)
{
    // No effect in this program.
}

void KIVORMessageMapper::handleLocation(QString const &location)
{
    // An empty location is passed on like any other text; this slot does not filter it.
    if (handler)
        handler->networkMessage(Message{QStringLiteral("STATION.SET_GRID"), location});
}
