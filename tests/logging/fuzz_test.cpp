// Randomised outside input for the station-data readers: ADIF files, country files and locators.
// Fixed seeds keep failures repeatable; run under ASan+UBSan.
#include "ADIF.h"
#include "CountryDat.h"
#include "Geodesic.h"
#include "Outlets.h"
#include "adif_table.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace qvlogtest;

namespace {

// The length is drawn once from 0 to maxLength inclusive, so the result may be empty; each
// character is then one more draw. The alphabet must not be empty, or the range of pick would end
// at -1.
QString randomText(std::mt19937 &rng, QString const &alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length{0, maxLength};
    std::uniform_int_distribution<qsizetype> pick{0, alphabet.size() - 1};
    QString text;
    for (int i = length(rng); i > 0; --i)
        text += alphabet[pick(rng)];
    return text;
}

TEST(LoggingFuzz, AdifRecordsWithHostileValuesReadBackExactly)
{
    // Values drawn from text that looks like ADI itself: whatever a comment holds, the reader
    // gives back what the writer wrote.
    std::mt19937 rng{29101};
    // The last character lies outside ASCII: one QChar but two bytes in UTF-8, so a field length
    // counted in one unit and read in the other would cut the value or run into the next tag.
    QString const alphabet = QStringLiteral("<>:eorEORhH0123456789 abcCALLNAME_\n\t,;") + QChar(0xE9);
    // "<comment:" is left open on purpose, as the random text after it can supply digits and a ">"
    // and so complete a false tag. The empty piece lets plain random text stand alone.
    QStringList const pieces = {"<eor>", "<EOR>", "<eoh>", "<call:4>K9ZZ", "<name:3>Bob", "<comment:", ">", "<", ""};
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    for (int round = 0; round < 200; ++round) {
        // A new folder for each round keeps the log to this round's contacts, which the count
        // check further down relies on.
        QTemporaryDir dir;
        ADIF writer;
        writer.init(dir.filePath("log.adi"));
        struct Written
        {
            QString call, band, name, comment;
        };
        QList<Written> written;
        int const records = std::uniform_int_distribution<int>{1, 8}(rng);
        for (int r = 0; r < records; ++r) {
            // Up to four pieces, each with up to six random characters behind it. The longest
            // piece has 12 characters, so a value has at most 4 * (12 + 6) = 72; with no pieces
            // drawn it is empty.
            auto hostile = [&] {
                QString v;
                for (int i = std::uniform_int_distribution<int>{0, 4}(rng); i > 0; --i)
                    v += pieces[std::uniform_int_distribution<int>{0, int(pieces.size()) - 1}(rng)] +
                         randomText(rng, alphabet, 6);
                return v;
            };
            // The number in the callsign makes it unique within the round (K0AB to K7AB), so a
            // lookup must find one contact. Braced initialisers run left to right, which keeps the
            // draws in a fixed order.
            Written w{QStringLiteral("K%1AB").arg(r), randomText(rng, "0123456789m", 4), hostile(), hostile()};
            written << w;
            // The grid gets a hostile value too. It is not kept in w and not compared; it is there
            // to show that it cannot disturb the fields beside it.
            QByteArray const record = ADIF::QSOToADIF(w.call, hostile(), "MFSK", "ZEL", "", "", on, on, w.band,
                                                      w.comment, w.name, "14.078000", "", "", "", {});
            ASSERT_TRUE(writer.addQSOToFile(record));
        }
        // A second object does the reading, so what is compared comes from the file and not from
        // the writer's own table.
        ADIF reader;
        reader.init(dir.filePath("log.adi"));
        reader.load();
        // An "<eor>" inside a value that was taken for the end of a record would show up here as a
        // wrong count.
        ASSERT_EQ(records, reader.getCount()) << round;
        for (auto const &w : written) {
            auto const found = reader.find(w.call);
            ASSERT_EQ(1, found.size()) << w.call.toStdString();
            EXPECT_EQ(w.band, found[0].band);
            EXPECT_EQ(w.name, found[0].name);
            EXPECT_EQ(w.comment, found[0].comment);
        }
    }
}

TEST(LoggingFuzz, AdifReaderSurvivesAnyBytes)
{
    std::mt19937 rng{29102};
    QString const alphabet = QStringLiteral("<>:eorEORhHcalCAL0123456789-x \r\n");
    // Tags with an open length run into the random text that follows, so lengths come out missing,
    // negative, far too large or not numeric. The one complete call tag makes sure that some
    // records do get a callsign.
    QStringList const tags = {"<call:", "<eor>", "<eoh>", "<name:", "<band:3>", ">", ":", "<", "<call:4>K1AB"};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = std::uniform_int_distribution<int>{0, 40}(rng); i > 0; --i)
            text +=
                tags[std::uniform_int_distribution<int>{0, int(tags.size()) - 1}(rng)] + randomText(rng, alphabet, 8);
        // The text is plain ASCII up to here, so Latin-1 gives one byte for each character.
        QByteArray bytes = text.toLatin1();
        // Some raw bytes too, including invalid UTF-8.
        for (int i = std::uniform_int_distribution<int>{0, 3}(rng); i > 0; --i)
            bytes.insert(std::uniform_int_distribution<qsizetype>{0, bytes.size()}(rng),
                         char(std::uniform_int_distribution<int>{0x80, 0xff}(rng)));
        QTemporaryDir dir;
        writeFile(dir.filePath("log.adi"), bytes);
        ADIF adif;
        adif.init(dir.filePath("log.adi"));
        adif.load();
        // Beyond not crashing, the table must agree with itself: no contact under an empty
        // callsign, each listed callsign found again, and a count equal to the length of the list.
        for (auto const &call : adif.getCallList()) {
            ASSERT_FALSE(call.isEmpty());
            ASSERT_FALSE(adif.find(call).isEmpty());
        }
        ASSERT_EQ(adif.getCount(), adif.getCallList().size());
    }
}

TEST(LoggingFuzz, AdifAppendReadAloneReadsAsTheWholeFile)
{
    // A log read, contacts added to the table, then more bytes appended to the file (mostly whole
    // records, some of anything, cut anywhere): read again, the table is that of the whole file.
    std::mt19937 rng{29106};
    QString const alphabet = QStringLiteral("<>:eorEORhH0123456789 abcCALLNAME_\n\r\t,;") + QChar(0xE9);
    QStringList const pieces = {"<eor>", "<EOR>",  "<eoh>", "<call:4>K9ZZ", "<name:3>Bob", "<comment:9>", ">", "<",
                                "\n",    "<band:", ""};
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    QTemporaryDir dir;
    QString const path = dir.filePath("log.adi");
    // Counts the rounds in which refresh() took in appended bytes without a full reload. The
    // comparison of tables cannot tell the two ways apart.
    int appendsReadAlone = 0;
    for (int round = 0; round < 3000; ++round) {
        // Gives 0 to n - 1, so pick(4) as a condition holds three times in four and pick(5) == 0
        // once in five.
        auto pick = [&](int n) { return std::uniform_int_distribution<int>{0, n - 1}(rng); };
        auto hostile = [&] {
            QString v;
            for (int i = pick(4); i > 0; --i)
                v += pieces[pick(int(pieces.size()))] + randomText(rng, alphabet, 6);
            return v;
        };
        QByteArray bytes = pick(4) ? QByteArray("Quorvex ADIF Export<eoh>\n") : QByteArray();
        // The test is r >= 0, so there are one to eight chunks and never none.
        for (int r = pick(8); r >= 0; --r) {
            if (pick(5) == 0) {
                QByteArray raw = hostile().toUtf8();
                if (pick(3) == 0)
                    raw += char(0x80 + pick(0x80)); // not UTF-8
                bytes += raw;
            } else {
                // Only four callsigns are in play, K0AB to K3AB, so the same station often stands
                // on both sides of the cut and the appended part has to join entries that exist
                // already.
                bytes += ADIF::fileBytes(
                    {ADIF::QSOToADIF(QStringLiteral("K%1AB").arg(pick(4)), hostile(), "MFSK", "ZEL", "", "", on, on,
                                     randomText(rng, "24m", 3), hostile(), hostile(), "14.078000", "", "", "", {})},
                    false);
            }
        }
        // Cut after a line end mostly, anywhere else sometimes.
        qsizetype cut = std::uniform_int_distribution<qsizetype>{0, bytes.size()}(rng);
        // Searching back from cut - 1 lets a line end just before the cut count: in "ab\ncd" a cut
        // of 4 moves to 3, and a cut of 3 stays. A cut of 0 searches from -1, which Qt takes as
        // the last byte, so it lands behind the last line end. The result stays within 0 and the
        // size.
        if (pick(4) != 0)
            if (qsizetype const line = bytes.lastIndexOf('\n', cut - 1); line >= 0)
                cut = line + 1;
        // Odd bytes are shown percent-encoded, while blanks, brackets, colons and line ends stay
        // readable, so a failing input can be rebuilt from the message.
        SCOPED_TRACE(QString::fromLatin1(bytes.toPercentEncoding(" <>:\n")).toStdString() + " cut at " +
                     std::to_string(cut));
        ASSERT_TRUE(writeFile(path, bytes.first(cut)));
        ADIF adif;
        // The first refresh() reads the part before the cut and gives the second one its starting
        // point.
        adif.refresh(path);
        // Up to two contacts go into the table alone and never into the file. The table must still
        // equal the file's after the next refresh(), so rows like these may not survive it.
        for (int i = pick(3); i > 0; --i)
            adif.add(QStringLiteral("K%1AB").arg(pick(4)), "20m", "MFSK", "ZEL", "", "", "added", "");
        {
            // The inner block closes the file, and so flushes it, before refresh() looks at it
            // again.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(bytes.sliced(cut));
        }
        ADIF::Refresh const refreshed = adif.refresh(path);
        // A round counts only if bytes were really appended; with the cut at the very end there
        // was nothing to read.
        appendsReadAlone += cut < bytes.size() && !refreshed.reloaded ? 1 : 0;
        // The yardstick is a fresh object that reads the finished file in one go.
        ADIF whole;
        whole.init(path);
        whole.load();
        ASSERT_EQ(qvlogtest::tableOf(whole), qvlogtest::tableOf(adif));
        ASSERT_EQ(whole.getCount(), adif.getCount());
    }
    // At least a tenth of the 3000 rounds must take the short way. A reader that reloaded each
    // time would pass the comparisons above without testing it.
    EXPECT_GT(appendsReadAlone, 300); // the reads of appends alone were put to the test
}

TEST(LoggingFuzz, CountryFileReaderSurvivesAnyText)
{
    std::mt19937 rng{29103};
    QString const alphabet = QStringLiteral("ABKW019=/,;:()[]<>~{} \t");
    for (int round = 0; round < 2000; ++round) {
        QStringList lines;
        for (int i = std::uniform_int_distribution<int>{0, 12}(rng); i > 0; --i) {
            // One line in three has the form of a country line, a name and a colon padded to 26
            // columns; the others are indented like the prefix lines below one. Either kind may
            // come first, so prefixes can turn up before any country.
            if (std::uniform_int_distribution<int>{0, 2}(rng) == 0)
                lines << (randomText(rng, "Land ", 10) + ':').leftJustified(26) + randomText(rng, alphabet, 60);
            else
                lines << "    " + randomText(rng, alphabet, 40);
        }
        QTemporaryDir dir;
        // Odd rounds use CRLF and even rounds LF, so both line ends are covered.
        writeFile(dir.filePath("cty.dat"), lines.join(round % 2 ? "\r\n" : "\n").toLatin1());
        CountryDat cty;
        cty.init(dir.filePath("cty.dat"));
        cty.load();
        QStringList const names = cty.getCountryNames();
        // The probes use the same letters as the prefixes, so many of them hit. An empty callsign
        // can be drawn too. The answer must be empty or a name the reader itself lists.
        for (int probe = 0; probe < 20; ++probe) {
            QString const call = randomText(rng, "ABKW019/", 8);
            QString const country = cty.find(call);
            ASSERT_TRUE(country.isEmpty() || names.contains(country)) << country.toStdString();
        }
    }
}

TEST(LoggingFuzz, LocatorsGiveNumbersExactlyWhenValid)
{
    std::mt19937 rng{29104};
    // Each optional group sits inside the one before, so only 4, 6, 8, 10 or 12 characters match
    // and no pair can be left out. The first pair ends at R, the later letter pairs at X.
    QRegularExpression const valid(
        QStringLiteral("^[A-Ra-r]{2}[0-9]{2}(?:[A-Xa-x]{2}(?:[0-9]{2}(?:[A-Xa-x]{2}(?:[0-9]{2})?)?)?)?$"));
    auto locator = [&] {
        // Mostly valid shapes with the odd wrong character, length or blank.
        static QString const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        static QString const digits = "0123456789";
        // One pair is too short and seven are too long, so both ends of the allowed length are
        // crossed.
        int const pairs = std::uniform_int_distribution<int>{1, 7}(rng);
        QString s;
        for (int p = 0; p < pairs; ++p) // a short draw is padded with "0", wrong in a letter place
            s += randomText(rng, p % 2 ? digits : letters, 2).leftJustified(2, u'0');
        if (std::uniform_int_distribution<int>{0, 9}(rng) == 0)
            s.insert(std::uniform_int_distribution<qsizetype>{0, s.size()}(rng), randomText(rng, " #9a", 1));
        // Blanks around a locator do not make it wrong: the pattern is matched against trimmed
        // text, and vector() gets the text untrimmed.
        if (std::uniform_int_distribution<int>{0, 9}(rng) == 0)
            s = "  " + s + " ";
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        QString const a = locator(), b = locator();
        SCOPED_TRACE((a + " -> " + b).toStdString());
        bool const ok = valid.match(a.trimmed()).hasMatch() && valid.match(b.trimmed()).hasMatch();
        auto const v = Geodesic::vector(a, b);
        // One bad locator is enough to leave both numbers NaN and the distance text null, not
        // merely empty.
        if (!ok) {
            ASSERT_TRUE(std::isnan(float(v.azimuth)));
            ASSERT_TRUE(std::isnan(float(v.distance)));
            ASSERT_TRUE(v.distance.toString(false).isNull());
            continue;
        }
        ASSERT_FALSE(std::isnan(float(v.azimuth)));
        ASSERT_FALSE(std::isnan(float(v.distance)));
        ASSERT_GE(float(v.azimuth), 0.f);
        ASSERT_LE(float(v.azimuth), 360.f);
        // A distance marked as close has no number to compare, so the range checks are skipped for
        // it.
        if (!v.distance.isClose()) {
            ASSERT_GE(float(v.distance), 0.f);
            // 20004 km is what antipodal points give, so no distance may exceed it.
            ASSERT_LE(float(v.distance), 20004.f);
            // The other way round is as far.
            auto const back = Geodesic::vector(b, a);
            if (!back.distance.isClose()) {
                ASSERT_NEAR(float(v.distance), float(back.distance), 1.0);
            }
        }
        auto const again = Geodesic::vector(a, b); // from the cache, maybe evicted meanwhile
        ASSERT_EQ(float(v.azimuth), float(again.azimuth));
    }
}

// The tags of a command, in order.
QStringList tags(QString const &command)
{
    QStringList result;
    // Brackets may not occur inside a match, so "<a<b>" yields "<b>". A value that smuggled in a
    // bracket therefore changes the list.
    static QRegularExpression const tag(QStringLiteral("<[^<>]*>"));
    for (auto it = tag.globalMatch(command); it.hasNext();)
        result << it.next().captured();
    return result;
}

TEST(LoggingFuzz, NoValueAddsAnElementToTheN3fjpCommand)
{
    std::mt19937 rng{29105};
    QString const alphabet = QStringLiteral("<>/\r\n\f CMDfldCallADDDIRECTx0");
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    // The last key has brackets of its own. It goes into both commands, so the comparison still
    // turns on the values alone.
    QStringList const keys = {"COMMENT_INTL", "SRX", "NOTES", "aaa", "B1", "B2", "CONTEST_ID", "x<y>"};
    for (int round = 0; round < 5000; ++round) {
        auto v = [&] { return randomText(rng, alphabet, 24); };
        QVariantMap extras, plainExtras;
        // Both maps get the same keys, so a difference between the tag lists can only come from a
        // value.
        for (auto const &key : keys)
            if (std::uniform_int_distribution<int>{0, 1}(rng)) {
                extras.insert(key, v());
                plainExtras.insert(key, "v");
            }
        QString const command = N3FJP::command(on, v(), v(), v(), v(), v(), v(), v(), v(), v(), extras);
        QString const plain = N3FJP::command(on, "c", "g", "20m", "14.078000", "o", "n", "c", "s", "r", plainExtras);
        ASSERT_EQ(tags(plain), tags(command)) << command.toStdString();
        // A value may not bring in a line break or form feed either, and the command as a whole
        // contains none.
        ASSERT_FALSE(command.contains(u'\r') || command.contains(u'\n') || command.contains(u'\f'));
        ASSERT_EQ(1, command.count(QStringLiteral("<CMD>")));
    }
}
} // namespace
