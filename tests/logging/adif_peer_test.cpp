// The ADIF log against an independent reader and writer (adif-parser-ts under node): what we
// write, it reads field for field; what it writes, we read alike.
#include "ADIF.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

QString s(QJsonObject const &o, char const *key) { return o.value(QLatin1String(key)).toString(); }

TEST(ADIFPeer, ReadsWhatWeWrite)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("quorvex_log.adi");
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    QDateTime const off = QDateTime::fromString("2024-03-05T09:15:59Z", Qt::ISODate);
    ADIF adif;
    adif.init(path);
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
    EXPECT_EQ(qsizetype(std::size(fields)), r.size());
    QJsonObject const r2 = records[1].toObject();
    EXPECT_EQ("G4ABC", s(r2, "call"));
    EXPECT_EQ("", s(r2, "gridsquare"));
    EXPECT_TRUE(r2.contains("gridsquare"));
    EXPECT_FALSE(r2.contains("submode"));
    EXPECT_FALSE(r2.contains("comment"));
}

TEST(ADIFPeer, WeReadForeignLogsAlike)
{
    // Lines per field, upper- and lower-case names, a header with fields, markers inside values.
    QJsonArray records;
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
    EXPECT_EQ(4, log.getCount());
    auto const k1 = log.find("K1AB");
    ASSERT_EQ(2, k1.size());
    EXPECT_EQ("40m", k1[0].band);
    EXPECT_EQ("", k1[0].name);
    EXPECT_EQ("<eor> and <name:3>Bob inside", k1[0].comment);
    EXPECT_EQ("Ann", k1[1].name);
    EXPECT_EQ("20240101", k1[1].date);
    EXPECT_EQ("ZEL", k1[1].submode);
    auto const dl = log.find("DL1XYZ");
    ASSERT_EQ(1, dl.size());
    EXPECT_EQ(QString::fromUtf8("J\xc3\xbcrgen"), dl[0].name);
    EXPECT_TRUE(log.match("DL1XYZ", "20m"));
    auto const vk = log.find("VK2ABC");
    ASSERT_EQ(1, vk.size());
    EXPECT_EQ("line one\nline two", vk[0].comment);
    EXPECT_TRUE(log.match("VK2ABC", "160m"));
}
} // namespace
