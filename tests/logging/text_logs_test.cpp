// The receive and directed-message logs: line formats with a fixed clock and two locales, the
// header rules, the WriteLogs switch, failure boxes shown from a fresh event, and the erase
// actions.
#include "LogBook.h"
#include "TextLogs.h"
#include "Varicode.h"
#include "logging_support.h"
#include "qt_print.h"
#include "qt_wait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

// The tests write through one TextLogs object, read the files back as lines and count its
// writeFailed signals. Folder, switch and clock are plain members that the callbacks read at the
// time of a call, so a test changes the day, breaks the folder or turns logging off by assigning
// to a member. The member order matters: dataDir is initialised from dir, so dir must come first.
class TextLogsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString dataDir = dir.path();
    bool writeLogs = true;
    // The odd second makes rounding visible: 12:00:37 stays as it is in a plain stamp but becomes
    // 12:00:30 in a 15-second period.
    QDateTime now = QDateTime::fromString("2024-03-05T12:00:37.250Z", Qt::ISODateWithMs);
    TextLogs logs{[this] { return QDir(dataDir); }, [this] { return writeLogs; }, [this] { return now; }};

    QByteArray file(char const *name) const { return readFile(QDir(dataDir).filePath(name)); }
    QList<QByteArray> lines(char const *name) const
    {
        // Text ending in a newline splits into one empty piece too many: "a\nb\n" gives "a", "b"
        // and "". Just that one is dropped, so an unwanted blank line still shows up. A missing
        // file reads as empty and gives an empty list.
        auto all = file(name).split('\n');
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
};

TEST_F(TextLogsTest, HeaderBeforeTheFirstDecodeLineOfAPassThatRaisedIt)
{
    // A new TextLogs starts with a header due, so the first line brings one and the second does
    // not.
    logs.writeAllTxt(u"line 1", 14078000);
    logs.writeAllTxt(u"line 2", 14078000);
    EXPECT_EQ(QList<QByteArray>({"2024-03-05 12:00:37  14.078 MHz  ZEL", "line 1", "line 2"}), lines("ALL.TXT"));

    // The day rolled over: the scheduler raises the flag, a pass writes one header.
    now = now.addDays(1);
    logs.setHeaderDue(true);
    logs.writeAllTxt(u"line 3", 7078500);
    logs.writeAllTxt(u"line 4", 7078500);
    // Index 3 is the line after the first header and its two decodes. value() returns an empty
    // array when the line is missing, so the comparison fails instead of reading past the end.
    EXPECT_EQ("2024-03-06 12:00:37  7.0785 MHz  ZEL", lines("ALL.TXT").value(3));
    EXPECT_EQ(6, lines("ALL.TXT").size());

    // A pass that ends without a decode line clears the flag: no header for it.
    logs.setHeaderDue(true);
    logs.setHeaderDue(false);
    logs.writeAllTxt(u"line 5", 7078500);
    EXPECT_EQ("line 5", lines("ALL.TXT").last());
    EXPECT_EQ(7, lines("ALL.TXT").size());
}

TEST_F(TextLogsTest, WriteLogsOffTouchesNothingAndKeepsAHeaderDue)
{
    writeLogs = false;
    QSignalSpy failures(&logs, &TextLogs::writeFailed);
    dataDir = dir.filePath("missing"); // would fail if anything were tried
    logs.writeAllTxt(u"decode", 14078000);
    logs.writeMsgTxt(u"directed", -10, 1500, 14078000);
    logs.writeTransmitEntry("ALL.TXT", 14078000, 15, "frame", 0, 0);
    logs.writeFrequencyEntry("ALL.TXT", 14078000);
    EXPECT_TRUE(logs.headerDue());
    // Failures are reported from a later event, so the queue has to run before a count of zero
    // means anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(0, failures.count());
    EXPECT_FALSE(QFileInfo::exists(dataDir));

    dataDir = dir.path();
    writeLogs = true;
    // The header that came due while logging was off is written now, ahead of the first decode.
    logs.writeAllTxt(u"decode", 14078000);
    EXPECT_EQ(QList<QByteArray>({"2024-03-05 12:00:37  14.078 MHz  ZEL", "decode"}), lines("ALL.TXT"));
}

TEST_F(TextLogsTest, FrequencyForms)
{
    struct Case
    {
        Radio::Frequency hz;
        char const *allTxt, *enUS, *deDE;
    };
    // The receive log form drops trailing zeros: 7078500 Hz becomes 7.0785 and 14078000 becomes
    // 14.078, while 10136001 needs all six decimals. Zero is a plain "0" without a point.
    Case const cases[] = {
        {14078000, "14.078", "14.078000", "14,078000"},
        {7078500, "7.0785", "7.078500", "7,078500"},
        {0, "0", "0.000000", "0,000000"},
        {1838000, "1.838", "1.838000", "1,838000"},
        {144174000, "144.174", "144.174000", "144,174000"},
        {10136001, "10.136001", "10.136001", "10,136001"},
    };
    // The default locale belongs to the whole process, so it is put back in each round, before
    // other tests can see the German one. EXPECT does not leave the function, so a failed
    // comparison cannot skip that.
    QLocale const saved;
    for (auto const &c : cases) {
        EXPECT_EQ(QString(c.allTxt), TextLogs::allTxtMHz(c.hz));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // never changes the receive log
        EXPECT_EQ(QString(c.allTxt), TextLogs::allTxtMHz(c.hz));
        QLocale::setDefault(saved);
    }
    // The number after the text gets a sign and two digits, so 5 becomes +05. The value 61 leaves
    // its column empty but keeps the tab, so later columns do not shift. The locale changes the
    // decimal mark of the frequency and nothing else in the line.
    logs.writeMsgTxt(u"K1ABC: W9XY HELLO", -10, 1500, 14078000, QLocale(QLocale::English, QLocale::UnitedStates));
    logs.writeMsgTxt(u"K1ABC: W9XY HELLO", 61, 1500, 14078000, QLocale(QLocale::German, QLocale::Germany));
    logs.writeMsgTxt(u"K1ABC: W9XY HELLO", 5, -3, 7078500, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(QList<QByteArray>({"2024-03-05 12:00:37\t14.078000\t1500\t-10\tK1ABC: W9XY HELLO",
                                 "2024-03-05 12:00:37\t14,078000\t1500\t\tK1ABC: W9XY HELLO",
                                 "2024-03-05 12:00:37\t7.078500\t-3\t+05\tK1ABC: W9XY HELLO"}),
              lines("DIRECTED.TXT"));
}

TEST_F(TextLogsTest, TransmitAndFrequencyEntries)
{
    // A real packed frame is needed because the entry shows the unpacked text, "Q1ABC: @ALLCALL CQ
    // CQ CQ FN20 " with its trailing space, not the frame itself.
    QString const frame = Varicode::packHeartbeatMessage("CQ CQ CQ FN20", "Q1ABC", nullptr);
    struct Case
    {
        int period;
        char const *time;
    };
    // The time is rounded down to the start of the period. From second 37.25, periods of 15, 30
    // and 10 give 30, while 4 gives 36 (nine whole periods) and 6 gives 36 (six).
    Case const cases[] = {{15, "12:00:30"}, {30, "12:00:30"}, {4, "12:00:36"}, {10, "12:00:30"}, {6, "12:00:36"}};
    for (auto const &c : cases)
        logs.writeTransmitEntry("ALL.TXT", 14078000, c.period, frame, 3, 0);
    logs.writeFrequencyEntry("ALL.TXT", 7078500);
    auto const written = lines("ALL.TXT");
    // Five transmit entries and one frequency entry. This has to be an ASSERT because the lines
    // are indexed below.
    ASSERT_EQ(6, written.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QByteArray("2024-03-05 ") + cases[i].time +
                      "  Transmitting 14.078 MHz  ZEL:  Q1ABC: @ALLCALL CQ CQ CQ FN20 ",
                  written[i])
            << cases[i].period;
    // A frequency entry keeps the exact second, 37, where the transmit entries above show a period
    // start.
    EXPECT_EQ("2024-03-05 12:00:37  7.0785 MHz  ZEL", written[5]);
    EXPECT_TRUE(logs.headerDue()); // neither kind writes or clears the header
}

TEST_F(TextLogsTest, FailedOpensAreShownFromAFreshEventOncePerStreak)
{
    // A plain file in the place of the folder makes each open below it fail.
    writeFile(dir.filePath("blocked"), "a file where the folder should be");
    dataDir = dir.filePath("blocked");
    QSignalSpy failures(&logs, &TextLogs::writeFailed);
    // Six failed writes give two reports, since a streak of failures is counted per file.
    for (int i = 0; i < 3; ++i) {
        logs.writeAllTxt(u"decode", 14078000);
        logs.writeMsgTxt(u"directed", 0, 1500, 14078000);
    }
    EXPECT_EQ(0, failures.count()); // nothing modal inside the writer
    EXPECT_TRUE(logs.headerDue());  // the pending header stays pending
    ASSERT_TRUE(qvtest::waitFor([&] { return failures.count() == 2; }));
    // One more run of the event loop gives a surplus third report the chance to appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(2, failures.count());
    QString const all = QDir(dataDir).absoluteFilePath("ALL.TXT");
    EXPECT_EQ("File Open Error", failures[0][0].toString());
    EXPECT_TRUE(failures[0][1].toString().startsWith("Cannot open \"" + all + "\" for append: "))
        << failures[0][1].toString().toStdString();
    EXPECT_TRUE(failures[1][1].toString().contains("DIRECTED.TXT"));

    // Each transmit and frequency entry shows its own box.
    for (int i = 0; i < 3; ++i)
        logs.writeTransmitEntry("ALL.TXT", 14078000, 15, "frame", 0, 0);
    logs.writeFrequencyEntry("ALL.TXT", 14078000);
    // Two earlier reports, three transmit entries and one frequency entry make six.
    ASSERT_TRUE(qvtest::waitFor([&] { return failures.count() == 6; }));
    EXPECT_EQ("Log File Error", failures[5][0].toString());

    // Once a write succeeds, the next failure is shown again.
    QFile::remove(dataDir);
    QDir().mkpath(dataDir);
    logs.writeAllTxt(u"decode", 14078000);
    // The header and the decode: the header was still pending after all the failed opens.
    EXPECT_EQ(2, lines("ALL.TXT").size());
    // The successful write above ended the streak for ALL.TXT, so the failure after this raises
    // report number seven.
    QDir(dataDir).removeRecursively();
    writeFile(dataDir, "blocked again");
    logs.writeAllTxt(u"decode", 14078000);
    ASSERT_TRUE(qvtest::waitFor([&] { return failures.count() == 7; }));
}

TEST_F(TextLogsTest, AWriteWithoutRoomLeavesNoPartOfALineAndIsShownOncePerStreak)
{
    logs.writeAllTxt(u"first decode", 14078000); // with the header
    QByteArray const before = file("ALL.TXT");
    ASSERT_EQ(lines("ALL.TXT").size(), 2);
    QSignalSpy failures(&logs, &TextLogs::writeFailed);
    {
        // The file holds 50 bytes, so the limit is 60, and the 40-byte decode line cannot fit
        // although its first bytes could. That is the case where a partial line might stay behind.
        // The limit ends with the braces.
        FileSizeLimit const full(before.size() + 10);
        for (int i = 0; i < 3; ++i)
            logs.writeAllTxt(u"a decode line longer than the room left", 14078000);
        logs.writeMsgTxt(u"a directed message longer than the room left", -5, 1500, 14078000);
        EXPECT_EQ(file("ALL.TXT"), before) << "no part of a line stays behind";
        EXPECT_TRUE(file("DIRECTED.TXT").isEmpty());
        ASSERT_TRUE(qvtest::waitFor([&] { return failures.count() == 2; }));
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.count(), 2);
    QString const all = QDir(dataDir).absoluteFilePath("ALL.TXT");
    // EFBIG is the system's error for a write beyond the file size limit, so the message must
    // carry the real cause.
    EXPECT_EQ(failures[0][1].toString(), QString("Cannot write \"%1\": %2").arg(all, qt_error_string(EFBIG)));
    EXPECT_TRUE(failures[1][1].toString().contains("DIRECTED.TXT"));

    // Room again: the next line is whole; a header still due from the lost lines is not lost.
    logs.eraseAllTxt([](QString const &, QString const &) { return true; });
    {
        // Ten bytes are too few even for the header line, so header and decode are lost together
        // and the header must stay due.
        FileSizeLimit const full(10);
        logs.writeAllTxt(u"lost with its header", 14078000);
    }
    logs.writeAllTxt(u"kept", 14078000);
    auto const written = lines("ALL.TXT");
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].endsWith("MHz  ZEL")) << written[0].toStdString();
    EXPECT_EQ(written[1], "kept");
}

TEST_F(TextLogsTest, EraseActions)
{
    logs.writeAllTxt(u"decode", 14078000);
    logs.writeMsgTxt(u"directed", 0, 1500, 14078000);
    writeFile(dir.filePath("quorvex_log.adi"), "<call:5>K1ABC <band:3>20m <eor>\n");
    writeFile(dir.filePath("quorvex.log"), "a line\n");
    LogBook book{[this] { return QDir(dir.path()); }};
    book.init();
    // The seeded contact is on 20m, yet an empty band finds it, so the question is about the call
    // alone.
    ASSERT_TRUE(book.hasWorkedBefore("K1ABC", ""));

    QStringList asked;
    bool answer = false;
    // Both variables are captured by reference: each prompt is recorded, and changing answer later
    // changes the reply of the same function.
    auto confirm = [&](QString const &text, QString const &informative) {
        asked << text + " / " + informative;
        return answer;
    };
    EXPECT_FALSE(logs.eraseAllTxt(confirm));
    // A refusal must not raise the header flag, which the first decode had cleared.
    EXPECT_FALSE(logs.headerDue());
    EXPECT_FALSE(file("ALL.TXT").isEmpty());
    EXPECT_FALSE(logs.eraseAdifLog(confirm, book));
    EXPECT_TRUE(book.hasWorkedBefore("K1ABC", ""));

    answer = true;
    EXPECT_TRUE(logs.eraseAllTxt(confirm));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ALL.TXT")));
    EXPECT_TRUE(logs.headerDue());
    EXPECT_TRUE(logs.eraseAllTxt(confirm)); // already gone: nothing to report
    EXPECT_TRUE(logs.eraseAdifLog(confirm, book));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("quorvex_log.adi")));
    // Erasing the file also has to empty the log book in memory, or the call would still count as
    // worked.
    EXPECT_FALSE(book.hasWorkedBefore("K1ABC", ""));
    // Five prompts for five calls: the question is asked even when ALL.TXT is already gone.
    EXPECT_EQ(QStringList({"Confirm Erase / Are you sure you want to erase file ALL.TXT?",
                           "Confirm Erase / Are you sure you want to erase file quorvex_log.adi?",
                           "Confirm Erase / Are you sure you want to erase file ALL.TXT?",
                           "Confirm Erase / Are you sure you want to erase file ALL.TXT?",
                           "Confirm Erase / Are you sure you want to erase file quorvex_log.adi?"}),
              asked);
    // The other logs stay.
    EXPECT_EQ("a line\n", file("quorvex.log"));
    EXPECT_FALSE(file("DIRECTED.TXT").isEmpty());
}
} // namespace
