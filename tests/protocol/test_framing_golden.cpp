// Frozen output of the LEXPAK compressor and the message framing on a fixed random corpus: short
// and long texts of dictionary words, of random characters (blanks, characters that no word
// covers, characters beyond Latin-1) and of the structured openings (heartbeats, CQ, compound
// callsigns, directed and checksummed commands), each built with a few station settings. One
// digest per text in framing_golden.txt; QV_WRITE_FRAMING_GOLDEN=<file> writes the digests anew.
#include "LEXPAK.h"
#include "Varicode.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTextStream>

#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace {

// The index is not checked: callers here draw up to 200069, so the table must hold at least 200070
// entries.
QString word(std::uint32_t i) { return QString::fromLatin1(LEXPAK::map[i].text, LEXPAK::map[i].length); }

// The six blanks in a row make a blank six times as likely as a single letter. The last character
// lies beyond the 16-bit range and takes two QChars.
QString const kChars = QString::fromUtf8("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789      /@?>:`,.'!-+\t\nabcxyz"
                                         "\x1a\u00c0\u00c9\u00d6\u00d7\u00df\u00ff\u20ac\U0001F600");

// The opening is drawn modulo the size of this list, so adding, removing or moving an entry
// changes the corpus and calls for new digests.
QString const kOpenings[] = {
    "@ALLCALL ",
    "CQ CQ CQ FN42 ",
    "CQ DX ",
    "@HB HEARTBEAT FN42 ",
    "HB ",
    "`0A9XYZ FN42 ",
    "`VE3/0A9XYZ SNR -10 ",
    "0A9XYZ SNR -10 ",
    "0A9XYZ SNR? ",
    "0A9XYZ MSG ",
    "0A9XYZ MSG TO:K1ABC ",
    "0A9XYZ: ",
    "Q1ABC: ",
    "0A9XYZ> ",
    "VE3/0A9XYZ SNR? ",
    "@APRSIS MSG ",
    "0A9XYZ QUERY MSGS ",
    "0A9XYZ ACK ",
    "0A9XYZ GRID? ",
    "  ",
    "",
};

// Five draws in eight give a common word, the others a rare word, two joined words or something
// like a callsign. Any additional call of rng here shifts all the texts that follow.
QString randomWords(std::mt19937 &rng, qsizetype length)
{
    QString text;
    while (text.size() < length) {
        switch (rng() % 8) {
        case 0:
            text += word(70 + rng() % 200000); // rare
            break;
        case 1:
            text += word(70 + rng() % 5000) + word(70 + rng() % 5000); // not a word itself
            break;
        case 2:
            text += QStringLiteral("Q%1%2%3")
                        .arg(rng() % 10)
                        .arg(QLatin1Char(char('A' + rng() % 26)))
                        .arg(QLatin1Char(char('A' + rng() % 26)));
            break;
        default:
            text += word(70 + rng() % 5000);
        }
        text += QString(int(rng() % 7 == 0 ? 2 : 1), QLatin1Char(' '));
    }
    // Cuts to the exact length, often in the middle of a word, which leaves a remainder that may
    // not be in the dictionary.
    text.truncate(length);
    return text;
}

QString randomChars(std::mt19937 &rng, qsizetype length)
{
    QString text;
    while (text.size() < length) {
        // Picks single UTF-16 units, so half of a surrogate pair can turn up alone and the code
        // under test has to cope with it.
        QChar const c = kChars.at(qsizetype(rng() % std::uint32_t(kChars.size())));
        text += c;
    }
    return text;
}

// Texts without a blank: one long run of dictionary words.
QString run(std::mt19937 &rng, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += word(70 + rng() % 5000);
    text.truncate(length);
    return text;
}

struct Case
{
    QString text;
    QString station;
    QString selected;
    bool identify;
    bool dataOnly;
    int submode;
};

// Builds 1205 cases from one fixed seed: 1200 mixed texts and five long ones.
std::vector<Case> corpus()
{
    std::mt19937 rng(11061108);
    QString const stations[] = {"Q1ABC", "VE3/Q1ABC", "Q1ABC/P"};
    QString const selected[] = {"", "0A9XYZ", "VE3/0A9XYZ", "@HB", "@ALLCALL"};
    int const submodes[] = {Varicode::Normal, Varicode::Fast, Varicode::Turbo, Varicode::Slow, Varicode::Ultra};
    std::vector<Case> cases;
    auto add = [&](QString text) {
        // The settings follow from the position in the list, with periods that differ so that the
        // combinations vary. Case 7, for example, gets station VE3/Q1ABC, selected VE3/0A9XYZ,
        // identify and dataOnly both true, and submode Slow. A case inserted in the middle
        // therefore changes the settings of all later ones.
        std::size_t const i = cases.size();
        cases.push_back(
            {std::move(text), stations[i % 3], selected[(i / 3) % 5], i % 4 != 0, i % 7 == 0, submodes[(i / 2) % 5]});
    };
    for (int i = 0; i < 1200; ++i) {
        // One text in ten has 200 to 1999 characters, the others 0 to 119. The opening comes on
        // top of this length.
        qsizetype const length = i % 10 == 9 ? qsizetype(200 + rng() % 1800) : qsizetype(rng() % 120);
        QString const opening = kOpenings[rng() % std::size(kOpenings)];
        switch (rng() % 3) {
        case 0:
            add(opening + randomWords(rng, length));
            break;
        case 1:
            add(opening + randomChars(rng, length));
            break;
        default:
            add(opening + randomWords(rng, length / 2) + randomChars(rng, length / 2));
        }
    }
    // Long messages: words, a run without blanks, characters of every kind.
    add(randomWords(rng, 8000));
    add(run(rng, 8000));
    add(randomChars(rng, 8000));
    add(QStringLiteral("0A9XYZ MSG ") + randomWords(rng, 8000));
    add(randomWords(rng, 64000));
    return cases;
}

// Writes the compressor pairs, the frames and the message info into one byte string and hashes it.
// The compressor runs on the raw text as well, so a change in it shows even where the framing
// never uses its result.
QByteArray digest(Case const &c, int *frameCount)
{
    QByteArray data;
    for (auto const &[bits, count] : LEXPAK::compress(c.text)) {
        for (bool b : bits)
            data += b ? '1' : '0';
        // A pair with bits 101 and count 2 becomes "101,2;". The separators keep neighbouring
        // values apart, so that different splits do not give the same bytes.
        data += ',' + QByteArray::number(count) + ';';
    }
    data += '|';
    Varicode::MessageInfo info;
    auto const frames = Varicode::buildMessageFrames(c.station, QStringLiteral("FN20"), c.selected, c.text, c.identify,
                                                     c.dataOnly, c.submode, &info);
    for (auto const &[frame, bits] : frames)
        data += frame.toLatin1() + ',' + QByteArray::number(bits) + ';';
    data += '|' + info.to.toUtf8() + '|' + info.cmd.toUtf8() + '|' + info.num.toUtf8();
    *frameCount = int(frames.size());
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

} // namespace

TEST(FramingGolden, CorpusGivesTheFrozenFrames)
{
    std::vector<Case> const cases = corpus();
    QStringList lines;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int frames = 0;
        QByteArray const d = digest(cases[i], &frames);
        // Length and frame count stand in clear beside the digest, so a mismatch shows at once
        // whether the number of frames changed or only their content.
        lines << QStringLiteral("%1 %2 %3 %4").arg(i).arg(cases[i].text.size()).arg(frames).arg(QString::fromLatin1(d));
    }

    QString const out = qEnvironmentVariable("QV_WRITE_FRAMING_GOLDEN");
    // In this mode the test writes the file and returns without comparing anything, so a pass says
    // nothing about the frames.
    if (!out.isEmpty()) {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        // Declared after the file, so it is destroyed first and flushes its buffer while the file
        // is still open.
        QTextStream s(&f);
        s << "# index, text length, frames, SHA-1 of the compressed pairs, the frames and the message info\n";
        for (QString const &l : lines)
            s << l << '\n';
        return;
    }

    QFile f(QStringLiteral(QV_FRAMING_GOLDEN));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << QV_FRAMING_GOLDEN;
    QStringList golden;
    while (!f.atEnd()) {
        QString const line = QString::fromLatin1(f.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            golden << line;
    }
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(golden.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], golden[i]) << "text: " << cases[std::size_t(i)].text.left(200).toStdString();
}
