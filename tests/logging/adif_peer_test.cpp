// The ADIF log against an independent reader and writer (adif-parser-ts under node): what we
// write, it reads field for field; what it writes, we read alike.
#include "ADIF.h"
#include "LogBook.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

// A missing key also gives an empty string, so where absent and empty must be told apart, the
// tests add contains() or a count of the fields.
QString s(QJsonObject const &o, char const *key) { return o.value(QLatin1String(key)).toString(); }

// The first contact fills every field and the second leaves many blank, to show which blanks are
// still written.
TEST(ADIFPeer, ReadsWhatWeWrite)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("quorvex_log.adi");
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    QDateTime const off = QDateTime::fromString("2024-03-05T09:15:59Z", Qt::ISODate);
    ADIF adif;
    adif.init(path);
    // The comment holds a record end marker, which a reader gets past only if the written field
    // length is right. Of the extra fields, prop_mode keeps its name, while myfield and empty come
    // back with the app_quorvex_ prefix.
    ASSERT_TRUE(
        adif.addQSOToFile(ADIF::QSOToADIF("K1AB", "FN42", "MFSK", "ZEL", "-10", "+05", on, off, "20m",
                                          "a <eor> in a comment", QString::fromUtf8("Jos\xc3\xa9"), "14.078000", "W9XY",
                                          "EN52", "W9XY", {{"prop_mode", "TR"}, {"myfield", "abc"}, {"empty", ""}})));
    ASSERT_TRUE(adif.addQSOToFile(
        ADIF::QSOToADIF("G4ABC", "", "MFSK", "", "", "", on, off, "40m", "", "", "7.078000", "W9XY", "EN52", "", {})));
    QJsonObject const parsed = peerParse(path);
    EXPECT_EQ("Quorvex ADIF Export", s(parsed.value("header").toObject(), "text"));
    QJsonArray const records = parsed.value("records").toArray();
    ASSERT_EQ(2, records.size());
    QJsonObject const r = records[0].toObject();
    struct Field
    {
        char const *key;
        QString value;
    };
    Field const fields[] = {
        {"call", "K1AB"},
        {"gridsquare", "FN42"},
        {"mode", "MFSK"},
        {"submode", "ZEL"},
        {"rst_sent", "-10"},
        {"rst_rcvd", "+05"},
        {"qso_date", "20240305"},
        {"time_on", "090507"},
        {"qso_date_off", "20240305"},
        {"time_off", "091559"},
        {"band", "20m"},
        {"freq", "14.078000"},
        {"station_callsign", "W9XY"},
        {"my_gridsquare", "EN52"},
        {"comment", "a <eor> in a comment"},
        {"name", QString::fromUtf8("Jos\xc3\xa9")},
        {"operator", "W9XY"},
        {"prop_mode", "TR"},
        {"app_quorvex_myfield", "abc"},
        {"app_quorvex_empty", ""},
    };
    for (auto const &f : fields)
        EXPECT_EQ(f.value, s(r, f.key)) << f.key;
    // Catches fields nobody expected, and also a missing app_quorvex_empty, which the loop above
    // cannot see because s() gives an empty string for it either way.
    EXPECT_EQ(qsizetype(std::size(fields)), r.size());
    QJsonObject const r2 = records[1].toObject();
    EXPECT_EQ("G4ABC", s(r2, "call"));
    EXPECT_EQ("", s(r2, "gridsquare"));
    // A blank grid square is still written as an empty field, whereas a blank submode or comment
    // is left out altogether.
    EXPECT_TRUE(r2.contains("gridsquare"));
    EXPECT_FALSE(r2.contains("submode"));
    EXPECT_FALSE(r2.contains("comment"));
}

// Letters outside ASCII come back as written: through the log book's reload of the file, which
// also holds a contact the earlier Latin-1 writer left, and through the independent reader.
TEST(ADIFPeer, NonAsciiLettersComeBackAsWritten)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("quorvex_log.adi");
    // Here \xe9 is a single Latin-1 byte, which is not valid UTF-8 in this place. The lengths
    // count bytes: the comment's 6 are four letters, a space and a real question mark, which must
    // survive as such.
    ASSERT_TRUE(writeFile(path, "Quorvex ADIF Export<eoh>\n<call:5>K3OLD <band:3>20m <comment:6>caf\xe9 ? "
                                "<name:4>Jos\xe9 <eor>\n"));
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    // The literals are split because a hex escape swallows every hex digit that follows: without
    // the break, the d and e of "deg" would become part of \x98.
    QString const name = QString::fromUtf8("\xc5\x81ukasz \xc3\x98"
                                           "deg\xc3\xa5rd"); // Łukasz Ødegård
    QString const comment = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                              "e, \xc3\xa7"
                                              "a va? 73 \xe2\x82\xac"); // Grüße, ça va? 73 €
    QString const qth = QString::fromUtf8("\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"); // Москва
    ADIF writer;
    writer.init(path);
    // Appending leaves one file with both encodings, so decoding it as a whole cannot work: read
    // as Latin-1 these names would be garbled, and read as UTF-8 the old contact would lose its
    // accents.
    ASSERT_TRUE(writer.addQSOToFile(ADIF::QSOToADIF("SP5ABC", "KO02", "MFSK", "ZEL", "-10", "+05", on, on, "20m",
                                                    comment, name, "14.078000", "W9XY", "EN52", "", {{"qth", qth}})));
    ASSERT_TRUE(writer.addQSOToFile(ADIF::QSOToADIF("G4ABC", "IO91", "MFSK", "ZEL", "", "", on, on, "40m", "plain",
                                                    "Ann", "7.078000", "W9XY", "EN52", "", {})));

    // The book is given only the folder, so it finds the log by its file name, which must be the
    // one used above. The lambda refers to dir, which therefore has to outlive the book.
    LogBook book{[&dir] { return QDir(dir.path()); }};
    book.init();
    struct Expected
    {
        char const *call;
        QString name, comment;
    };
    Expected const expected[] = {
        {"SP5ABC", name, comment},
        {"G4ABC", "Ann", "plain"},
        {"K3OLD", QString::fromUtf8("Jos\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9 ?")},
    };
    for (auto const &e : expected) {
        QString grid, date, n, c;
        ASSERT_TRUE(book.findCallDetails(e.call, grid, date, n, c)) << e.call;
        EXPECT_EQ(e.name, n) << e.call;
        EXPECT_EQ(e.comment, c) << e.call;
    }

    // Records come in file order, so the old contact is at index 0 and the two new ones follow. It
    // is only counted here, since its Latin-1 letters are checked through the log book.
    QJsonArray const records = peerParse(path).value("records").toArray();
    ASSERT_EQ(3, records.size());
    QJsonObject const r = records[1].toObject();
    EXPECT_EQ("SP5ABC", s(r, "call"));
    EXPECT_EQ(name, s(r, "name"));
    EXPECT_EQ(comment, s(r, "comment"));
    // The log book look-up does not return this extra field, so the independent reader alone
    // checks it.
    EXPECT_EQ(qth, s(r, "qth"));
    EXPECT_EQ("20m", s(r, "band"));
    EXPECT_EQ("G4ABC", s(records[2].toObject(), "call"));
    EXPECT_EQ("plain", s(records[2].toObject(), "comment"));
}

TEST(ADIFPeer, WeReadForeignLogsAlike)
{
    // Lines per field, upper- and lower-case names, a header with fields, markers inside values.
    QJsonArray records;
    // A null name or comment leaves the field out of the record, while an empty one is passed on
    // as an empty value.
    auto record = [](QString call, QString band, QString name, QString comment) {
        QJsonObject r{{"call", call}, {"band", band}, {"mode", "MFSK"}, {"submode", "ZEL"}, {"qso_date", "20240101"}};
        if (!name.isNull())
            r.insert("name", name);
        if (!comment.isNull())
            r.insert("comment", comment);
        return r;
    };
    records << record("K1AB", "20m", "Ann", "plain") << record("K1AB", "40m", {}, "<eor> and <name:3>Bob inside")
            << record("DL1XYZ", "20M", QString::fromUtf8("J\xc3\xbcrgen"), {})
            << record("VK2ABC", "", "", "line one\nline two");
    QJsonObject const adif{{"header", QJsonObject{{"text", "Exported by another program"}, {"adif_ver", "3.1.4"}}},
                           {"records", records}};
    QTemporaryDir dir;
    QString const path = dir.filePath("foreign.adi");
    ASSERT_TRUE(peerFormat(adif, dir.filePath("foreign.json"), path));

    ADIF log;
    log.init(path);
    log.load();
    // The marker inside the second comment must not end its record; splitting there would upset
    // this count.
    EXPECT_EQ(4, log.getCount());
    auto const k1 = log.find("K1AB");
    ASSERT_EQ(2, k1.size());
    // Contacts with the same call come back with the later one in the file first, so 40m precedes
    // 20m.
    EXPECT_EQ("40m", k1[0].band);
    // This contact has no name field. Bob would turn up here if the reader searched for tags
    // inside the comment instead of skipping the value by its length.
    EXPECT_EQ("", k1[0].name);
    EXPECT_EQ("<eor> and <name:3>Bob inside", k1[0].comment);
    EXPECT_EQ("Ann", k1[1].name);
    EXPECT_EQ("20240101", k1[1].date);
    EXPECT_EQ("ZEL", k1[1].submode);
    auto const dl = log.find("DL1XYZ");
    ASSERT_EQ(1, dl.size());
    EXPECT_EQ(QString::fromUtf8("J\xc3\xbcrgen"), dl[0].name);
    // The file says 20M, so bands are compared without regard to case.
    EXPECT_TRUE(log.match("DL1XYZ", "20m"));
    auto const vk = log.find("VK2ABC");
    ASSERT_EQ(1, vk.size());
    EXPECT_EQ("line one\nline two", vk[0].comment);
    // This contact was logged with an empty band, and such a contact matches whichever band is
    // asked for, here 160m.
    EXPECT_TRUE(log.match("VK2ABC", "160m"));
}
} // namespace
