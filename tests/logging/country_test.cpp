// The country file reader and the log book over it: hand-made files for the format's corners,
// Debian's cty.dat (with its cty.csv as the reference for every entity) for the real thing.
#include "CountryDat.h"
#include "LogBook.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

// A header line with the continent at offset 36 and the primary prefix at offset 69.
QString header(QString const &name, QString const &continent, QString const &prefix)
{
    return (name + ':').leftJustified(26) + "05:  08:  " + continent + ":   37.60:    91.87:     5.0:  " + prefix + ':';
}

QByteArray fixture(char const *lineEnd = "\n")
{
    QStringList lines = {
        header("Kayland", "NA", "K"),
        "    K,N,W,=KG4XX;",
        header("Guantanamo Bay", "NA", "KG4"),
        "    KG4,=KG44WW;",
        header("Alpha Land", "EU", "AA"),
        "    AA, AA1(14)[27],AA2<10.0/20.0>, AA3~1.0~,AA4{X},=W1ALPHA;",
        ":   nameless header: dropped with the line after it",
        "    ZZ;",
        header("Three Line", "AF", "TL"),
        "    TL1,",
        "    TL2,",
        "    TL3;",
        header("Later", "OC", "LT"),
        "    AA,LT;",
        header("Open", "SA", "OP"),
        "    OP1(5,OP2,OP3[7;",
        header("Long Prefix", "AS", "*3D2/c"),
        "    =3D2C;",
        header("Cut", "AN", "CT"),
        "    CT1,CT2",
    };
    return lines.join(lineEnd).toLatin1() + lineEnd;
}

TEST(CountryDat, LookupsInAHandMadeFile)
{
    for (char const *lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        QTemporaryDir dir;
        writeFile(dir.filePath("cty.dat"), fixture(lineEnd));
        CountryDat cty;
        cty.init(dir.filePath("cty.dat"));
        cty.load();
        EXPECT_EQ(QStringList({"Kayland; K; NA", "Guantanamo Bay; KG4; NA", "Alpha Land; AA; EU", "Three Line; TL; AF",
                               "Later; LT; OC", "Open; OP; SA", "Long Prefix; *3D2; AS", "Cut; CT; AN"}),
                  cty.getCountryNames());
        struct Case
        {
            char const *call;
            char const *country;
        };
        Case const cases[] = {
            {"K1ABC", "Kayland; K; NA"},       // one-character prefix after all longer ones miss
            {"k1abc", "Kayland; K; NA"},       // any case
            {"W1ALPHA", "Alpha Land; AA; EU"}, // an exact call beats every prefix
            {"AA1ABC", "Alpha Land; AA; EU"},  // the longest prefix wins, overrides removed
            {"AA2XY", "Alpha Land; AA; EU"},
            {"AA3XY", "Alpha Land; AA; EU"},
            {"AA4{X}1", "Alpha Land; AA; EU"}, // braces stay part of the alias
            {"AA4X", "Later; LT; OC"},         // ... so AA4 alone is not an alias
            {"AA9ABC", "Later; LT; OC"},       // an alias given twice belongs to the later entity
            {"TL2AB", "Three Line; TL; AF"},   // a list over three lines
            {"TL3AB", "Three Line; TL; AF"},
            {"OP2AB", "Open; OP; SA"}, // an unclosed "(" takes only its own alias
            {"OP3AB", "Open; OP; SA"},
            {"OP1AB", "Open; OP; SA"},
            {"3D2C", "Long Prefix; *3D2; AS"},
            {"CT2AB", "Cut; CT; AN"}, // a list cut off by the end of the file
            {"ZZ1ZZ", ""},
            {"", ""},
            {"TL1/K1ABC", "Three Line; TL; AF"}, // compound calls: the country part
            {"K1ABC/TL1", "Three Line; TL; AF"},
            {"K1ABC/P", "Kayland; K; NA"},
            {"K1ABC/QRP", "Kayland; K; NA"},
            {"KG4AB", "Guantanamo Bay; KG4; NA"},
            {"KG4A", "Kayland; K; NA"},
            {"KG4ABC", "Kayland; K; NA"},
            {"KG4", "Guantanamo Bay; KG4; NA"},
            {"KG44WW", "Guantanamo Bay; KG4; NA"}, // exact entries stand
            {"KG4XX", "Kayland; K; NA"},
        };
        for (auto const &c : cases)
            EXPECT_EQ(QString(c.country), cty.find(c.call)) << c.call;
    }
}

TEST(CountryDat, UnreadableOrOddFiles)
{
    QTemporaryDir dir;
    CountryDat cty;
    cty.init(dir.filePath("missing.dat"));
    cty.load();
    EXPECT_TRUE(cty.getCountryNames().isEmpty());
    EXPECT_EQ(QString(), cty.find("K1ABC"));

    // A short header line still makes an entry; a header as the last line makes none.
    writeFile(dir.filePath("short.dat"), "Tiny:\n    TY;\nLast: header without aliases\n");
    cty.init(dir.filePath("short.dat"));
    cty.load();
    EXPECT_EQ(QStringList({"Tiny; ; "}), cty.getCountryNames());
    EXPECT_EQ(QString("Tiny; ; "), cty.find("TY1A"));
}

// Entities of Debian's country file, as its CSV twin lists them: primary prefix and continent.
QList<QPair<QString, QString>> csvEntities()
{
    QList<QPair<QString, QString>> result;
    QFile csv(QV_DEBIAN_CTY_CSV);
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << QV_DEBIAN_CTY_CSV;
    QTextStream in(&csv);
    while (!in.atEnd()) {
        QStringList const columns = in.readLine().split(',');
        if (columns.size() > 3)
            result.append({columns[0].left(4), columns[3]});
    }
    return result;
}

TEST(CountryDat, DebianFileParsesWhole)
{
    auto const expected = csvEntities();
    ASSERT_EQ(346, expected.size());
    for (QString const &path : {QStringLiteral(QV_DEBIAN_CTY_DAT), QStringLiteral(":/cty.dat")}) {
        SCOPED_TRACE(path.toStdString());
        CountryDat cty;
        cty.init(path);
        cty.load();
        QStringList const names = cty.getCountryNames();
        ASSERT_EQ(346, names.size());
        for (int i = 0; i < names.size(); ++i) {
            QStringList const parts = names[i].split(QStringLiteral("; "));
            ASSERT_EQ(3, parts.size()) << names[i].toStdString();
            EXPECT_EQ(expected[i].first, parts[1]) << names[i].toStdString();
            EXPECT_EQ(expected[i].second, parts[2]) << names[i].toStdString();
        }
        struct Case
        {
            char const *call;
            char const *country;
        };
        Case const cases[] = {
            {"K1ABC", "United States of America; K; NA"},
            {"KG4AB", "Guantanamo Bay; KG4; NA"},
            {"KG4A", "United States of America; K; NA"},
            {"KG4ABC", "United States of America; K; NA"},
            {"KG44WW", "Guantanamo Bay; KG4; NA"}, // exact entry
            {"KG4V", "United States of America; K; NA"},
            {"EA8/DL1ABC", "Canary Islands; EA8; AF"},
            {"DL1ABC/EA8", "Canary Islands; EA8; AF"},
            {"DL1ABC/P", "Fed. Rep. of Germany; DL; EU"},
            {"4U1VIC", "Austria; OE; EU"}, // listed by Vienna Intl Ctr too: the later entity wins
            {"G4ABC", "England; G; EU"},
            {"QQ1QQ", ""},
        };
        for (auto const &c : cases)
            EXPECT_EQ(QString(c.country), cty.find(c.call)) << c.call;
    }
    // The built-in copy carries its licence notice.
    EXPECT_TRUE(readFile(":/cty.dat.copyright").contains("MIT"));
}

class LogBookTest : public ::testing::Test
{
protected:
    LogBook book{[this] { return QDir(dir.path()); }};
    QTemporaryDir dir;
    QString path(char const *name) const { return dir.filePath(name); }
};

TEST_F(LogBookTest, CountryFileOfTheDataFolderOrTheBuiltInOne)
{
    book.init();
    EXPECT_EQ(":/cty.dat", book.countryFile());
    EXPECT_EQ(346, book.countryCount());

    writeFile(path("cty.dat"), ""); // present but empty: still preferred
    book.init();
    EXPECT_EQ(path("cty.dat"), book.countryFile());
    EXPECT_EQ(0, book.countryCount());
    QString country;
    bool callWorked = true, countryWorked = true;
    book.match("K1ABC", country, callWorked, countryWorked);
    EXPECT_EQ("where?", country);
    EXPECT_FALSE(callWorked);
    EXPECT_FALSE(countryWorked);
}

TEST_F(LogBookTest, CountryFileIsReadAgainOnlyWhenItChanged)
{
    writeFile(path("quorvex_log.adi"), "Quorvex ADIF Export<eoh>\n<call:5>K1ABC <band:3>20m <eor>\n");
    for (int i = 0; i < 5; ++i)
        book.init();
    EXPECT_EQ(1u, book.countryFileLoads()) << "the built-in country file, read at every init";
    EXPECT_EQ(346, book.countryCount());
    EXPECT_EQ(1, book.workedCountryCount());

    // The log is still read at every init.
    writeFile(path("quorvex_log.adi"), "Quorvex ADIF Export<eoh>\n<call:5>K1ABC <band:3>20m <eor>\n"
                                       "<call:5>G4ABC <band:3>20m <eor>\n");
    book.init();
    EXPECT_EQ(2, book.contactCount());
    EXPECT_EQ(2, book.workedCountryCount());
    EXPECT_EQ(1u, book.countryFileLoads());

    // A country file put into the data folder, then changed, then taken away: each is read once.
    writeFile(path("cty.dat"), "");
    book.init();
    book.init();
    EXPECT_EQ(2u, book.countryFileLoads());
    EXPECT_EQ(0, book.countryCount());
    EXPECT_EQ(0, book.workedCountryCount());
    writeFile(path("cty.dat"), fixture());
    book.init();
    book.init();
    EXPECT_EQ(3u, book.countryFileLoads());
    EXPECT_EQ(8, book.countryCount());
    EXPECT_EQ(1, book.workedCountryCount()); // K1ABC's Kayland
    ASSERT_TRUE(QFile::remove(path("cty.dat")));
    book.init();
    book.init();
    EXPECT_EQ(4u, book.countryFileLoads());
    EXPECT_EQ(":/cty.dat", book.countryFile());
    EXPECT_EQ(346, book.countryCount());
}

TEST_F(LogBookTest, WorkedBeforeDetailsAndCountries)
{
    writeFile(path("quorvex_log.adi"), "Quorvex ADIF Export<eoh>\n"
                                       "<call:5>K1ABC <band:3>20m <name:3>Ann <qso_date:8>20240101 <eor>\n"
                                       "<call:5>K1ABC <band:3>40m <gridsquare:4>FN42 <comment:2>hi <eor>\n"
                                       "<call:6>KG4ABC <band:3>20m <eor>\n"
                                       "<call:5>QQ1QQ <eor>\n");
    book.init();
    EXPECT_EQ(4, book.contactCount());
    EXPECT_TRUE(book.hasWorkedBefore("K1ABC", ""));
    EXPECT_TRUE(book.hasWorkedBefore("K1ABC", "40M"));
    EXPECT_FALSE(book.hasWorkedBefore("K1ABC", "15m"));
    EXPECT_TRUE(book.hasWorkedBefore("QQ1QQ", "15m")); // logged without a band: any band

    QString grid, date, name, comment;
    EXPECT_TRUE(book.findCallDetails("K1ABC", grid, date, name, comment));
    EXPECT_EQ(QStringList({"FN42", "20240101", "Ann", "hi"}), QStringList({grid, date, name, comment}));
    grid = "JO65";
    name.clear();
    EXPECT_TRUE(book.findCallDetails("K1ABC", grid, date, name, comment));
    EXPECT_EQ("JO65", grid); // filled on entry: kept
    EXPECT_EQ("Ann", name);
    QString g = "x", d = "y", n = "z", c = "w";
    EXPECT_FALSE(book.findCallDetails("", g, d, n, c));
    EXPECT_EQ(QStringList({"x", "y", "z", "w"}), QStringList({g, d, n, c}));
    EXPECT_FALSE(book.findCallDetails("K9ZZZ", g, d, n, c));

    // KG4ABC counts for the United States as the file names it; QQ1QQ has no country.
    QString country;
    bool callWorked = false, countryWorked = false;
    book.match("W1XYZ", country, callWorked, countryWorked);
    EXPECT_EQ("United States of America; K; NA", country);
    EXPECT_FALSE(callWorked);
    EXPECT_TRUE(countryWorked);
    book.match("QQ1QQ", country, callWorked, countryWorked);
    EXPECT_EQ("where?", country);
    EXPECT_TRUE(callWorked);
    EXPECT_FALSE(countryWorked);
    EXPECT_EQ(1, book.workedCountryCount());

    // Added while running: at once; after init only when the record is in the file.
    book.addAsWorked("G4ABC", "20m", "MFSK", "ZEL", "IO91", "20240202", "", "");
    EXPECT_TRUE(book.hasWorkedBefore("G4ABC", "20m"));
    book.match("G3XYZ", country, callWorked, countryWorked);
    EXPECT_TRUE(countryWorked);
    EXPECT_EQ(2, book.workedCountryCount());
    book.init();
    EXPECT_FALSE(book.hasWorkedBefore("G4ABC", ""));
    EXPECT_EQ(1, book.workedCountryCount());

    // An empty call sets nothing.
    country = "kept";
    book.match("", country, callWorked, countryWorked);
    EXPECT_EQ("kept", country);
}

TEST(CountriesWorked, OnlyCountriesOfTheFileCount)
{
    CountriesWorked worked;
    worked.init({"A; A; EU", "B; B; NA", "A; A; EU"});
    EXPECT_EQ(2, worked.getSize());
    worked.setAsWorked("C; C; AF");
    worked.setAsWorked("B; B; NA");
    worked.setAsWorked("B; B; NA");
    EXPECT_EQ(2, worked.getSize());
    EXPECT_EQ(1, worked.getWorkedCount());
    EXPECT_TRUE(worked.getHasWorked("B; B; NA"));
    EXPECT_FALSE(worked.getHasWorked("C; C; AF"));
    EXPECT_FALSE(worked.getHasWorked("b; b; na"));
}
} // namespace
