#pragma once
// The text rules of the directed-command handler as plain functions: relay paths, relay pass-on
// and relayed commands, the answers and notes it composes, and the filters' view of a path.
// Qt Core only; the main window's handler (processCommandActivity.cpp) calls them.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv::cmd {

// The sender followed by the callsigns named after " *DE* " or " VIA " in the text, the last one
// found first: joined with ">" it is the path back to the first sender.
QStringList relayPathCallsigns(QString const &sender, QString const &text);

// The text split at every single blank, empty parts kept; no part for an empty text.
QStringList splitBlanks(QString const &text);

// Who asked and where the answer goes: the sender both, or, when the relay path holds ">", its
// last callsign and the whole path.
struct Requester
{
    QString callsign;
    QString answerPath;
};
Requester requester(QString const &sender, QString const &relayPath);

// The callsigns that the station would answer for a record: the relay path when set, otherwise
// the path named in the text. The origin is the last one.
QStringList answeredPath(QString const &sender, QString const &relayPath, QString const &text);

// The black list holds when any callsign on that path (or its base callsign) is listed: no
// answer reaches a listed station through a relay. The white list judges the sender alone (or
// its base callsign); what its text names never makes a listed sender unlisted.
bool blockedByBlacklist(QSet<QString> const &blacklist, QStringList const &path);
bool allowedByWhitelist(QSet<QString> const &whitelist, QString const &sender);

// The relay command's text when this station passes it on: the leading callsign followed by
// ">", then " *DE* " and the sender. Nothing when the text does not begin with a callsign and a
// type character (this station is the destination).
std::optional<QString> relayPassOn(QString const &text, QString const &sender);

// A command carried inside a relay's text at its destination.
struct RelayedCommand
{
    QString command;       // as the command table has it, or the text's first word when none fits
    QString text;          // what follows it, joined with single blanks
    bool hasParts = false; // parts remained after the command was taken
};
RelayedCommand relayedCommand(QString const &text);

// The directed text of the logs ("RX.DIRECTED", "DIRECTED.TXT"): recipient and command, then the
// extra and the text when present; a last frame adds a blank, the end mark and a blank.
QString directedText(QString const &recipient, QString const &command, QString const &extra, QString const &text,
                     int bits, QString const &eot);

// The directed text of a received command, as it was heard: a text that repeats the sender,
// recipient and command (a CQ frame's whole message, "K1ABC: @ALLCALL CQ DX FN42") adds only what
// follows them, and a heartbeat frame's grid, kept apart from its extra, follows the command.
QString heardDirectedText(QString const &sender, QString const &recipient, QString const &command, QString const &grid,
                          QString const &extra, QString const &text, int bits, QString const &eot);

// The waiting-message note of a heartbeat acknowledgement: empty without a message.
QString heartbeatNote(int next, int unread);

// The " QUERY" answer carrying a held message.
QString heldMessageAnswer(QString const &answerPath, QString const &text, QString const &from, int next, int waiting);

// The " QUERY MSGS" answer: empty when nothing waits and the query went to everyone.
QString waitingAnswer(QString const &answerPath, int next, int waiting, bool isAllCall);

// One heard station as the answers read it.
struct Heard
{
    QString key; // the call activity key
    QString call;
    int snr = 0;
    QDateTime utc;
};

// Whether a record heard at utc is too old for "CallsignAging" minutes (0: never).
bool aged(QDateTime const &utc, QDateTime const &now, int agingMinutes);

// The " HEARING?" answer from records in ascending callsign order: at most four callsigns, newest
// first, never the asking station, none aged out.
QString hearingAnswer(QString const &sender, QList<Heard> const &heard, QDateTime const &now, int agingMinutes);

// The " QUERY CALL" line for a target ("-05 (2m)"), from the first record in callsign order whose
// call or base callsign is the target; empty when none fits.
QString queryCallLine(QString const &target, QList<Heard> const &heard, QDateTime const &now, int agingMinutes);

} // namespace qv::cmd
