// The ADIF log: reading files (header forms, counts, markers, the length-aware scan), the
// contact table, the record writer and appending to the file, also under write faults.
#include "ADIF.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

// One contact as the reader should return it. Cases fill it by position and every member but call
// defaults to empty, so {"K1AB", "20m"} also demands that mode, submode, grid, date, name and
// comment were read as empty. The member order must match the aggregate built in loaded().
struct Expected
{
    QString call, band = {}, mode = {}, submode = {}, grid = {}, date = {}, name = {}, comment = {};
};

// Writes content to a fresh file, loads it through ADIF and returns every contact, sorted by call
// and in file order within a call. The order is fixed here so that cases can compare whole lists,
// and each run has its own folder and ADIF object, so nothing carries over from one case to the
// next.
QList<Expected> loaded(QByteArray const &content)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("log.adi");
    writeFile(path, content);
    ADIF adif;
    adif.init(path);
    adif.load();
    QList<Expected> result;
    QStringList calls = adif.getCallList();
    // The call list has one entry per contact, not per call. With two K1AB records, find() would
    // otherwise run twice and four contacts would come back.
    calls.removeDuplicates();
    calls.sort();
    for (auto const &call : calls) {
        // find() gives the latest record first. The plain auto makes this a copy, so it can be
        // reversed in place without touching the table.
        auto contacts = adif.find(call);
        std::reverse(contacts.begin(), contacts.end()); // file order
        for (auto const &q : contacts)
            result << Expected{q.call, q.band, q.mode, q.submode, q.grid, q.date, q.name, q.comment};
    }
    return result;
}

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Expected. Empty
// fields keep their separators: a contact with only call and band prints as K1AB|20m|||||| and the
// position shows which field differs.
void PrintTo(Expected const &e, std::ostream *os)
{
    *os << QStringList{e.call, e.band, e.mode, e.submode, e.grid, e.date, e.name, e.comment}.join('|').toStdString();
}
// Needed for comparing the lists with EXPECT_EQ. It covers all eight fields, so a value read into
// a field that should be empty fails the case too.
bool operator==(Expected const &a, Expected const &b)
{
    return a.call == b.call && a.band == b.band && a.mode == b.mode && a.submode == b.submode && a.grid == b.grid &&
           a.date == b.date && a.name == b.name && a.comment == b.comment;
}

// Every case gives the raw bytes of a file and the contacts expected from it. The counts matter
// more than the markers: in <comment:15>see <eor> there the value is 3+1+5+1+5 = 15 characters, so
// the marker belongs to it and Ann is still read after it. Jürgen has 6 characters but 7 UTF-8
// bytes, and both counts must give the same name; taking 7 as characters would pull in the line
// end. Where a count runs past the end of the file, the expected value ends in a newline that the
// bytes do not have.
TEST(ADIFReader, FileFormsAndMalformedFields)
{
    struct Case
    {
        char const *what;
        // Raw bytes rather than a QString, because one case mixes a UTF-8 line with a Latin-1
        // line, which has no single decoding.
        QByteArray content;
        QList<Expected> contacts; // sorted by call, each call's contacts in file order
    };
    // clang-format off
    Case const cases[] = {
        {"no header: the first line starts with <",
         "<call:4>K1AB<band:3>20m<eor>\n<call:4>K2CD <band:3>40m <eor>\n",
         {{"K1AB", "20m"}, {"K2CD", "40m"}}},
        {"header with fields, markers and names in mixed case",
         "Quorvex ADIF Export\n<adif_ver:5>3.1.0 <EoH>\n<CaLl:4>K1AB <BAND:3>20m <Mode:4>MFSK <SubMode:3>ZEL "
         "<GridSquare:4>FN42 <qso_DATE:8>20240102 <NAME:3>Ann <Comment:2>hi <eOr>\n",
         {{"K1AB", "20m", "MFSK", "ZEL", "FN42", "20240102", "Ann", "hi"}}},
        {"text without a header end is read from its first character",
         "some notes\n<call:4>K1AB <eor>\n",
         {{"K1AB"}}},
        {"type indicators",
         "<call:4:S>K1AB <band:3:E>20m <name:3:S>Bob <eor>",
         {{"K1AB", "20m", "", "", "", "", "Bob"}}},
        {"counts 0, -1, x and a two-character type read as empty",
         "<call:4>K1AB <name:0>Bob <comment:-1>hi <grid:x>FN42 <band:3:SS>20m <eor>",
         {{"K1AB"}}},
        {"a count past the record's end gives the rest of the record; the next record stands",
         "<call:4>K1AB <comment:99>hi <eor>\n<call:4>K2CD <eor>\n",
         {{"K1AB", "", "", "", "", "", "", "hi <eor>"}, {"K2CD"}}},
        {"a count running past the end of the file",
         "<call:4>K1AB <comment:99>hi there",
         {{"K1AB", "", "", "", "", "", "", "hi there\n"}}},
        {"a last record without end marker is read",
         "<call:4>K1AB <eor>\n<call:4>K2CD <band:3>30m\n",
         {{"K1AB"}, {"K2CD", "30m"}}},
        {"text between records is ignored",
         "<call:4>K1AB <eor> a line of notes\nmore notes <call:4>K2CD <eor>",
         {{"K1AB"}, {"K2CD"}}},
        {"records without a call, or with an empty one, add nothing",
         "<band:3>20m <eor>\n<call:0> <band:3>20m <eor>\n<call:4>K1AB <eor>",
         {{"K1AB"}}},
        {"NAME is not MY_NAME and MODE is not SUBMODE",
         "<call:4>K1AB <my_name:3>Sue <submode:3>ZEL <eor>",
         {{"K1AB", "", "", "ZEL"}}},
        {"the first of two equal fields counts",
         "<call:4>K1AB <name:3>Ann <name:3>Bob <eor>",
         {{"K1AB", "", "", "", "", "", "Ann"}}},
        {"an end marker inside a comment neither splits the record nor ends it",
         "<call:4>K1AB <comment:15>see <eor> there <name:3>Ann <eor>\n<call:4>K2CD <eor>",
         {{"K1AB", "", "", "", "", "", "Ann", "see <eor> there"}, {"K2CD"}}},
        {"a field tag inside a comment supplies no field",
         "<call:4>K1AB <comment:12><name:3>Bob <eor>",
         {{"K1AB", "", "", "", "", "", "", "<name:3>Bob "}}},
        {"a header end inside a header field does not end the header",
         "hdr <programid:9>bad <eoh> <eoh>\n<call:4>K1AB <eor>",
         {{"K1AB"}}},
        {"CR LF line ends",
         "hdr <eoh>\r\n<call:4>K1AB\r\n<band:3>20m\r\n<eor>\r\n<call:4>K2CD <eor>\r\n",
         {{"K1AB", "20m"}, {"K2CD"}}},
        {"UTF-8 lines and Latin-1 lines",
         "<call:4>K1AB <name:4>Jos\xc3\xa9 <eor>\n<call:4>K2CD <name:4>Jos\xe9 <eor>\n",
         {{"K1AB", "", "", "", "", "", QString::fromUtf8("Jos\xc3\xa9")},
          {"K2CD", "", "", "", "", "", QString::fromUtf8("Jos\xc3\xa9")}}},
        {"UTF-8 lengths counted in characters or, as other programs do, in bytes",
         "<call:4>K1AB <name:6>J\xc3\xbcrgen <eor>\n<call:4>K2CD <name:7>J\xc3\xbcrgen\n<band:3>20m <eor>\n",
         {{"K1AB", "", "", "", "", "", QString::fromUtf8("J\xc3\xbcrgen")},
          {"K2CD", "20m", "", "", "", "", QString::fromUtf8("J\xc3\xbcrgen")}}},
        {"empty file", "", {}},
        {"one line, many records",
         "<call:4>K1AB <eor><call:4>K1AB <band:3>40m <eor><call:4>K2CD <eor>",
         {{"K1AB"}, {"K1AB", "40m"}, {"K2CD"}}},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        // A failure prints the expected list first, then the loaded one.
        EXPECT_EQ(c.contacts, loaded(c.content));
    }
}

TEST(ADIFReader, MissingFileLeavesTheTableEmpty)
{
    QTemporaryDir dir;
    ADIF adif;
    adif.init(dir.filePath("none.adi"));
    // Put in by hand so that the count of 0 below shows load() emptying the table, not a table
    // that had been empty all along.
    adif.add("K1AB", "20m", "", "", "", "", "", "");
    adif.load();
    EXPECT_EQ(0, adif.getCount());
    // A path that exists but cannot be read as a file must not bring in contacts either.
    adif.init(dir.path()); // a folder
    adif.load();
    EXPECT_EQ(0, adif.getCount());
}

// Covers what the table answers about calls and bands, and the order in which find() returns
// contacts, first from a file and then with a contact added afterwards.
TEST(ADIFTable, MatchFindAndOrder)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("log.adi");
    // The records differ on purpose: one call on two bands, one call in lower case, and one
    // contact without a band.
    writeFile(path, "<call:4>K1AB <band:3>20m <name:3>Ann <eor>\n"
                    "<call:4>K1AB <band:3>40m <name:3>Bob <eor>\n"
                    "<call:4>k2cd <band:3>20m <eor>\n"
                    "<call:4>K3EF <eor>\n");
    ADIF adif;
    adif.init(path);
    adif.load();
    EXPECT_EQ(4, adif.getCount());
    struct Case
    {
        QString call, band;
        bool match;
    };
    // The band is compared without regard to case, the call exactly: 20M finds 20m, but K2CD does
    // not find k2cd. An empty band asks for any band, and a contact logged without a band answers
    // for every band, which is why K3EF matches 160m. An empty call matches nothing.
    Case const cases[] = {
        {"K1AB", "20m", true}, {"K1AB", "20M", true},  {"K1AB", "40m", true}, {"K1AB", "15m", false},
        {"K1AB", "", true},    {"K2CD", "20m", false}, {"k2cd", "20m", true}, {"K3EF", "160m", true},
        {"K9ZZ", "", false},   {"", "", false},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.match, adif.match(c.call, c.band)) << c.call.toStdString() << ' ' << c.band.toStdString();

    // Later records first, then contacts added while running before all of them.
    adif.add("K1AB", "10m", "", "", "", "", "Cy", "");
    QStringList names;
    for (auto const &q : adif.find("K1AB"))
        names << q.name;
    // Ann and Bob come from the file in that order and Cy was added after loading, so newest first
    // gives Cy, Bob, Ann.
    EXPECT_EQ(QStringList({"Cy", "Bob", "Ann"}), names);
    EXPECT_TRUE(adif.find("K1ab").isEmpty());
    // A contact with an empty call is not stored: four records from the file plus Cy make 5, and
    // this call leaves it at that.
    adif.add("", "10m", "", "", "", "", "", "");
    EXPECT_EQ(5, adif.getCount());
    EXPECT_EQ(5, adif.getCallList().size());
    // Ann, Bob and Cy each give the call an entry, so callers that want distinct calls must remove
    // the duplicates themselves.
    EXPECT_EQ(3, adif.getCallList().count("K1AB"));
}

// Parses an ISO time and converts it to UTC, whatever offset the text carries. The records below
// expect UTC digits: 09:05:07Z becomes 090507.
QDateTime utc(QString const &s) { return QDateTime::fromString(s, Qt::ISODate).toUTC(); }

// Compares whole records byte for byte, so field order, spacing and lengths are all fixed here.
// QSOToADIF gives the record without an end marker; addQSOToFile adds that. Lengths count UTF-8
// bytes: "café €" is 3+2+1+3 = 9 and Łukasz is 2+5 = 7.
TEST(ADIFWriter, Records)
{
    // The start and end times differ, so a record that swapped them would not match.
    QDateTime const on = utc("2024-03-05T09:05:07Z"), off = utc("2024-03-05T09:15:59Z");
    struct Case
    {
        char const *what;
        QString call, grid, mode, submode, sent, rcvd, band, comments, name, freq, myCall, myGrid, op;
        // The map is walked in the order of its keys as given, before they are put in upper case.
        // Upper-case letters sort first, so SRX comes ahead of empty, myfield and prop_mode.
        // Values need not be text: the number 7 is written as <SRX:1>7.
        QVariantMap extra;
        QByteArray record;
    };
    // clang-format off
    Case const cases[] = {
        {"every field",
         "K1AB", "FN42", "MFSK", "ZEL", "-10", "+05", "20m", "nice chat", "Ann", "14.078000", "W9XY", "EN52", "W9XY",
         {},
         "<call:4>K1AB <gridsquare:4>FN42 <mode:4>MFSK <submode:3>ZEL <rst_sent:3>-10 <rst_rcvd:3>+05 "
         "<qso_date:8>20240305 <time_on:6>090507 <qso_date_off:8>20240305 <time_off:6>091559 <band:3>20m "
         "<freq:9>14.078000 <station_callsign:4>W9XY <my_gridsquare:4>EN52 <comment:9>nice chat <name:3>Ann "
         "<operator:4>W9XY"},
        {"empty optional fields are left out, an empty grid is not",
         "K1AB", "", "MFSK", "", "", "", "", "", "", "14.078000", "W9XY", "EN52", "",
         {},
         "<call:4>K1AB <gridsquare:0> <mode:4>MFSK <rst_sent:0> <rst_rcvd:0> <qso_date:8>20240305 "
         "<time_on:6>090507 <qso_date_off:8>20240305 <time_off:6>091559 <band:0> <freq:9>14.078000 "
         "<station_callsign:4>W9XY <my_gridsquare:4>EN52"},
        {"extra fields in key order: standard names, others under APP_QUORVEX_, empty values, bad keys left out",
         "K1AB", "", "MFSK", "", "", "", "", "", "", "1", "", "", "",
         {{"prop_mode", "TR"}, {"myfield", "abc"}, {"SRX", 7}, {"empty", ""}, {"a:b", "x"}, {"x<y", "x"},
          {"", "x"}, {QString::fromUtf8("\xc3\xa9t"), "x"}, {"my field", "x"}},
         "<call:4>K1AB <gridsquare:0> <mode:4>MFSK <rst_sent:0> <rst_rcvd:0> <qso_date:8>20240305 "
         "<time_on:6>090507 <qso_date_off:8>20240305 <time_off:6>091559 <band:0> <freq:1>1 "
         "<station_callsign:0> <my_gridsquare:0> <SRX:1>7 <APP_QUORVEX_EMPTY:0> <APP_QUORVEX_MYFIELD:3>abc "
         "<PROP_MODE:2>TR"},
        {"UTF-8 bytes, each length counting the bytes of its value, letters outside Latin-1 too",
         "K1AB", "", "MFSK", "", "", "", "", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"),
         QString::fromUtf8("\xc5\x81ukasz"), "1", "", "", "",
         {{"qth", QString::fromUtf8("Z\xc3\xbcrich")}},
         "<call:4>K1AB <gridsquare:0> <mode:4>MFSK <rst_sent:0> <rst_rcvd:0> <qso_date:8>20240305 "
         "<time_on:6>090507 <qso_date_off:8>20240305 <time_off:6>091559 <band:0> <freq:1>1 "
         "<station_callsign:0> <my_gridsquare:0> <comment:9>caf\xc3\xa9 \xe2\x82\xac <name:7>\xc5\x81ukasz "
         "<QTH:7>Z\xc3\xbcrich"},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record, ADIF::QSOToADIF(c.call, c.grid, c.mode, c.submode, c.sent, c.rcvd, on, off, c.band,
                                            c.comments, c.name, c.freq, c.myCall, c.myGrid, c.op, c.extra));
    }
}

// The list is not purely alphabetical: the SUBMITTED names stand before their GRANTED partners.
// Sorting the list would therefore fail this test.
TEST(ADIFWriter, FieldListKeepsItsOrder)
{
    // Stops the test on a wrong size, since front() and back() need a list that is not empty.
    ASSERT_EQ(153, ADIF_FIELDS.size());
    EXPECT_EQ("APP", ADIF_FIELDS.front());
    EXPECT_EQ("WEB", ADIF_FIELDS.back());
    EXPECT_LT(ADIF_FIELDS.indexOf("AWARD_SUBMITTED"), ADIF_FIELDS.indexOf("AWARD_GRANTED"));
    EXPECT_LT(ADIF_FIELDS.indexOf("CREDIT_SUBMITTED"), ADIF_FIELDS.indexOf("CREDIT_GRANTED"));
    // A set drops repeated names, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(ADIF_FIELDS.size(), QSet<QString>(ADIF_FIELDS.begin(), ADIF_FIELDS.end()).size());
}

// Follows records from QSOToADIF through addQSOToFile and back through load(). The header is
// written only when the file is new or empty, and each record is closed with " <eor>" and a line
// end.
TEST(ADIFFile, HeaderOnceThenRecordsAndTheyReadBack)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("quorvex_log.adi");
    QDateTime const on = utc("2024-03-05T09:05:07Z");
    ADIF writer;
    writer.init(path);
    // José is 4 letters but 5 bytes, so its field says 5. The name is the last field, and reading
    // 5 characters would take the space before the end marker with it.
    QByteArray const r1 = ADIF::QSOToADIF("K1AB", "FN42", "MFSK", "ZEL", "-10", "", on, on, "20m", "",
                                          QString::fromUtf8("Jos\xc3\xa9"), "14.078000", "W9XY", "EN52", "", {});
    // The comment holds an end marker. It survives the way back only because its length, 9, is
    // followed rather than the first marker found.
    QByteArray const r2 = ADIF::QSOToADIF("K2CD", "", "MFSK", "ZEL", "", "", on, on, "40m", "a <eor> b", "", "7.078000",
                                          "W9XY", "EN52", "", {});
    ASSERT_TRUE(writer.addQSOToFile(r1));
    ASSERT_TRUE(writer.addQSOToFile(r2));
    EXPECT_EQ(QByteArray("Quorvex ADIF Export<eoh>\n") + r1 + " <eor>\n" + r2 + " <eor>\n", readFile(path));

    // An existing empty file gets the header too.
    QString const empty = dir.filePath("empty.adi");
    writeFile(empty, "");
    // init() points the same object at another file, and the next append goes there.
    writer.init(empty);
    ASSERT_TRUE(writer.addQSOToFile(r2));
    EXPECT_TRUE(readFile(empty).startsWith("Quorvex ADIF Export<eoh>\n"));

    // A new object, so whatever it finds can only have come from the file.
    ADIF reader;
    reader.init(path);
    reader.load();
    ASSERT_EQ(1, reader.find("K1AB").size());
    EXPECT_EQ(QString::fromUtf8("Jos\xc3\xa9"), reader.find("K1AB")[0].name);
    EXPECT_EQ("20240305", reader.find("K1AB")[0].date);
    ASSERT_EQ(1, reader.find("K2CD").size());
    EXPECT_EQ("a <eor> b", reader.find("K2CD")[0].comment);
}

// An append either writes the whole record or reports an error and leaves the old content as it
// was. Each case prepares a different real fault at the path before the append is tried.
TEST(ADIFFile, AFailedAppendLeavesTheFileAsItWas)
{
    QDateTime const on = utc("2024-03-05T09:05:07Z");
    // The comment of 400 characters makes the record far longer than the 100 bytes that the size
    // limit below leaves free.
    QByteArray const record = ADIF::QSOToADIF("K1AB", "FN42", "MFSK", "ZEL", "", "", on, on, "20m", QString(400, u'x'),
                                              "", "14.078000", "W9XY", "EN52", "", {});
    struct Case
    {
        char const *what;
        std::function<QString(QTemporaryDir &)> prepare; // the path to append to
    };
    Case const cases[] = {
        {"the file-size limit cuts the write short",
         [](QTemporaryDir &d) {
             writeFile(d.filePath("log.adi"), "Quorvex ADIF Export<eoh>\n<call:4>K9ZZ <eor>\n");
             return d.filePath("log.adi");
         }},
        {"the log is a link to a full device",
         [](QTemporaryDir &d) {
             // /dev/full can be opened for writing, but each write fails for lack of space, so the
             // error appears only after a successful open.
             QFile::link("/dev/full", d.filePath("log.adi"));
             return d.filePath("log.adi");
         }},
        {"a folder stands in its place",
         [](QTemporaryDir &d) {
             QDir(d.path()).mkdir("log.adi");
             return d.filePath("log.adi");
         }},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QString const path = c.prepare(dir);
        // Only a regular file has content to compare. Reading through the link would return zeros
        // without end, and a folder has no bytes to read.
        QByteArray const before = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() ? readFile(path) : "";
        ADIF adif;
        adif.init(path);
        QString error;
        bool ok = true;
        {
            // Declared inside the block so that the limit ends with it, before the results are
            // checked.
            std::unique_ptr<FileSizeLimit> limit;
            // The prepared file has 25 + 19 = 44 bytes, so the limit is 144: the write can begin
            // but not finish, and what did get in has to be taken out again.
            if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
                limit = std::make_unique<FileSizeLimit>(before.size() + 100);
            ok = adif.addQSOToFile(record, &error);
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) {
            EXPECT_EQ(before, readFile(path));
        }
    }
}
} // namespace
