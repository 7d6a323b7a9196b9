// The frame kinds: heartbeat and CQ, compound callsign, compound directed, directed command,
// Huffman and LEXPAK text, and fast data.
#include "LEXPAK.h"
#include "Varicode.h"
#include "VaricodeTables.h"

#include <QRegularExpression>

#include <algorithm>

using namespace VaricodeTables;

namespace {
// These masks hold the packed callsigns to their field widths, 50 bits in compound frames and 28
// bits in directed ones, so a value cannot spill into the neighbouring field of the 64-bit word.
constexpr quint64 kMask50 = (quint64(1) << 50) - 1;
constexpr quint32 kMask28 = (quint32(1) << 28) - 1;

// Gate in front of every unpack72bits call in this file. Longer texts pass too; a shorter one, or
// one holding a space, makes the unpackers return an empty result.
bool readableShape(const QString &frame) { return frame.size() >= 12 && !frame.contains(QChar(' ')); }

// The 64 bits of the value followed by the 8 bits of the remainder.
QList<bool> payloadBits(const QString &frame)
{
    quint8 rem = 0;
    const quint64 value = Varicode::unpack72bits(frame, &rem);
    QList<bool> bits = Varicode::intToBits(value, 64);
    bits.append(Varicode::intToBits(rem, 8));
    return bits;
}

// Closes a data frame with one false bit and fills up to 72 with true bits, so the reader finds
// the end of the data at the last false. With 69 bits the tail becomes false, true, true. The
// input may hold at most 71 bits: with 72 the false would be the 73rd bit and would not be sent.
QString packBits(QList<bool> bits)
{
    bits.append(false);
    while (bits.size() < 72)
        bits.append(true);
    const quint64 value = Varicode::bitsToInt(bits.constBegin(), 64);
    const quint8 rem = static_cast<quint8>(Varicode::bitsToInt(bits.constBegin() + 64, 8));
    return Varicode::pack72bits(value, rem);
}

// A report text as the frames carry it: clamped to -30..31, plus 31.
quint8 reportField(const QString &num)
{
    bool ok = false;
    const int v = num.toInt(&ok);
    // Text that is no number counts as 0 and gives 31; "-40" clamps to -30 and gives 1; "40"
    // clamps to 31 and gives 62. The result is therefore 1 to 62, which fits six bits and leaves 0
    // free to mean that no number was given.
    return static_cast<quint8>(std::clamp(ok ? v : 0, -30, 31) + 31);
}

const QRegularExpression &gridRe()
{
    static const QRegularExpression re(grid_pattern);
    return re;
}
} // namespace

namespace VaricodeTables {

QRegularExpressionMatch matchHead(const QRegularExpression &re, Subject subject)
{
    // The subject's validity is known: a text with a lone surrogate matches nothing, as the
    // check before each match would find, and a valid one is not checked again.
    if (!subject.valid)
        return {};
    // Skipping Qt's own check is allowed here because the valid flag was tested above; matching an
    // invalid UTF-16 subject with this option is undefined behaviour. Whoever builds a Subject
    // must therefore set the flag truthfully.
    return re.match(subject.text, 0, QRegularExpression::NormalMatch,
                    QRegularExpression::DontCheckSubjectStringMatchOption);
}

qsizetype lastInvalidUtf16(QStringView text)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A proper pair is stepped over as a whole, so its low half is not taken for a lone one.
        // For high, high, low the first unit is lone and the other two pair up, giving 0.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            last = i;
    }
    return last;
}

qsizetype lastUncodable(QStringView text)
{
    static const QSet<QString> valid = Varicode::huffValidChars(huffTable());
    // Scanning from the end lets the first miss be the answer. Each UTF-16 unit is looked up in
    // upper case, because packHuffCodable encodes the upper-cased text.
    for (qsizetype i = text.size(); i-- > 0;)
        if (!valid.contains(QString(text[i]).toUpper()))
            return i;
    return -1;
}

QString packHuffMessage(const QString &text, QList<bool> prefix, int *n)
{
    return packHuffCodable(text, lastUncodable(text) < 0, std::move(prefix), n);
}

QString packHuffCodable(QStringView text, bool codable, QList<bool> prefix, int *n)
{
    // One character without a code rules out the whole text, even if it lies far behind what this
    // frame could hold. The count of 0 then lets the other coder win in packDataCodable.
    if (!codable) {
        if (n)
            *n = 0;
        return {};
    }
    QList<bool> bits = prefix;
    int count = 0;
    // Every code of the table is one character of at least 2 bits, so no more than the first 71
    // characters can reach the frame: encoding just those gives the same frame for long texts.
    for (const auto &pair : Varicode::huffEncode(huffTable(), text.left(71).toString().toUpper())) {
        // The limit is 71 rather than 72 because packBits needs one bit for its closing false.
        // After a two-bit prefix, 69 bits remain for codes. The loop stops at the first code that
        // does not fit instead of trying later ones, since the characters sent must be an unbroken
        // run from the front.
        if (bits.size() + pair.second.size() > 71)
            break;
        bits.append(pair.second);
        count += pair.first;
    }
    qCDebug(varicode_zel) << "Huff bits" << bits.size() << "chars" << count;
    if (n)
        *n = count;
    return packBits(bits);
}

QString packCompressedMessage(const QString &text, QList<bool> prefix, int *n)
{
    return packCompressedView(text, std::move(prefix), n);
}

// Packs as many whole LEXPAK code words as fit behind the prefix and reports in n how many
// characters they cover. If not even the first fits, or the text is empty, the result is still a
// padded frame but n is 0, so callers must look at n and not at the returned text.
QString packCompressedView(QStringView text, QList<bool> prefix, int *n)
{
    QList<bool> bits = prefix;
    int count = 0;
    // Only the code words that fit are made.
    LEXPAK::Reader reader(text);
    std::pair<QList<bool>, unsigned int> pair;
    while (reader.next(pair)) {
        // The word that does not fit is dropped without being counted, so the caller's next frame
        // begins with its characters.
        if (bits.size() + pair.first.size() > 71)
            break;
        bits.append(pair.first);
        count += int(pair.second);
    }
    qCDebug(varicode_zel) << "Compressed bits" << bits.size() << "chars" << count;
    if (n)
        *n = count;
    return packBits(bits);
}

QString packDataCodable(QStringView text, bool codable, int *n)
{
    int hc = 0, cc = 0;
    // Both coders get a two-bit prefix: the first bit marks a data frame, the second tells
    // unpackDataMessage which coder to undo, false for Huffman and true for LEXPAK.
    const QString h = packHuffCodable(text, codable, {true, false}, &hc);
    const QString c = packCompressedView(text, {true, true}, &cc);
    // The coder that covers more characters wins, and a tie goes to LEXPAK: with 15 characters
    // each, the compressed frame is returned.
    if (hc > cc) {
        if (n)
            *n = hc;
        return h;
    }
    if (n)
        *n = cc;
    return c;
}

} // namespace VaricodeTables

// ---------------------------------------------------------------------------------------------
// Compound frames: kind (3 bits), callsign (50), number (16), extra (3)
// ---------------------------------------------------------------------------------------------
QString Varicode::packCompoundFrame(const QString &callsign, quint8 type, quint16 num, quint8 bits3)
{
    // Directed and data frames lay out their 72 bits differently, so those two kinds are refused
    // here.
    if (type == FrameDirected || type == FrameData)
        return {};
    const quint64 c = packAlphaNumeric50(callsign);
    if (c == 0)
        return {};
    // The 16-bit number straddles the two parts: its upper 11 bits end the 64-bit value (3 + 50 +
    // 11) and its lower 5 sit above the extra bits in the remainder. For number 32769 the value
    // ends in 1024 and the remainder is 8 plus bits3. A bits3 above 7 would run into the number.
    const quint64 value = (quint64(type & 7) << 61) | ((c & kMask50) << 11) | (num >> 5);
    const quint8 rem = static_cast<quint8>((quint32(num) * 8 + bits3) & 255);
    return pack72bits(value, rem);
}

QStringList Varicode::unpackCompoundFrame(const QString &text, quint8 *pType, quint16 *pNum, quint8 *pBits3)
{
    if (!readableShape(text))
        return {};
    quint8 rem = 0;
    const quint64 value = unpack72bits(text, &rem);
    const quint8 kind = static_cast<quint8>(value >> 61);
    // Relies on the enum order: the kinds that use this layout must not be numbered above
    // FrameCompoundDirected.
    if (kind > FrameCompoundDirected)
        return {};
    const QString callsign = unpackAlphaNumeric50((value >> 11) & kMask50);
    if (pType)
        *pType = kind;
    // Joins the two pieces again: 1024 shifted up by 5 gives 32768, and a remainder of 8
    // contributes 1, which restores 32769.
    if (pNum)
        *pNum = static_cast<quint16>(((value & 0x7FF) << 5) | (rem >> 3));
    if (pBits3)
        *pBits3 = rem & 7;
    // The second entry is an empty slot, so what the heartbeat and compound unpackers append
    // starts at index 2. An empty list means the frame was not of this layout.
    return {callsign, QString()};
}

// ---------------------------------------------------------------------------------------------
// Heartbeat and CQ
// ---------------------------------------------------------------------------------------------
QString VaricodeTables::packHeartbeatHead(Subject subject, QString const &callsign, int *n)
{
    if (n)
        *n = 0;
    const auto m = matchHead(heartbeatRe(), subject);
    if (!m.hasMatch())
        return {};
    const QString type = m.captured(QStringLiteral("type"));
    const QString grid = m.captured(QStringLiteral("grid"));
    if (callsign.isEmpty())
        return {};

    // nmaxgrid stands for "no grid" and stays in place when the text has none or it is not a
    // four-character locator.
    quint16 number = Varicode::nmaxgrid;
    if (grid.size() == 4 && gridRe().match(grid).hasMatch())
        number = Varicode::packGrid(grid);

    quint8 variant = 0;
    if (type.startsWith(QLatin1String("CQ"))) {
        for (auto it = cqs().constBegin(); it != cqs().constEnd(); ++it)
            if (it.value() == type) {
                variant = static_cast<quint8>(it.key());
                break;
            }
        // The top bit separates CQ from heartbeat, which share one frame kind;
        // unpackHeartbeatMessage reports it as isAlt and takes the grid from the lower 15 bits.
        // The variant number alone would be ambiguous, as it is looked up in two separate tables.
        number |= 0x8000;
    } else {
        for (auto it = hbs().constBegin(); it != hbs().constEnd(); ++it)
            if (it.value() == type) {
                variant = static_cast<quint8>(it.key());
                break;
            }
    }

    const QString frame = Varicode::packCompoundFrame(callsign, Varicode::FrameHeartbeat, number, variant);
    // The count is the length of the matched text, which buildMessageFrames skips before the next
    // frame. It stays 0 when the callsign could not be packed, so no text is consumed without a
    // frame.
    if (n)
        *n = frame.isEmpty() ? 0 : int(m.capturedLength(0));
    return frame;
}

QString Varicode::packHeartbeatMessage(QString const &text, QString const &callsign, int *n)
{
    return packHeartbeatHead({text, QStringView(text).isValidUtf16()}, callsign, n);
}

QStringList Varicode::unpackHeartbeatMessage(const QString &text, quint8 *pType, bool *isAlt, quint8 *pBits3)
{
    quint8 kind = 0, extra = 0;
    quint16 number = 0;
    QStringList list = unpackCompoundFrame(text, &kind, &number, &extra);
    if (list.isEmpty() || kind != FrameHeartbeat)
        return {};
    list.append(unpackGrid(number & 0x7FFF));
    if (isAlt)
        *isAlt = (number & 0x8000) != 0;
    if (pType)
        *pType = kind;
    if (pBits3)
        *pBits3 = extra;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Compound callsign, with a grid or a directed command
// ---------------------------------------------------------------------------------------------
QString VaricodeTables::packCompoundHead(Subject subject, int *n)
{
    const QStringView text = subject.text;
    if (n)
        *n = 0;
    qCDebug(varicode_zel) << "trying to pack compound message" << text;
    // The pattern needs a grave accent after the leading white space; looking for it first
    // spares the expression's search for that character through the whole of a long text.
    qsizetype head = 0;
    while (head < text.size() && (text[head].isSpace() || text[head].unicode() <= 0x20))
        ++head;
    if (head == text.size() || text[head] != QLatin1Char('`')) {
        qCDebug(varicode_zel) << "no match for compound message" << text;
        return {};
    }
    const auto m = matchHead(compoundRe(), subject);
    if (!m.hasMatch()) {
        qCDebug(varicode_zel) << "no match for compound message" << text;
        return {};
    }
    qCDebug(varicode_zel) << m.capturedTexts();

    const QString callsign = m.captured(QStringLiteral("callsign"));
    const QString grid = m.captured(QStringLiteral("grid"));
    const QString cmd = m.captured(QStringLiteral("cmd"));
    const QString num = m.captured(QStringLiteral("num")).trimmed();
    if (callsign.isEmpty())
        return {};

    const bool known = directedCmds().contains(cmd);
    const bool allowed = Varicode::isCommandAllowed(cmd);
    qCDebug(varicode_zel) << "try pack cmd" << cmd << (known ? "true" : "false") << (allowed ? "true" : "false");

    quint8 kind = Varicode::FrameCompound;
    quint16 number = Varicode::nmaxgrid;
    // A command takes precedence over a grid. Without a usable command or a grid, the number stays
    // nmaxgrid and the frame carries the callsign alone.
    if (!cmd.isEmpty() && known && allowed) {
        const quint8 report = num.isEmpty() ? 0 : reportField(num);
        kind = Varicode::FrameCompoundDirected;
        // Commands share the number field with grids by starting at nusergrid;
        // unpackCompoundMessage tells the two apart by range and subtracts the same offset.
        number = static_cast<quint16>(
            Varicode::nusergrid + Varicode::packCmd(static_cast<quint8>(directedCmds().value(cmd)), report, nullptr));
    } else if (!grid.isEmpty()) {
        number = Varicode::packGrid(grid);
    }

    const QString frame = Varicode::packCompoundFrame(callsign, kind, number, 0);
    if (n)
        *n = frame.isEmpty() ? 0 : int(m.capturedLength(0));
    return frame;
}

QString Varicode::packCompoundMessage(QString const &text, int *n)
{
    return packCompoundHead({text, QStringView(text).isValidUtf16()}, n);
}

QStringList Varicode::unpackCompoundMessage(const QString &text, quint8 *pType, quint8 *pBits3)
{
    quint8 kind = 0, extra = 0;
    quint16 number = 0;
    QStringList list = unpackCompoundFrame(text, &kind, &number, &extra);
    if (list.isEmpty() || (kind != FrameCompound && kind != FrameCompoundDirected))
        return {};
    // Numbers up to nbasegrid are grids and those from nusergrid to below nmaxgrid are commands.
    // Others, nmaxgrid included, add nothing to the list.
    if (number <= nbasegrid) {
        list.append(QStringLiteral(" ") + unpackGrid(number));
    } else if (number >= nusergrid && number < nmaxgrid) {
        quint8 report = 0;
        const quint8 code = unpackCmd(static_cast<quint8>((number - nusergrid) % 256), &report);
        const QString name = commandName(code);
        list.append(name);
        if (isSNRCommand(name))
            list.append(formatSNR(int(report) - 31));
    }
    if (pType)
        *pType = kind;
    if (pBits3)
        *pBits3 = extra;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Directed command: kind (3), sender (28), recipient (28), command (5), two portable flags,
// number (6)
// ---------------------------------------------------------------------------------------------
QString VaricodeTables::packDirectedHead(Subject subject, QString const &mycall, QString *pTo, bool *pToCompound,
                                         QString *pCmd, QString *pNum, int *n)
{
    if (n)
        *n = 0;
    const auto m = matchHead(directedRe(), subject);
    if (!m.hasMatch())
        return {};

    QString sender = mycall;
    // A compound callsign does not go into the 28-bit field, so a placeholder takes its place.
    // buildMessageFrames then sends two compound frames instead of this one.
    if (Varicode::isCompoundCallsign(sender))
        sender = QStringLiteral("<....>");
    QString to = m.captured(QStringLiteral("callsign"));
    const QString cmd = m.captured(QStringLiteral("cmd"));
    const QString num = m.captured(QStringLiteral("num"));
    if (cmd.isEmpty())
        return {};

    bool toCompound = false;
    if (to == mycall || !Varicode::isValidCallsign(to, &toCompound)) {
        qCDebug(varicode_zel) << "to" << to << "is not a valid callsign";
        return {};
    }
    // The recipient is handed out before the remaining checks, so it can be set even when no frame
    // results; buildMessageFrames reads it to decide whether the station's callsign must be added.
    // It is the real callsign, copied before the placeholder replaces it.
    if (pTo)
        *pTo = to;
    if (pToCompound)
        *pToCompound = toCompound;
    if (toCompound)
        to = QStringLiteral("<....>");
    qCDebug(varicode_zel) << "directed" << true << toCompound << to;

    const QString trimmedCmd = cmd.trimmed();
    if (!Varicode::isCommandAllowed(cmd) && !Varicode::isCommandAllowed(trimmedCmd))
        return {};

    quint8 report = 0;
    const QString trimmedNum = num.trimmed();
    if (!trimmedNum.isEmpty()) {
        bool ok = false;
        trimmedNum.toInt(&ok);
        report = reportField(trimmedNum);
        // The untrimmed text is passed on because buildMessageFrames joins recipient, command and
        // number directly into a compound message, where the spacing must survive.
        if (pNum && ok)
            *pNum = num;
    }

    bool senderPortable = false, toPortable = false;
    const quint32 s = Varicode::packCallsign(sender, &senderPortable);
    const quint32 r = Varicode::packCallsign(to, &toPortable);
    if (s == 0 || r == 0)
        return {};

    int code = 0;
    QString name;
    const auto &dc = directedCmds();
    if (dc.contains(cmd)) {
        name = cmd;
        code = dc.value(cmd);
    }
    // The trimmed form is looked up second and so wins when the table holds both. The name handed
    // out is the table's key, which buildMessageFrames uses to find the checksum width.
    if (dc.contains(trimmedCmd)) {
        name = trimmedCmd;
        code = dc.value(trimmedCmd);
    }
    if (pCmd)
        *pCmd = name;

    // 3 + 28 + 28 + 5 bits fill the 64-bit value exactly, so widening one field means narrowing
    // another, here and in unpackDirectedMessage.
    const quint64 value =
        (quint64(3) << 61) | (quint64(s & kMask28) << 33) | (quint64(r & kMask28) << 5) | quint64(code & 31);
    // The report is at most 62 and stays below the two flag bits. A report of -10 is stored as 21;
    // with a portable sender the byte is 149.
    const quint8 rem = static_cast<quint8>(report + (senderPortable ? 128 : 0) + (toPortable ? 64 : 0));
    if (n)
        *n = int(m.capturedLength(0));
    return Varicode::pack72bits(value, rem);
}

QString Varicode::packDirectedMessage(QString const &text, QString const &mycall, QString *pTo, bool *pToCompound,
                                      QString *pCmd, QString *pNum, int *n)
{
    return packDirectedHead({text, QStringView(text).isValidUtf16()}, mycall, pTo, pToCompound, pCmd, pNum, n);
}

QStringList Varicode::unpackDirectedMessage(QString const &text, quint8 *pType)
{
    if (!readableShape(text))
        return {};
    quint8 rem = 0;
    const quint64 value = unpack72bits(text, &rem);
    if ((value >> 61) != FrameDirected)
        return {};
    const QString sender = unpackCallsign(quint32(value >> 33) & kMask28, rem & 0x80);
    const QString recipient = unpackCallsign(quint32(value >> 5) & kMask28, rem & 0x40);
    const int code = int(value & 31);
    const int num = rem & 63;
    const QString name = commandName(code);

    QStringList list{sender, recipient, name};
    // 0 means that no number was sent. Otherwise the offset of reportField is taken off again: 21
    // becomes -10.
    if (num != 0) {
        if (isSNRCommand(name))
            list.append(formatSNR(num - 31));
        else
            list.append(QString::number(num - 31));
    }
    if (pType)
        *pType = FrameDirected;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Free text
// ---------------------------------------------------------------------------------------------
QString Varicode::packDataMessage(QString const &text, int *n)
{
    return packDataCodable(text, lastUncodable(text) < 0, n);
}

// Without prefix bits all 71 bits serve the text, but the frame does not show what it is;
// buildMessageFrames marks it through a separate frame bit instead.
QString Varicode::packFastDataMessage(QString const &text, int *n) { return packCompressedView(text, {}, n); }

QString Varicode::unpackDataMessage(QString const &text)
{
    if (!readableShape(text))
        return {};
    const QList<bool> bits = payloadBits(text);
    if (!bits.at(0))
        return {};
    const bool compressed = bits.at(1);
    const QList<bool> r = bits.mid(1);
    // r begins with the coder flag, so the data runs from index 1 to just before the last false.
    // With 60 code bits the false is at index 61 and mid(1, 60) returns them. A z of 0 is the
    // Huffman flag itself and -1 means no false at all; in both cases everything after the flag is
    // taken.
    const qsizetype z = r.lastIndexOf(false);
    const QList<bool> data = z <= 0 ? r.mid(1) : r.mid(1, z - 1);
    if (compressed)
        return LEXPAK::decompress(data);
    return huffDecode(huffTable(), data);
}

QString Varicode::unpackFastDataMessage(QString const &text)
{
    if (!readableShape(text))
        return {};
    const QList<bool> bits = payloadBits(text);
    const qsizetype z = bits.lastIndexOf(false);
    // There is no flag to skip here, so the data starts at index 0 and ends before the last false
    // bit.
    return LEXPAK::decompress(z < 0 ? bits : bits.mid(0, z));
}
