#pragma once
// The application copies of the codec's vocabulary tables (Qt containers), built from the
// shared tables of the decoder core. For use by the codec's own source files.
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace VaricodeTables {

extern const QString alphabet;
extern const QString alphabet72;
extern const QString alphanumeric;

extern const QString grid_pattern;
extern const QString base_callsign_pattern;
extern const QString compound_callsign_pattern;
extern const QString pack_callsign_pattern;

// Command text to command number, in key order.
const QMap<QString, int> &directedCmds();
const QSet<int> &allowedCmds();
const QSet<int> &autoreplyCmds();
const QSet<int> &bufferedCmds();
const QSet<int> &snrCmds();
const QMap<int, int> &checksumCmds();
const QMap<QString, QString> &huffTable();
const QMap<QString, quint32> &baseCalls();
const QMap<quint32, QString> &cqs();
const QMap<quint32, QString> &hbs();
const QMap<int, int> &dbm2mw();

const QRegularExpression &directedRe();
const QRegularExpression &heartbeatRe();
const QRegularExpression &compoundRe();

// The first command text in key order whose number is n, or an empty text.
QString commandName(int n);

// The two coders of data frames: prefix bits, then whole codes up to 71 bits, then padding.
QString packHuffMessage(const QString &text, QList<bool> prefix, int *n);
QString packCompressedMessage(const QString &text, QList<bool> prefix, int *n);

} // namespace VaricodeTables
