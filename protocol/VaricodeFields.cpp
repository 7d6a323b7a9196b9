// Callsign, grid, number and command packing, and the callsign and command tests.
#include "Varicode.h"
#include "VaricodeTables.h"
#include "zelcore/protocol/varicode_tables.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace VaricodeTables;

namespace {

// The patterns are compiled once; matching a const expression is thread-safe.
const QRegularExpression &baseCallsignRe()
{
    static const QRegularExpression re(base_callsign_pattern);
    return re;
}
const QRegularExpression &compoundCallsignRe()
{
    static const QRegularExpression re(compound_callsign_pattern);
    return re;
}
const QRegularExpression &anchoredCompoundCallsignRe()
{
    // The anchor ties the match to the start of the text, as the validators need. parseCallsigns
    // uses the unanchored pattern instead, because it searches for callsigns inside running text.
    static const QRegularExpression re("^" + compound_callsign_pattern);
    return re;
}
const QRegularExpression &packCallsignRe()
{
    static const QRegularExpression re(pack_callsign_pattern);
    return re;
}
const QRegularExpression &gridRe()
{
    static const QRegularExpression re(grid_pattern);
    return re;
}
const QRegularExpression &letterDigitRe()
{
    // A digit next to a letter, in either order, is the minimum that separates a callsign from a
    // plain word or a plain number.
    static const QRegularExpression re(QStringLiteral("[0-9][A-Z]|[A-Z][0-9]"));
    return re;
}

// True when the first match of the pattern covers the whole text. The length comparison does the
// work: a match that starts late or stops early is shorter than the text and fails. *out is
// written only on success.
bool matchesWhole(const QRegularExpression &re, const QString &text, QRegularExpressionMatch *out = nullptr)
{
    const auto m = re.match(text);
    if (!m.hasMatch() || m.capturedLength(0) != text.size())
        return false;
    if (out)
        *out = m;
    return true;
}

// Gives -1 for a character outside the alphabet, which the casts in the packers would turn into a
// huge number, so callers filter or pattern-match their text first.
inline int alnumIndex(QChar c) { return int(alphanumeric.indexOf(c)); }

// Place values of the 11 positions. Positions 3 and 7 hold only a slash flag (radix 2, so
// 12043745536 is 2 * 6021872768), the first position has radix 39 and the others 38. The total, 39
// * 17391168553984, stays below 2^50.
constexpr quint64 kPlace50[11] = {
    17391168553984ull, 457662330368ull, 12043745536ull, 6021872768ull, 158470336ull, 4170272ull,
    109744ull,         54872ull,        1444ull,        38ull,         1ull,
};

// The character at position i of alphanumeric, or an empty character outside it.
inline QChar alnumAt(quint64 i) { return i < quint64(alphanumeric.size()) ? alphanumeric.at(qsizetype(i)) : QChar(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Callsigns
// ---------------------------------------------------------------------------------------------
quint32 Varicode::packCallsign(QString const &callsign, bool *pPortable)
{
    QString s = callsign.toUpper().trimmed();

    // Base calls have fixed numbers and are looked up before any rewriting of the text. This path
    // leaves *pPortable untouched, so the caller must initialise it.
    const auto &bc = baseCalls();
    const auto found = bc.constFind(s);
    if (found != bc.constEnd())
        return found.value();

    // The suffix travels as a flag, not in the number. The flag is set before the length check, so
    // it can be true even when the result is 0.
    if (s.endsWith(QLatin1String("/P"))) {
        s.chop(2);
        if (pPortable)
            *pPortable = true;
    }
    // Shortens the prefix so that a call such as 3DA0XYZ fits six characters with its digit in
    // third place; unpackCallsign puts the A back.
    if (s.startsWith(QLatin1String("3DA0")))
        s = QStringLiteral("3D0") + s.mid(4);
    // Same idea for 3X followed by a letter: 3XY1AB becomes QY1AB. The letter test must agree with
    // the one in unpackCallsign, or the round trip breaks.
    if (s.startsWith(QLatin1String("3X")) && s.size() > 2 && s.at(2) >= QChar('A') && s.at(2) <= QChar('Z'))
        s = QStringLiteral("Q") + s.mid(2);

    const qsizetype n = s.size();
    if (n < 2 || n > 6)
        return 0;

    // The number format wants a digit in third place, so blanks are added in front or behind until
    // the call lines up: K1ABC fits as " K1ABC", VE3AB as "VE3AB ". The first candidate that
    // matches wins.
    QStringList candidates;
    switch (n) {
    case 6:
        candidates << s;
        break;
    case 5:
        candidates << " " + s << s + " ";
        break;
    case 4:
        candidates << " " + s + " " << s + "  ";
        break;
    case 3:
        candidates << " " + s + "  " << s + "   ";
        break;
    case 2:
        candidates << " " + s + "   ";
        break;
    }

    for (const QString &c : candidates) {
        const auto m = packCallsignRe().match(c);
        if (!m.hasMatch())
            continue;
        const QString t = m.captured(0);
        // Mixed-radix number with radices 36, 10, 27, 27, 27 after the first character. The last
        // three characters use alphabet indexes 10 to 36, hence the subtraction of 10. One step of
        // the first character is worth 36 * 10 * 27^3 = 7085880, the divisor in unpackCallsign.
        quint32 v = quint32(alnumIndex(t.at(0)));
        v = 36 * v + quint32(alnumIndex(t.at(1)));
        v = 10 * v + quint32(alnumIndex(t.at(2)));
        v = 27 * v + quint32(alnumIndex(t.at(3)) - 10);
        v = 27 * v + quint32(alnumIndex(t.at(4)) - 10);
        v = 27 * v + quint32(alnumIndex(t.at(5)) - 10);
        return v;
    }
    return 0;
}

QString Varicode::unpackCallsign(quint32 value, bool portable)
{
    // The fixed numbers are checked first, by a linear search over the values; for them the
    // portable flag is ignored.
    const auto &bc = baseCalls();
    for (auto it = bc.constBegin(); it != bc.constEnd(); ++it)
        if (it.value() == value)
            return it.key();

    // Numbers whose first character lies past the alphabet are no callsign.
    if (value / 7085880 >= quint32(alphanumeric.size()))
        return {};

    QString word;
    word.reserve(6);
    word.append(alphanumeric.at(value / 7085880));
    word.append(alphanumeric.at((value / 196830) % 36));
    word.append(alphanumeric.at((value / 19683) % 10));
    word.append(alphanumeric.at((value / 729) % 27 + 10));
    word.append(alphanumeric.at((value / 27) % 27 + 10));
    word.append(alphanumeric.at(value % 27 + 10));

    // Both prefix rewrites look at the start of the untrimmed word, where packCallsign leaves a
    // rewritten call with its digit in third place.
    if (word.startsWith(QLatin1String("3D0")))
        word = QStringLiteral("3DA0") + word.mid(3);
    if (word.startsWith(QLatin1String("Q")) && word.size() > 1 && word.at(1) >= QChar('A') && word.at(1) <= QChar('Z'))
        word = QStringLiteral("3X") + word.mid(1);
    // Trimming comes before the suffix, otherwise padding blanks would end up between the call and
    // /P.
    if (portable)
        word = word.trimmed() + QStringLiteral("/P");
    return word.trimmed();
}

bool isValidCompoundCallsign(QStringView text)
{
    // Slashes do not count towards the limit of nine characters.
    const qsizetype nonSlash = text.size() - text.count(QChar('/'));
    if (text.isEmpty() || nonSlash >= 10)
        return false;

    // With a slash, the only further test is that the part before the first one is not a base
    // call; the letter-digit rule below is not applied.
    const qsizetype slash = text.indexOf(QChar('/'));
    if (slash >= 0) {
        const QString prefix = text.left(slash).toString();
        return !baseCalls().contains(prefix);
    }
    if (text.startsWith(QChar('@')))
        return true;
    if (text.size() < 3)
        return false;
    return letterDigitRe().match(text).hasMatch();
}

bool Varicode::isValidCallsign(QString const &callsign, bool *pIsCompound)
{
    // The three tests run from the narrowest to the widest, and the first that fits decides.
    // pIsCompound may be null; otherwise it is written on every path.
    if (baseCalls().contains(callsign)) {
        if (pIsCompound)
            *pIsCompound = false;
        return true;
    }

    // A text of the base shape that is too short or has no letter-digit pair is rejected here and
    // does not get a second chance as a compound call.
    if (matchesWhole(baseCallsignRe(), callsign)) {
        if (pIsCompound)
            *pIsCompound = false;
        return callsign.size() >= 3 && letterDigitRe().match(callsign).hasMatch();
    }

    QRegularExpressionMatch m;
    if (matchesWhole(anchoredCompoundCallsignRe(), callsign, &m)) {
        const bool r = isValidCompoundCallsign(m.capturedView(0));
        if (pIsCompound)
            *pIsCompound = r;
        return r;
    }

    if (pIsCompound)
        *pIsCompound = false;
    return false;
}

bool Varicode::isCompoundCallsign(QString const &callsign)
{
    // Base calls starting with @ are let through to the pattern and can count as compound here,
    // whereas isValidCallsign reports every base call as not compound.
    if (baseCalls().contains(callsign) && !callsign.startsWith(QChar('@')))
        return false;
    if (matchesWhole(baseCallsignRe(), callsign))
        return false;
    QRegularExpressionMatch m;
    if (!matchesWhole(anchoredCompoundCallsignRe(), callsign, &m))
        return false;
    const QString matched = m.captured(0);
    const bool r = isValidCompoundCallsign(matched);
    qCDebug(varicode_zel) << "is valid compound?" << matched << (r ? "true" : "false");
    return r;
}

bool Varicode::isGroupAllowed(QString const &group)
{
    // Exact, case-sensitive comparison; any other text is allowed, even one that is no group.
    return group != QLatin1String("@APRSIS") && group != QLatin1String("@ZELNET");
}

QStringList Varicode::parseCallsigns(QString const &input)
{
    QStringList out;
    auto it = compoundCallsignRe().globalMatch(input);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString callsign = m.captured(QStringLiteral("callsign")).trimmed();
        if (!isValidCallsign(callsign, nullptr))
            continue;
        // A grid such as FN42 also has a letter-digit pair and could pass as a callsign, so
        // grid-shaped words are dropped. Order and duplicates of the rest are kept.
        if (gridRe().match(callsign).hasMatch())
            continue;
        out.append(callsign);
    }
    return out;
}

QStringList Varicode::parseGrids(QString const &input)
{
    QStringList out;
    auto it = gridRe().globalMatch(input);
    while (it.hasNext()) {
        const QString grid = it.next().captured(QStringLiteral("grid"));
        // RR73 has the shape of a grid but is a common sign-off in radio messages.
        if (grid == QLatin1String("RR73"))
            continue;
        out.append(grid);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Alphanumeric fields
// ---------------------------------------------------------------------------------------------
quint64 Varicode::packAlphaNumeric50(QString const &value)
{
    QString s;
    s.reserve(value.size() + 2);
    // Characters outside the set are dropped silently, lower-case letters included, so callers
    // pass upper-case text.
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '/' || u == '@')
            s.append(c);
    }
    // Blanks are inserted so that positions 3 and 7 hold either a slash or nothing: W1AW/P becomes
    // "W1A W/P", VE3/W1AW becomes "VE3/W1A W". The insertion at 3 must come first because it
    // shifts what lands at 7.
    if (s.size() >= 4 && s.at(3) != QChar('/'))
        s.insert(3, QChar(' '));
    if (s.size() >= 8 && s.at(7) != QChar('/'))
        s.insert(7, QChar(' '));
    // The loop below reads 11 characters, so shorter text is padded; characters past the eleventh
    // are ignored.
    if (s.size() <= 10)
        s = s.leftJustified(11, QChar(' '));

    quint64 v = 0;
    for (int p = 0; p < 11; ++p) {
        quint64 digit;
        if (p == 3 || p == 7)
            digit = s.at(p) == QChar('/') ? 1 : 0;
        else
            digit = quint64(alnumIndex(s.at(p)));
        v += digit * kPlace50[p];
    }
    return v;
}

QString Varicode::unpackAlphaNumeric50(quint64 packed)
{
    QString word;
    word.reserve(11);
    for (int p = 0; p < 11; ++p) {
        const quint64 q = packed / kPlace50[p];
        // The remainder strips the higher positions: 2 for the slash flags, 39 for the first
        // character, 38 elsewhere.
        if (p == 3 || p == 7)
            word.append(q % 2 ? QChar('/') : QChar(' '));
        else
            word.append(alnumAt(p == 0 ? q % 39 : q % 38));
    }
    // Removes both the padding and the blanks that the packer inserted.
    return word.remove(QChar(' '));
}

quint32 Varicode::packAlphaNumeric22(QString const &value, bool isFlag)
{
    QString s;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '/')
            s.append(c);
    }
    // Four characters of radix 38 give at most 38^4 = 2085136 values; doubled for the flag in the
    // lowest bit that is 4170272, just under 2^22. Longer text is cut to its first four
    // characters.
    s = s.leftJustified(4, QChar(' '));
    const quint32 v = quint32(alnumIndex(s.at(0))) * 54872 + quint32(alnumIndex(s.at(1))) * 1444 +
                      quint32(alnumIndex(s.at(2))) * 38 + quint32(alnumIndex(s.at(3)));
    return 2 * v + (isFlag ? 1 : 0);
}

QString Varicode::unpackAlphaNumeric22(quint32 packed, bool *isFlag)
{
    if (isFlag)
        *isFlag = packed & 1;
    const quint32 v = packed >> 1;
    QString word;
    word.append(alnumAt((v / 54872) % 38));
    word.append(alnumAt((v / 1444) % 38));
    word.append(alnumAt((v / 38) % 38));
    word.append(alnumAt(v % 38));
    // Padding blanks stay in the result, unlike in unpackAlphaNumeric50.
    return word;
}

// ---------------------------------------------------------------------------------------------
// Grid locators
// ---------------------------------------------------------------------------------------------
std::pair<float, float> Varicode::grid2deg(QString const &grid)
{
    QString g;
    if (grid.size() > 5) {
        g = grid.left(4).toUpper() + grid.right(2).toLower();
    } else {
        // A locator without a subsquare gets "mm", which places the point near the middle of its
        // square.
        const QString t = grid.left(4) + QStringLiteral("mm");
        g = t.left(4).toUpper() + t.right(2).toLower();
    }
    auto code = [&g](int i) -> int {
        if (i >= g.size())
            return 0;
        const char16_t u = g.at(i).unicode();
        return u > 0xFF ? 0 : int(u);
    };
    // Longitude counts positive to the west. FN42mm gives 180 - 100 - 8 - 1.04 = 70.96 and a
    // latitude of -90 + 130 + 2 + 0.52 = 42.52.
    const double dlong = 180.0 - 20.0 * (code(0) - 'A') - 2.0 * (code(2) - '0') - 5.0 * (code(4) - 'a' + 0.5) / 60.0;
    const double dlat = -90.0 + 10.0 * (code(1) - 'A') + (code(3) - '0') + 2.5 * (code(5) - 'a' + 0.5) / 60.0;
    return {float(dlong), float(dlat)};
}

QString Varicode::deg2grid(float dlong, float dlat)
{
    if (dlong < -180)
        dlong += 360;
    if (dlong > 180)
        dlong -= 360;
    // x counts steps of 5 minutes of longitude and y steps of 2.5 minutes of latitude. A field is
    // 240 steps, a square 24: x = 1308 gives F (5), 4 and m (12).
    const int x = int(60.0 * (180.0 - dlong) / 5.0);
    const float latSum = dlat + 90.0f;
    const int y = int(60.0 * latSum / 2.5);
    QString g(6, QChar(' '));
    g[0] = QChar(char16_t('A' + x / 240));
    g[1] = QChar(char16_t('A' + y / 240));
    g[2] = QChar(char16_t('0' + (x % 240) / 24));
    g[3] = QChar(char16_t('0' + (y % 240) / 24));
    g[4] = QChar(char16_t('a' + x % 24));
    g[5] = QChar(char16_t('a' + y % 24));
    return g;
}

quint16 Varicode::packGrid(QString const &value)
{
    const QString g = value.trimmed();
    if (g.size() < 4)
        return zelcore::protocol::varicode::tables::nmaxgrid;
    const auto [dlong, dlat] = grid2deg(g.left(4));
    const float latSum = dlat + 90.0f;
    // Two-degree longitude columns of 180 latitude rows each. FN42 gives (70 + 180) / 2 = 125, and
    // 125 * 180 + 132 = 22632. Four-character grids fill 0 to 32399.
    const int n = ((int(dlong) + 180) / 2) * 180 + int(latSum);
    return static_cast<quint16>(n);
}

QString Varicode::unpackGrid(quint16 value)
{
    constexpr quint16 nbasegrid = zelcore::protocol::varicode::tables::nbasegrid;
    if (value > nbasegrid)
        return {};
    // The offset of 178 picks the western edge of the column, which deg2grid maps back into the
    // same square: 22632 gives 125 * 2 - 178 = 72 and 132 - 90 = 42, so FN42.
    float dlong = float(value / 180) * 2.0f - 178.0f;
    if (value >= nbasegrid)
        dlong -= 360.0f;
    const float dlat = float(value % 180) - 90.0f;
    return deg2grid(dlong, dlat).left(4);
}

// ---------------------------------------------------------------------------------------------
// Numbers and commands
// ---------------------------------------------------------------------------------------------
quint8 Varicode::packNum(QString const &num, bool *ok)
{
    if (num.isEmpty()) {
        if (ok)
            *ok = false;
        return 0;
    }
    bool converted = false;
    int n = num.toInt(&converted);
    if (!converted)
        n = 0;
    if (ok)
        *ok = converted;
    // The result lies in 1 to 62 and fits six bits, which leaves 0 for an empty text. "-12" gives
    // 19, while text that is no number gives 31 with *ok false.
    return static_cast<quint8>(std::clamp(n, -30, 31) + 31);
}

quint8 Varicode::packCmd(quint8 cmd, quint8 num, bool *pNum)
{
    const QString name = commandName(cmd);
    if (isSNRCommand(name)) {
        if (pNum)
            *pNum = true;
        // Bit 7 marks a command with a number, bit 6 selects the heartbeat variant and the low six
        // bits hold the number from packNum. A number of 19 gives 0x93, or 0xD3 for the heartbeat
        // variant.
        quint8 v = 0x80;
        if (name == QLatin1String(" HEARTBEAT SNR"))
            v += 0x40;
        return static_cast<quint8>(v + (num & 0x3F));
    }
    if (pNum)
        *pNum = false;
    // Here the number is not carried, which *pNum tells the caller.
    return cmd & 0x7F;
}

quint8 Varicode::unpackCmd(quint8 value, quint8 *pNum)
{
    if (value & 0x80) {
        if (pNum)
            *pNum = value & 0x3F;
        // Only two commands can come back from this form, so any other SNR command that packCmd
        // accepted is read as " SNR".
        const auto &dc = directedCmds();
        return static_cast<quint8>(value & 0x40 ? dc.value(QStringLiteral(" HEARTBEAT SNR"))
                                                : dc.value(QStringLiteral(" SNR")));
    }
    if (pNum)
        *pNum = 0;
    return value;
}

namespace {
// The command number of an exact command text, or false when the text is no command.
bool commandNumber(const QString &cmd, int *n)
{
    // The lookup is exact, including the leading blank that names such as " SNR" have. *n stays
    // unset on failure, so callers must test the result before they use it.
    const auto &dc = directedCmds();
    const auto it = dc.constFind(cmd);
    if (it == dc.constEnd())
        return false;
    *n = it.value();
    return true;
}
} // namespace

bool Varicode::isSNRCommand(QString const &cmd)
{
    int n;
    return commandNumber(cmd, &n) && snrCmds().contains(n);
}

bool Varicode::isCommandAllowed(QString const &cmd)
{
    int n;
    return commandNumber(cmd, &n) && allowedCmds().contains(n);
}

bool Varicode::isCommandBuffered(QString const &cmd)
{
    int n;
    // Any blank in a known command is enough, even the leading one.
    return commandNumber(cmd, &n) && (cmd.contains(QChar(' ')) || bufferedCmds().contains(n));
}

int Varicode::isCommandChecksumed(QString const &cmd)
{
    int n;
    if (!commandNumber(cmd, &n))
        return 0;
    // Returns the table's value for the command, or 0 when it has no entry.
    return checksumCmds().value(n, 0);
}

bool Varicode::isCommandAutoreply(QString const &cmd)
{
    int n;
    return commandNumber(cmd, &n) && autoreplyCmds().contains(n);
}
