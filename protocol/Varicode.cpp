/*
 * Holds the protocol's vocabulary as lookup maps and regular expressions, together with the
 * conversions between numbers, bit lists and text. The constant tables of zelcore are turned into
 * Qt containers once, during static initialisation, and handed out by const reference through
 * accessors. The Varicode methods keep no state between calls: a result depends on the arguments
 * and on those tables. Numbers become characters by their position in an alphabet string, and wide
 * numbers are split into halves until 16 bits remain. The Huffman coder works on strings of "0"
 * and "1" and shares the bit-list helpers below it.
 */
#include "Varicode.h"

#include "VaricodeTables.h"
#include "zelcore/protocol/crc.hpp"
#include "zelcore/protocol/varicode_tables.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <boost/format.hpp>
#include <stdexcept>

Q_LOGGING_CATEGORY(varicode_zel, "varicode.zel", QtWarningMsg)

namespace shared = zelcore::protocol::varicode::tables;

namespace {
// The length is passed explicitly because a string_view need not end in a NUL.
QString fromView(std::string_view v) { return QString::fromLatin1(v.data(), qsizetype(v.size())); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Vocabulary tables
// ---------------------------------------------------------------------------------------------
namespace VaricodeTables {

// A character's position is its digit value, both when packing and when unpacking, so reordering
// either alphabet would change the meaning of every packed text.
const QString alphabet = fromView(shared::kAlphabet);
const QString alphabet72 = fromView(shared::kAlphabet72);

const QString grid_pattern = QStringLiteral(R"((?<grid>[A-X]{2}[0-9]{2}(?:[A-X]{2}(?:[0-9]{2})?)*)+)");
const QString base_callsign_pattern = QStringLiteral(
    R"((?<callsign>\b(?<base>([0-9A-Z])?([0-9A-Z])([0-9])([A-Z])?([A-Z])?([A-Z])?)(?<portable>[/][P])?\b))");
// The extended group takes at most 11 characters: three, a slash, three, a slash, three, with both
// slashes optional.
const QString compound_callsign_pattern = QStringLiteral(
    R"((?<callsign>(?:[@]?|\b)(?<extended>[A-Z0-9\/@][A-Z0-9\/]{0,2}[\/]?[A-Z0-9\/]{0,3}[\/]?[A-Z0-9\/]{0,3})\b))");
// Six fixed places with one group each, the digit in the third. Blanks fill unused places, so a
// call whose digit comes second needs a blank in front before it can match.
const QString pack_callsign_pattern = QStringLiteral(R"(([0-9A-Z ])([0-9A-Z])([0-9])([A-Z ])([A-Z ])([A-Z ]))");

const QString alphanumeric = fromView(shared::kAlphanumeric);

namespace {
const QString callsign_pattern = QStringLiteral(R"((?<callsign>[@]?[A-Z0-9/]+))");
// The order of the alternatives matters: forms ending in "?" or ":" come first, and the plain
// words must be followed by a blank or the end of the text. The capture keeps its leading blank.
// When no command word follows, the last alternative takes the blank alone: "@ALLCALL HELLO" gives
// the command " ".
const QString optional_cmd_pattern = QStringLiteral(
    R"((?<cmd>\s?(?:AGN[?]|QSL[?]|HW CPY[?]|MSG TO[:]|SNR[?]|INFO[?]|GRID[?]|STATUS[?]|QUERY MSGS[?]|HEARING[?]|)"
    R"((?:(?:STATUS|HEARING|QUERY CALL|QUERY MSGS|QUERY|CMD|MSG|NACK|ACK|73|YES|NO|HEARTBEAT SNR|SNR|QSL|RR|SK|FB|)"
    R"(INFO|GRID|DIT DIT)(?=[ ]|$))|[?> ]))?)");
const QString optional_grid_pattern = QStringLiteral(R"((?<grid>\s?[A-R]{2}[0-9]{2})?)");
// The lookbehind ties the number to a command that ends in SNR; after any other command this group
// stays empty. "@ALLCALL SNR -12" gives the command " SNR" and the number " -12", blank included.
const QString optional_num_pattern = QStringLiteral(R"((?<num>(?<=SNR)\s?[-+]?(?:3[01]|[0-2]?[0-9]))?)");

// Keyed by text, so two texts may share one number; commandName() has to search the other way.
QMap<QString, int> buildDirected()
{
    QMap<QString, int> m;
    for (const auto &c : shared::kCommandList)
        m.insert(fromView(c.text), c.number);
    return m;
}
template <std::size_t N>
QSet<int> buildSet(const std::array<int, N> &a)
{
    QSet<int> s;
    for (int n : a)
        s.insert(n);
    return s;
}
// Both bounds belong to the set.
QSet<int> buildAllowed()
{
    QSet<int> s;
    for (int n = shared::kAllowedMin; n <= shared::kAllowedMax; ++n)
        s.insert(n);
    return s;
}
QMap<int, int> buildChecksum()
{
    QMap<int, int> m;
    for (const auto &c : shared::kChecksumCommands)
        m.insert(c.number, c.bits);
    return m;
}
// Each key is a one-character string, so huffEncode() advances one character per match with this
// table.
QMap<QString, QString> buildHuff()
{
    QMap<QString, QString> m;
    for (const auto &h : shared::kHuffmanList)
        m.insert(QString(QChar::fromLatin1(h.character)), fromView(h.code));
    return m;
}
// The number is computed from the entry's place in the list, not from its text, so the order of
// the list is part of the coding.
QMap<QString, quint32> buildBaseCalls()
{
    QMap<QString, quint32> m;
    for (std::size_t i = 0; i < shared::kBaseCallList.size(); ++i)
        m.insert(fromView(shared::kBaseCallList[i]), shared::baseCallNumber(i));
    return m;
}
// Keyed by number, the reverse of the command map; if a number occurred twice, the later text
// would replace the earlier.
template <std::size_t N>
QMap<quint32, QString> buildTypes(const std::array<shared::TypeText, N> &a)
{
    QMap<quint32, QString> m;
    for (const auto &t : a)
        m.insert(t.number, fromView(t.text));
    return m;
}
// Keyed by dBm, so iteration runs upwards in dBm; both power conversions at the end depend on
// that.
QMap<int, int> buildPower()
{
    QMap<int, int> m;
    for (const auto &p : shared::kPowerReferenceList)
        m.insert(p.dbm, p.mw);
    return m;
}

// Built in the order the codec's start-up defines; the accessors below hand them out.
const QMap<QString, int> g_directed = buildDirected();
const QSet<int> g_allowed = buildAllowed();
const QSet<int> g_autoreply = buildSet(shared::kAutoreplyCommands);
const QSet<int> g_buffered = buildSet(shared::kBufferedCommands);
const QSet<int> g_snr = buildSet(shared::kSnrCommandNumbers);
const QMap<int, int> g_checksum = buildChecksum();
// Objects in one source file are constructed in the order of their definition, so the pattern
// strings joined here must stay above the expressions that use them.
const QRegularExpression g_directed_re("^" + callsign_pattern + optional_cmd_pattern + optional_num_pattern);
// Longer calls stand before the shorter ones they begin with; with "CQ" first, "CQ CQ CQ" would
// match only its first word. The lookahead leaves "HEARTBEAT SNR" to the directed commands. The
// callsign group includes the white space after the name, so "@HB HEARTBEAT AB12" captures "@HB "
// with its blank.
const QRegularExpression g_heartbeat_re(QStringLiteral(
    R"(^\s*(?<callsign>[@](?:ALLCALL|HB)\s+)?(?<type>CQ CQ CQ|CQ DX|CQ QRP|CQ CONTEST|CQ FIELD|CQ FD|CQ CQ|CQ|HB|HEARTBEAT(?!\s+SNR))(?:\s(?<grid>[A-R]{2}[0-9]{2}))?\b)"));
// A compound text is recognised by its leading back quote. The extra group spans grid, command and
// number together and is empty when none of them is present.
const QRegularExpression g_compound_re(QStringLiteral(R"(^\s*[`])") + callsign_pattern + QStringLiteral("(?<extra>") +
                                       optional_grid_pattern + optional_cmd_pattern + optional_num_pattern +
                                       QStringLiteral(")"));
const QMap<QString, QString> g_huff = buildHuff();
const QMap<QString, quint32> g_basecalls = buildBaseCalls();
const QMap<quint32, QString> g_cqs = buildTypes(shared::kCqList);
const QMap<quint32, QString> g_hbs = buildTypes(shared::kHeartbeatList);
const QMap<int, int> g_dbm2mw = buildPower();
} // namespace

const QMap<QString, int> &directedCmds() { return g_directed; }
const QSet<int> &allowedCmds() { return g_allowed; }
const QSet<int> &autoreplyCmds() { return g_autoreply; }
const QSet<int> &bufferedCmds() { return g_buffered; }
const QSet<int> &snrCmds() { return g_snr; }
const QMap<int, int> &checksumCmds() { return g_checksum; }
const QMap<QString, QString> &huffTable() { return g_huff; }
const QMap<QString, quint32> &baseCalls() { return g_basecalls; }
const QMap<quint32, QString> &cqs() { return g_cqs; }
const QMap<quint32, QString> &hbs() { return g_hbs; }
const QMap<int, int> &dbm2mw() { return g_dbm2mw; }
const QRegularExpression &directedRe() { return g_directed_re; }
const QRegularExpression &heartbeatRe() { return g_heartbeat_re; }
const QRegularExpression &compoundRe() { return g_compound_re; }

QString commandName(int n)
{
    // A linear search by value. When several texts carry the number, the first in string order is
    // returned; an unknown number gives a null string.
    for (auto it = g_directed.constBegin(); it != g_directed.constEnd(); ++it)
        if (it.value() == n)
            return it.key();
    return {};
}

} // namespace VaricodeTables

using namespace VaricodeTables;

// ---------------------------------------------------------------------------------------------
// Submodes and vocabulary accessors
// ---------------------------------------------------------------------------------------------
Varicode::SubmodeType Varicode::intToSubmode(int value)
{
    // The value is checked before the cast, so no other number can become a SubmodeType. A new
    // submode needs its own case here, or it ends in the exception.
    switch (value) {
    case Normal:
    case Fast:
    case Turbo:
    case Slow:
    case Ultra:
        return static_cast<SubmodeType>(value);
    default:
        throw std::invalid_argument((boost::format("Unexpected ZEL submode %1%") % value).str());
    }
}

// A number that is not in the table gives a null string.
QString Varicode::cqString(int number) { return cqs().value(static_cast<quint32>(number)); }
QString Varicode::hbString(int number) { return hbs().value(static_cast<quint32>(number)); }

bool Varicode::startsWithCQ(QString text)
{
    // A plain, case-sensitive prefix test: no word boundary is required after the matching text.
    for (const auto &cq : cqs())
        if (text.startsWith(cq))
            return true;
    return false;
}

bool Varicode::startsWithHB(QString text)
{
    for (const auto &hb : hbs())
        if (text.startsWith(hb))
            return true;
    return false;
}

QMap<QString, QString> Varicode::defaultHuffTable() { return huffTable(); }

// ---------------------------------------------------------------------------------------------
// 72-bit payload
// ---------------------------------------------------------------------------------------------
QString Varicode::pack72bits(quint64 value, quint8 rem)
{
    // Ten characters take the upper 60 bits of value, six at a time from the top (shifts 58 down
    // to 4). The eleventh joins the low four bits of value to the top two of rem, and the twelfth
    // holds the other six. With rem = 197 the eleventh ends in the bits 11 (3) and the twelfth has
    // index 5; unpacking gives 3 * 64 + 5 = 197.
    QString out(12, QChar('0'));
    for (int k = 0; k < 10; ++k)
        out[k] = alphabet72.at(int((value >> (58 - 6 * k)) & 63));
    out[10] = alphabet72.at(int(((value & 15) << 2) | (rem >> 6)));
    out[11] = alphabet72.at(int(rem & 63));
    return out;
}

quint64 Varicode::unpack72bits(QString const &text, quint8 *pRem)
{
    // Too short a text carries no payload.
    if (text.size() < 12) {
        if (pRem)
            *pRem = 0;
        return 0;
    }
    qint64 pos[12];
    for (int k = 0; k < 12; ++k)
        pos[k] = alphabet72.indexOf(text.at(k));
    quint64 value = 0;
    for (int k = 0; k < 10; ++k)
        value |= static_cast<quint64>(pos[k]) << (58 - 6 * k);
    // Drops the two bits that belong to rem, which leaves the low four bits of value.
    value |= (static_cast<quint32>(pos[10]) >> 2) & 63;
    if (pRem)
        *pRem = static_cast<quint8>(((pos[10] & 3) * 64 + (pos[11] & 255)) & 255);
    return value;
}

// ---------------------------------------------------------------------------------------------
// Checksums and base-41 numbers
// ---------------------------------------------------------------------------------------------
QString Varicode::checksum16(QString const &input)
{
    // Latin-1 gives every platform the same bytes for the characters the mode can carry.
    const QByteArray bytes = input.toLatin1();
    // A 16-bit CRC as three characters. Validation computes this text again and compares the
    // strings, so it is never unpacked.
    return pack16bits(zelcore::protocol::crc::kermit16(bytes.constData(), std::size_t(bytes.size())));
}

bool Varicode::checksum16Valid(QString const &checksum, QString const &input) { return checksum16(input) == checksum; }

QString Varicode::checksum32(QString const &input)
{
    const QByteArray bytes = input.toLatin1();
    return pack32bits(zelcore::protocol::crc::bzip2_32(bytes.constData(), std::size_t(bytes.size())));
}

bool Varicode::checksum32Valid(QString const &checksum, QString const &input) { return checksum32(input) == checksum; }

QString Varicode::pack5bits(quint8 packed) { return QString(alphabet.at(packed & 31)); }
// The remainder keeps the index inside the 41 digits; only 0 to 40 come back unchanged, since 41
// gives the same character as 0.
QString Varicode::pack6bits(quint8 packed) { return QString(alphabet.at(packed % 41)); }

quint8 Varicode::unpack5bits(QString const &value)
{
    // 0xFF stands for "no value": a character outside the alphabet gives it too, because the -1 of
    // indexOf() becomes 255 in the cast.
    if (value.isEmpty())
        return 0xFF;
    return static_cast<quint8>(alphabet.indexOf(value.at(0)));
}

quint8 Varicode::unpack6bits(QString const &value) { return unpack5bits(value); }

QString Varicode::pack16bits(quint16 packed)
{
    // Three base-41 digits, highest first, where 1681 is 41 * 41. They reach 68,920, enough for
    // every 16-bit number: 65535 becomes the digits 38, 40 and 17.
    QString out;
    out.reserve(3);
    out.append(alphabet.at(packed / 1681));
    out.append(alphabet.at((packed % 1681) / 41));
    out.append(alphabet.at(packed % 41));
    return out;
}

quint16 Varicode::unpack16bits(QString const &value)
{
    if (value.size() < 3)
        return 0;
    const qint64 sum =
        alphabet.indexOf(value.at(0)) * 1681 + alphabet.indexOf(value.at(1)) * 41 + alphabet.indexOf(value.at(2));
    // Three digits can express more than 16 bits hold, for example 40, 40, 40 = 68,920. Such a sum
    // gives 0, as does too short a text, so a result of 0 does not prove that 0 was packed.
    if (sum >= 65536)
        return 0;
    return static_cast<quint16>(sum);
}

QString Varicode::pack32bits(quint32 packed) { return pack16bits(quint16(packed >> 16)) + pack16bits(quint16(packed)); }

quint32 Varicode::unpack32bits(QString const &value)
{
    // Expects exactly six characters: the halves are taken from the two ends, so in a longer text
    // the middle would be ignored.
    return (quint32(unpack16bits(value.left(3))) << 16) | unpack16bits(value.right(3));
}

// Twelve characters like the 72-bit form, but in the base-41 alphabet, so neither form can be read
// with the other's method.
QString Varicode::pack64bits(quint64 packed) { return pack32bits(quint32(packed >> 32)) + pack32bits(quint32(packed)); }

quint64 Varicode::unpack64bits(QString const &value)
{
    return (quint64(unpack32bits(value.left(6))) << 32) | unpack32bits(value.right(6));
}

// ---------------------------------------------------------------------------------------------
// Huffman coder
// ---------------------------------------------------------------------------------------------
QList<std::pair<int, QList<bool>>> Varicode::huffEncode(QMap<QString, QString> const &huff, QString const &text)
{
    QStringList keys = huff.keys();
    // Longest keys first, so that a key of several characters wins over a shorter one that begins
    // it. The order among equal lengths only makes the result repeatable.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        if (a.size() != b.size())
            return a.size() > b.size();
        return a > b;
    });

    QList<std::pair<int, QList<bool>>> out;
    qsizetype p = 0;
    while (p < text.size()) {
        bool found = false;
        for (const QString &key : keys) {
            // Keys must not be empty: an empty one would match everywhere without moving p, and
            // the loop would not end.
            if (QStringView(text).mid(p).startsWith(key)) {
                out.append({int(key.size()), strToBits(huff.value(key))});
                p += key.size();
                found = true;
                break;
            }
        }
        // A character without a code is skipped and counted in no pair, so the counts can add up
        // to less than the text's length.
        if (!found)
            ++p;
    }
    return out;
}

QString Varicode::huffDecode(QMap<QString, QString> const &huff, QList<bool> const &bitvec)
{
    QString text;
    QString bits = bitsToStr(bitvec);
    bool matched = true;
    // Passes over the table repeat until one finds nothing; bits left over then are dropped. After
    // a match the scan goes on with the next key instead of starting again, which gives the right
    // text only if no code begins another. With A = 0 and B = 10, the bits 100 give B in the first
    // pass and A in the second. An empty code would keep the loop running for ever.
    while (matched && !bits.isEmpty()) {
        matched = false;
        for (auto it = huff.constBegin(); it != huff.constEnd() && !bits.isEmpty(); ++it) {
            if (bits.startsWith(it.value())) {
                text.append(it.key());
                bits = bits.mid(it.value().size());
                matched = true;
            }
        }
    }
    return text;
}

QSet<QString> Varicode::huffValidChars(QMap<QString, QString> const &huff)
{
    const QStringList keys = huff.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// ---------------------------------------------------------------------------------------------
// Bit lists
// ---------------------------------------------------------------------------------------------
QList<bool> Varicode::intToBits(quint64 value, int expected)
{
    QList<bool> bits;
    while (value) {
        bits.prepend((value & 1) != 0);
        value >>= 1;
    }
    // The width is a minimum, not a limit: 5 in 4 bits is 0101, but 9 in 3 bits stays 1001. A
    // value of 0 with width 0 gives an empty list. LEXPAK::codeword() needs the leading zeros for
    // its fixed-width digits.
    while (bits.size() < expected)
        bits.prepend(false);
    return bits;
}

quint64 Varicode::bitsToInt(QList<bool> const value)
{
    // Highest bit first. Beyond 64 entries the earliest bits are shifted out.
    quint64 v = 0;
    for (bool b : value)
        v = (v << 1) | (b ? 1 : 0);
    return v;
}

quint64 Varicode::bitsToInt(QList<bool>::const_iterator start, int n)
{
    // The caller must make sure that n elements follow start; there is no end to check against.
    quint64 v = 0;
    for (int i = 0; i < n; ++i, ++start)
        v = (v << 1) | (*start ? 1 : 0);
    return v;
}

QString Varicode::bitsToStr(QList<bool> const &value)
{
    QString s;
    s.reserve(value.size());
    for (bool b : value)
        s.append(b ? QChar('1') : QChar('0'));
    return s;
}

QList<bool> Varicode::strToBits(QString const &bitvec)
{
    QList<bool> bits;
    bits.reserve(bitvec.size());
    // Any character other than "1" counts as 0, blanks included.
    for (QChar c : bitvec)
        bits.append(c == QChar('1'));
    return bits;
}

QList<bool> Varicode::bytesToBits(char *bitvec, int n)
{
    QList<bool> bits;
    // The bytes are numbers, not text: only the value 1 is true, and the character "1" (49) gives
    // false.
    for (int i = 0; i < n; ++i)
        bits.append(bitvec[i] == 1);
    return bits;
}

QList<bool> Varicode::bitsListToBits(QList<QList<bool>> &list)
{
    QList<bool> bits;
    for (const auto &l : list)
        bits.append(l);
    return bits;
}

// ---------------------------------------------------------------------------------------------
// Text operations
// ---------------------------------------------------------------------------------------------
QString Varicode::rstrip(QString const &str)
{
    qsizetype n = str.size();
    while (n > 0 && str.at(n - 1).isSpace())
        --n;
    return str.left(n);
}

QString Varicode::lstrip(QString const &str)
{
    qsizetype i = 0;
    while (i < str.size() && str.at(i).isSpace())
        ++i;
    return str.mid(i);
}

QString Varicode::formatSNR(int snr)
{
    // Outside -60 to 60 the result is a null string. Otherwise it has a sign and at least two
    // digits: 7 gives "+07", -5 gives "-05" and 0 gives "+00".
    if (snr < -60 || snr > 60)
        return {};
    return QStringLiteral("%1%2")
        .arg(snr >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(std::abs(snr), 2, 10, QChar('0'));
}

QString Varicode::escape(QString const &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() <= 0x7F)
            out.append(c);
        else
            out.append(QStringLiteral("\\U%1").arg(c.unicode(), 4, 16, QChar('0')));
    }
    return out;
}

QString Varicode::unescape(QString const &text)
{
    // Accepts "U+" and "\U", each with a small or capital U, followed by four hex digits; escape()
    // writes only the "\U" form.
    static const QRegularExpression re(QStringLiteral(R"((([uU][+]|\\[uU])[0-9a-fA-F]{4}))"));
    QString out = text;
    qsizetype from = 0;
    for (;;) {
        const auto m = re.match(out, from);
        if (!m.hasMatch())
            break;
        const QString hex = m.captured(0).right(4);
        const QChar c(static_cast<char16_t>(hex.toUShort(nullptr, 16)));
        out.replace(m.capturedStart(0), m.capturedLength(0), c);
        from = m.capturedStart(0) + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Power conversions
// ---------------------------------------------------------------------------------------------
int mwattsToDbm(int mwatts)
{
    // Rounds up to the first table step that reaches the power, which relies on the milliwatts
    // growing with the dBm keys. A power above the whole table gives 0.
    for (auto it = dbm2mw().constBegin(); it != dbm2mw().constEnd(); ++it)
        if (it.value() >= mwatts)
            return it.key();
    return 0;
}

int dbmTomwatts(int dbm)
{
    // Also rounds up to the next table step, so a value below the lowest key gets the lowest
    // entry's power; above the highest key the fixed value at the end applies.
    for (auto it = dbm2mw().constBegin(); it != dbm2mw().constEnd(); ++it)
        if (it.key() >= dbm)
            return it.value();
    return 1000000;
}
