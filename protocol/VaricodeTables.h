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

// A text for the packers of structured frames, with its UTF-16 validity known: a text with a
// lone surrogate matches no frame kind. Knowing it once for a long message spares a check of the
// whole rest of the message before each frame.
struct Subject
{
    QStringView text;
    bool valid;
};
QRegularExpressionMatch matchHead(const QRegularExpression &re, Subject subject);
// The position of the last lone surrogate, -1 when there is none.
qsizetype lastInvalidUtf16(QStringView text);
QString packHeartbeatHead(Subject subject, QString const &callsign, int *n);
QString packCompoundHead(Subject subject, int *n);
QString packDirectedHead(Subject subject, QString const &mycall, QString *pTo, bool *pToCompound, QString *pCmd,
                         QString *pNum, int *n);

// The first command text in key order whose number is n, or an empty text.
QString commandName(int n);

// The two coders of data frames: prefix bits, then whole codes up to 71 bits, then padding.
// The Huffman coder takes a text only when every character of it has a code.
QString packHuffMessage(const QString &text, QList<bool> prefix, int *n);
QString packCompressedMessage(const QString &text, QList<bool> prefix, int *n);
QString packCompressedView(QStringView text, QList<bool> prefix, int *n);
// The position of the last character without a Huffman code, -1 when every one has one: a text
// read from the front has a code for each character once it is past that position.
qsizetype lastUncodable(QStringView text);
// The Huffman coder and the data frame for a text whose codability is already known.
QString packHuffCodable(QStringView text, bool codable, QList<bool> prefix, int *n);
QString packDataCodable(QStringView text, bool codable, int *n);

} // namespace VaricodeTables
