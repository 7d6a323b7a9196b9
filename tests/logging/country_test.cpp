// The country file reader and the log book over it: hand-made files for the format's corners,
// Debian's cty.dat (with its cty.csv as the reference for every entity) for the real thing.
#include "ADIF.h"
#include "CountryDat.h"
#include "LogBook.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

    // A log that changed is read at the next init, the country file still not.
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

// Everything a book answers about the calls, for comparing two books.
QStringList answers(LogBook const &book, QStringList const &calls)
{
    QStringList out{
        QStringLiteral("contacts %1, worked countries %2").arg(book.contactCount()).arg(book.workedCountryCount())};
    for (auto const &call : calls) {
        QString grid, date, name, comment, country;
        bool const found = book.findCallDetails(call, grid, date, name, comment);
        bool callWorked = false, countryWorked = false;
        book.match(call, country, callWorked, countryWorked);
        out << QStringList{call,
                           QString::number(book.hasWorkedBefore(call, {})),
                           QString::number(book.hasWorkedBefore(call, "20m")),
                           QString::number(book.hasWorkedBefore(call, "40m")),
                           QString::number(found),
                           grid,
                           date,
                           name,
                           comment,
                           country,
                           QString::number(callWorked),
                           QString::number(countryWorked)}
                   .join(u'|');
    }
    return out;
}

// Sets a file's access and modification times back to those of a stat taken before, to the
// nanosecond: a change that a file system with a coarse clock would not show in them.
void restoreTimes(QString const &path, struct stat const &before)
{
    timespec const times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0)) << path.toStdString();
}

struct stat statOf(QString const &path)
{
    struct stat st = {};
    EXPECT_EQ(0, ::stat(QFile::encodeName(path).constData(), &st)) << path.toStdString();
    return st;
}

// The log is read once and then kept as it changes: an init with the files as they were (every
// mode set-up) reads nothing, records appended to it are read alone, and any other change reads
// it whole, however little it shows in the file's size and times. After each step the book
// answers exactly as one that reads the files afresh.
TEST_F(LogBookTest, LogIsReadAgainOnlyWhenItChanged)
{
    QTemporaryDir other;
    QString current = dir.path();
    book.setDataDirectory([&] { return QDir(current); });
    QString const log = path("quorvex_log.adi");
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    auto record = [&](QString const &call, QString const &band, QString const &name) {
        return ADIF::QSOToADIF(call, "IO91", "MFSK", "ZEL", "-10", "+05", on, on, band, "", name, "14.078000", "W9XY",
                               "EN52", "", {});
    };
    auto logged = [&](QString const &call, QString const &band, QString const &name) {
        ADIF writer; // as the log dialog appends a contact, then the fan-out adds it to the book
        writer.init(log);
        ASSERT_TRUE(writer.addQSOToFile(record(call, band, name)));
        book.addAsWorked(call, band, "MFSK", "ZEL", "IO91", "20240305", name, "");
    };
    auto append = [&](QString const &to, QByteArray const &bytes) {
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(bytes.size(), f.write(bytes));
    };
    // The same number of bytes written over the file in place, its times kept.
    auto overwrite = [&](QByteArray const &from, QByteArray const &to) {
        QByteArray bytes = readFile(log);
        ASSERT_EQ(from.size(), to.size());
        ASSERT_GE(bytes.indexOf(from), 0);
        bytes.replace(bytes.indexOf(from), from.size(), to);
        struct stat const before = statOf(log);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(bytes.size(), f.write(bytes));
        f.close();
        restoreTimes(log, before);
    };
    // Another file of the same size and times put in the log's place.
    auto replace = [&](QByteArray const &from, QByteArray const &to) {
        QByteArray bytes = readFile(log);
        ASSERT_EQ(from.size(), to.size());
        ASSERT_GE(bytes.indexOf(from), 0);
        bytes.replace(bytes.indexOf(from), from.size(), to);
        struct stat const before = statOf(log);
        ASSERT_TRUE(writeFile(log + ".new", bytes));
        restoreTimes(log + ".new", before);
        ASSERT_EQ(0, ::rename(QFile::encodeName(log + ".new").constData(), QFile::encodeName(log).constData()));
    };

    writeFile(log, ADIF::fileBytes({record("K1ABC", "20m", "Ann"), record("G4ABC", "40m", "Ann")}, true));
    writeFile(other.filePath("quorvex_log.adi"), ADIF::fileBytes({record("VK2BBB", "20m", "Sue")}, true));
    book.init();
    ASSERT_EQ(1u, book.logFileLoads());
    QStringList const calls = {"K1ABC", "G4ABC", "DL1XYZ", "JA1AAA", "VK2BBB", "W1AW"};

    struct Case
    {
        char const *what;
        std::function<void()> change;
        quint64 wholeReads; // of the init after the change
        char const *check;  // a call
        bool worked20m;     // of that call after the change
    };
    Case const cases[] = {
        {"a mode set-up", [] {}, 0, "K1ABC", true},
        {"a contact logged", [&] { logged("G4ABC", "20m", "Bob"); }, 0, "G4ABC", true},
        {"another program appends a record", [&] { append(log, "<call:6>DL1XYZ <band:3>20m <eor>\n"); }, 0, "DL1XYZ",
         true},
        {"a contact whose record was not written", [&] { book.addAsWorked("JA1AAA", "20m", "", "", "", "", "", ""); },
         0, "JA1AAA", false},
        {"a band edited in place, size and times kept", [&] { overwrite("<band:3>20m <eor>", "<band:3>40m <eor>"); }, 1,
         "DL1XYZ", false},
        {"another file of the same size and times put in place", [&] { replace("<call:5>K1ABC", "<call:4>W1AW "); }, 1,
         "W1AW", true},
        {"a record without its end, then the rest of it appended",
         [&] {
             append(log, "<call:6>JA1AAA <band:3>40m");
             book.init();
             append(log, " <name:3>Kei <eor>\n");
         },
         1, "JA1AAA", false},
        {"a contact logged after that", [&] { logged("DL1XYZ", "20m", "Max"); }, 0, "DL1XYZ", true},
        {"cut shorter", [&] { writeFile(log, ADIF::fileBytes({record("K1ABC", "20m", "Ann")}, true)); }, 1, "G4ABC",
         false},
        {"erased", [&] { QFile::remove(log); }, 1, "K1ABC", false},
        {"a contact logged into a new log", [&] { logged("G4ABC", "20m", "Bob"); }, 1, "G4ABC", true},
        {"another log chosen", [&] { current = other.path(); }, 1, "VK2BBB", true},
        {"a mode set-up there", [] {}, 0, "G4ABC", false},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        quint64 const before = book.logFileLoads();
        c.change();
        book.init();
        EXPECT_EQ(before + c.wholeReads, book.logFileLoads());
        EXPECT_EQ(c.worked20m, book.hasWorkedBefore(c.check, "20m"));
        LogBook fresh{[&] { return QDir(current); }};
        fresh.init();
        EXPECT_EQ(answers(fresh, calls), answers(book, calls));
        book.init(); // and the next mode set-up reads nothing
        EXPECT_EQ(before + c.wholeReads, book.logFileLoads());
        EXPECT_EQ(answers(fresh, calls), answers(book, calls));
    }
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
