// The contact logs never lose a contact: under each real write fault the failure is reported,
// no part of the record stays in the file, and once the fault is gone the kept record is
// written first.
#include "ADIF.h"
#include "ContactLog.h"
#include "logging_support.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

using namespace qvlogtest;

namespace {

// A fault and its undoing. A fault that lasts only as long as an object lives is held by the guard
// from make; one that changes the folder has a null guard and stays until clear runs.
struct Fault
{
    char const *what;
    // Puts the fault in place of the file at path; returns a guard that keeps it (may be null).
    std::function<std::shared_ptr<void>(QString const &path)> make;
    // Removes it again.
    std::function<void(QString const &path)> clear;
};

// The link and folder faults first move the real file aside to a .saved name, so its content can
// be compared once clear has put it back.
std::vector<Fault> faults()
{
    return {
        {"the file-size limit cuts the write short",
         [](QString const &path) -> std::shared_ptr<void> {
             qint64 const size = QFileInfo(path).size();
             // Leaves room for three more bytes, so an append stops inside the record and the part
             // written has to be removed.
             return std::make_shared<FileSizeLimit>(rlim_t(size + 3));
         },
         [](QString const &) {}},
        {"the file is a link to a full device",
         [](QString const &path) -> std::shared_ptr<void> {
             QFile::rename(path, path + ".saved");
             QFile::link("/dev/full", path);
             return nullptr;
         },
         [](QString const &path) {
             // Removes the link, not the device behind it. It has to go first, because
             // QFile::rename does not replace an existing file.
             QFile::remove(path);
             QFile::rename(path + ".saved", path);
         }},
        {"a folder stands in its place",
         [](QString const &path) -> std::shared_ptr<void> {
             QFile::rename(path, path + ".saved");
             QDir().mkdir(path);
             return nullptr;
         },
         [](QString const &path) {
             QDir().rmdir(path);
             QFile::rename(path + ".saved", path);
         }},
    };
}

// The time and all fields but the call are fixed, so the same call gives the same bytes each time.
// The test below relies on this when it rebuilds the expected ADIF file.
QByteArray record(QString const &call)
{
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    return ADIF::QSOToADIF(call, "FN42", "MFSK", "ZEL", "-10", "", on, on, "20m", "a comment of some length", "",
                           "14.078000", "W9XY", "EN52", "", {});
}

// Runs each of the three faults against each of the two logs. Every run logs K1AB normally, K2CD
// under the fault and K3EF after it, and at the end both files must hold all three, once each and
// in that order.
TEST(ContactLog, NothingIsLostUnderWriteFaults)
{
    for (bool faultInAdif : {true, false}) {
        for (auto const &fault : faults()) {
            SCOPED_TRACE(std::string(fault.what) + (faultInAdif ? " (ADIF log)" : " (text log)"));
            QTemporaryDir dir;
            QString const adif = dir.filePath("quorvex_log.adi"), text = dir.filePath("quorvex.log");
            // The size limit holds for every file: the faulty one is made the larger.
            if (!faultInAdif)
                writeFile(text, QByteArray(4096, 'x') + '\n');
            ContactLogWriter writer;
            // This first contact creates both files, so the faults have something to limit or move
            // aside and there is content to compare with later.
            ASSERT_TRUE(writer.log(adif, record("K1AB"), text, "line K1AB").isEmpty());
            QByteArray const adifBefore = readFile(adif), textBefore = readFile(text);
            QString const faulty = faultInAdif ? adif : text;

            QList<ContactLogWriter::Failure> failures;
            {
                // Keeps the fault alive up to the end of this block, covering both the failed log
                // and the failed retry.
                auto const guard = fault.make(faulty);
                failures = writer.log(adif, record("K2CD"), text, "line K2CD");
                // Only under the size limit is the faulty path still a regular file. The other two
                // faults are checked after clear has restored the file.
                if (QFileInfo(faulty).isFile() && !QFileInfo(faulty).isSymLink()) {
                    EXPECT_TRUE((faultInAdif ? adifBefore : textBefore) == readFile(faulty)); // no part of it
                }
                // A retry while the fault lasts reports the one failure again and must not drop
                // the kept record, which the checks below still expect.
                auto const again = writer.retry();
                EXPECT_EQ(1, again.size());
            }
            ASSERT_EQ(1, failures.size());
            EXPECT_EQ(faulty, failures[0].path);
            EXPECT_EQ(faultInAdif, failures[0].adif);
            EXPECT_FALSE(failures[0].error.isEmpty());
            EXPECT_TRUE(writer.hasKept());
            EXPECT_TRUE(writer.keptText().contains(faultInAdif ? "<call:4>K2CD" : "line K2CD"));
            // The other log took its line.
            EXPECT_TRUE(readFile(faultInAdif ? text : adif).contains(faultInAdif ? "line K2CD" : "<call:4>K2CD"));

            fault.clear(faulty);
            // For the size limit clear does nothing, as the guard has already gone. EXPECT_TRUE on
            // the comparison also keeps the text log's 4097 bytes out of a failure message.
            EXPECT_TRUE((faultInAdif ? adifBefore : textBefore) == readFile(faulty));
            // Logging the next contact is enough to write the kept one: no retry is called here,
            // yet K2CD must land ahead of K3EF.
            ASSERT_TRUE(writer.log(adif, record("K3EF"), text, "line K3EF").isEmpty());
            EXPECT_FALSE(writer.hasKept());
            EXPECT_TRUE(textBefore + "line K2CD\nline K3EF\n" == readFile(text));
            // One header and one K2CD, although that record was tried twice before it could be
            // written.
            EXPECT_EQ(QByteArray("Quorvex ADIF Export<eoh>\n") + record("K1AB") + " <eor>\n" + record("K2CD") +
                          " <eor>\n" + record("K3EF") + " <eor>\n",
                      readFile(adif));
        }
    }
}

// Here both logs fail at once, because their folder does not exist, and retry alone must write
// everything kept once the folder is there.
TEST(ContactLog, ARetryWritesWhatWasKept)
{
    QTemporaryDir dir;
    QString const adif = dir.filePath("sub/quorvex_log.adi"), text = dir.filePath("sub/quorvex.log");
    ContactLogWriter writer;
    auto const failures = writer.log(adif, record("K1AB"), text, "line K1AB"); // no folder yet
    // Both entries are indexed next, the ADIF log's failure first and the text log's second.
    ASSERT_EQ(2, failures.size());
    EXPECT_TRUE(failures[0].adif);
    EXPECT_FALSE(failures[1].adif);
    // Kept records are separated by line ends with none after the last, so one line end means two
    // records.
    EXPECT_EQ(2, writer.keptText().count('\n') + 1);
    // The kept record shows its letters as written (the file's UTF-8).
    QString const name = QString::fromUtf8("\xc5\x81ukasz");
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    writer.log(adif,
               ADIF::QSOToADIF("SP5AB", "KO02", "MFSK", "ZEL", "", "", on, on, "20m", "", name, "14.078000", "W9XY",
                               "EN52", "", {}),
               text, "line SP5AB");
    // The length stays the 7 bytes of the file although the text shows 6 letters.
    EXPECT_TRUE(writer.keptText().contains("<name:7>" + name)) << writer.keptText().toStdString();
    QDir().mkpath(dir.filePath("sub"));
    EXPECT_TRUE(writer.retry().isEmpty());
    EXPECT_FALSE(writer.hasKept());
    // The kept lines are written oldest first. The ADIF file, new at this point, gets its header
    // before the first kept record.
    EXPECT_EQ(QByteArray("line K1AB\nline SP5AB\n"), readFile(text));
    EXPECT_TRUE(readFile(adif).startsWith("Quorvex ADIF Export<eoh>\n<call:4>K1AB"));
}
} // namespace
