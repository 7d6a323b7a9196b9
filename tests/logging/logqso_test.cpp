// The log-contact dialog offscreen: its form, the opening rules, what "Add to Log" writes and
// emits (and refuses without a callsign), additional fields and their settings, text picked into
// line edits, the never-lost contact under a write fault, and a contact going from the dialog to
// every outlet.
#include "ADIF.h"
#include "Bands.h"
#include "ContactFanOut.h"
#include "Geodesic.h"
#include "LogBook.h"
#include "LogQSO.h"
#include "TCPClient.h"
#include "artifacts.h"
#include "layout_blobs.h"
#include "log_capture.h"
#include "logging_support.h"
#include "modal_helper.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "recording_tcp_server.h"
#include "udp_listener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qvlogtest;
using qvtest::waitFor;

namespace {

QDateTime utc(char const *s) { return QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate).toUTC(); }

class LogQSOTest : public ::testing::Test
{
protected:
    // The order of these members matters: dataDir and settings need the folder's path, and the
    // dialog gets a pointer to settings and functions that read the members above it. Destruction
    // runs the other way, so the dialog goes first and the folder last.
    QTemporaryDir dir;
    QString dataDir = dir.path();
    QSettings settings{dir.filePath("quorvex.ini"), QSettings::IniFormat};
    Bands bands;
    // The dialog asks for the time through a function that reads this member, so a test moves the
    // clock by assigning to it.
    QDateTime now = utc("2024-03-05T09:20:00Z");
    LogQSO dialog{"Quorvex Max", &settings,
                  LogQSO::Inputs{[this] { return QDir(dataDir); }, [this](Radio::Frequency f) { return bands.find(f); },
                                 [this] { return now; }}};

    // A wrong name or type is reported with the name, but the null pointer is still returned; the
    // check does not stop the test.
    template <typename T>
    T *child(char const *name)
    {
        auto *w = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, w) << name;
        return w;
    }
    QString text(char const *name) { return child<QLineEdit>(name)->text(); }
    QPushButton *addToLog() { return child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Save); }

    // Gives the callsign and grid in lower case, so tests can see them come out in upper case. The
    // dial frequency is in Hz and lies in the 20m band; the received report, the name and by
    // default the comments are left empty.
    void init(QString const &call = "k1abc", QString const &comments = {})
    {
        dialog.initLogQSO(call, "fn42ab", "ZEL", "-10", "", utc("2024-03-05T09:05:07Z"), utc("2024-03-05T09:15:59Z"),
                          14078000, "W9XY", "EN52", "W9XY", comments);
    }
    QList<QByteArray> textLog()
    {
        // Each log line ends with a line feed, so the split leaves an empty last entry. It is
        // removed to make the size of the list the number of contacts.
        auto lines = readFile(QDir(dataDir).filePath("quorvex.log")).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QList<QSignalSpy *> spies;
};

TEST_F(LogQSOTest, Form)
{
    EXPECT_EQ("Quorvex Max - Log QSO", dialog.windowTitle());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // Compared under a mask, so window flags outside it may differ without failing the test.
    EXPECT_EQ(Qt::WindowFlags::fromInt(0x43000 | Qt::Dialog), dialog.windowFlags() & Qt::WindowFlags::fromInt(0x4f0ff));
    EXPECT_EQ("Add to Log", addToLog()->text());
    EXPECT_TRUE(child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel));
    EXPECT_TRUE(child<QLineEdit>("mode")->isReadOnly());
    EXPECT_FALSE(child<QLineEdit>("band")->isReadOnly());
    EXPECT_EQ("yyyy-MM-dd HH:mm:ss", child<QDateTimeEdit>("start_date_time")->displayFormat());
    EXPECT_EQ(Qt::UTC, child<QDateTimeEdit>("end_date_time")->timeSpec());
    EXPECT_EQ("Retain Comments", child<QCheckBox>("cbComments")->text());
    EXPECT_EQ(QSize(600, 450), dialog.size());
    EXPECT_EQ(300, dialog.minimumWidth());
    // What follows needs the dialog opened: isVisible() on a child is false for as long as its
    // window is hidden, which would make the check on the group box empty of meaning.
    init();
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(child<QGroupBox>("additionalFields")->isVisible());

    // The grid upper-cases what is typed and takes locator characters only.
    auto *grid = child<QLineEdit>("grid");
    grid->clear();
    grid->setFocus();
    // The z is refused because a digit is due there, and the 9 because the sixth character was the
    // last one taken: f n 4 2 a b remain.
    QTest::keyClicks(grid, "fn4z2ab9");
    EXPECT_EQ("FN42AB", grid->text());
    EXPECT_TRUE(grid->hasAcceptableInput());

    // The tab order of the named widgets.
    QStringList const order = {"call",
                               "start_date_time",
                               "start_now_button",
                               "end_date_time",
                               "end_now_button",
                               "mode",
                               "band",
                               "sent",
                               "rcvd",
                               "grid",
                               "name",
                               "comments",
                               "cbComments",
                               "add_new_field_button",
                               "scrollArea",
                               "loggedOperator"};
    QStringList seen;
    // The focus chain is a ring that also holds unnamed inner widgets, such as the editors inside
    // the date fields. Only the listed names are noted, each at its first appearance, and 200
    // steps end the walk if one never turns up.
    QWidget *w = child<QWidget>("call");
    for (int i = 0; i < 200 && seen.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (order.contains(w->objectName()) && !seen.contains(w->objectName()))
            seen << w->objectName();
    EXPECT_EQ(order, seen);
}

TEST_F(LogQSOTest, AddToLogWritesBothLogsAndEmits)
{
    QSignalSpy accepted(&dialog, &LogQSO::acceptQSO);
    init();
    EXPECT_EQ("K1ABC", text("call").toUpper());
    EXPECT_EQ("20m", text("band"));
    // The blanks at both ends and the commas are deliberate: both must reach the signal and the
    // files unchanged.
    child<QLineEdit>("name")->setText(" Ann, Jr ");
    child<QLineEdit>("comments")->setText("nice, chat");
    child<QLineEdit>("rcvd")->setText("+05");
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ("", dialog.currentCall());
    ASSERT_EQ(1, accepted.count());
    auto const a = accepted[0];
    // The signal carries the end of the contact first and its start as argument 10. Swapping them
    // would still compile, as both are QDateTime.
    EXPECT_EQ(utc("2024-03-05T09:15:59Z"), a[0].toDateTime());
    EXPECT_EQ("K1ABC", a[1].toString());
    EXPECT_EQ("FN42AB", a[2].toString());
    EXPECT_EQ(14078000u, a[3].value<Radio::Frequency>());
    EXPECT_EQ("MFSK", a[4].toString());
    EXPECT_EQ("ZEL", a[5].toString());
    EXPECT_EQ("-10", a[6].toString());
    EXPECT_EQ("+05", a[7].toString());
    EXPECT_EQ("nice, chat", a[8].toString());
    EXPECT_EQ(" Ann, Jr ", a[9].toString());
    EXPECT_EQ(utc("2024-03-05T09:05:07Z"), a[10].toDateTime());
    EXPECT_EQ(QStringList({"W9XY", "W9XY", "EN52"}),
              QStringList({a[11].toString(), a[12].toString(), a[13].toString()}));
    QByteArray const record = a[14].toByteArray();
    // The expected record is built by the same function the log uses, so this checks that each
    // field of the form reaches the right argument, not the ADIF format itself.
    EXPECT_EQ(ADIF::QSOToADIF("K1ABC", "FN42AB", "MFSK", "ZEL", "-10", "+05", utc("2024-03-05T09:05:07Z"),
                              utc("2024-03-05T09:15:59Z"), "20m", "nice, chat", " Ann, Jr ", "14.078000", "W9XY",
                              "EN52", "W9XY", {}),
              record);
    // The record in the signal has no end mark; " <eor>" and the line end are added when it goes
    // into the file, behind the header line.
    EXPECT_EQ(QByteArray("Quorvex ADIF Export<eoh>\n") + record + " <eor>\n",
              readFile(QDir(dataDir).filePath("quorvex_log.adi")));
    // Commas are written as they are and shift the columns; the mode column says ZEL.
    EXPECT_EQ(QList<QByteArray>({"2024-03-05,09:05:07,2024-03-05,09:15:59,K1ABC,FN42AB,14.078000,ZEL,-10,+05,"
                                 "nice, chat, Ann, Jr "}),
              textLog());
}

// A contact without a callsign is no contact: "Add to Log" says so and the dialog stays open with
// the focus on the callsign; neither log is written and nothing is handed on. The callsign typed
// in then is logged as any other.
TEST_F(LogQSOTest, WithoutACallsignNothingIsLogged)
{
    qvtest::ModalGuard guard;
    QSignalSpy accepted(&dialog, &LogQSO::acceptQSO);
    // Carries on through the rounds, as guard counts all boxes since it was made.
    int boxes = 0;
    for (char const *call : {"", "   ", "\t"}) {
        SCOPED_TRACE(std::string("callsign \"") + call + "\"");
        init(call);
        // The answer must be in place before the click: a modal box keeps mouseClick() from
        // returning until somebody closes it.
        guard.answerWith([](QWidget *box) {
            qvtest::saveScreenshot(box, "logqso_no_callsign");
            qvtest::clickButton(box, "OK");
        });
        QTest::mouseClick(addToLog(), Qt::LeftButton);
        EXPECT_EQ(++boxes, guard.count());
        EXPECT_EQ("No callsign", guard.last().text);
        EXPECT_EQ("Enter the contact's callsign: a contact without one cannot be logged.",
                  guard.last().informativeText);
        EXPECT_EQ(QStringList({"OK"}), guard.last().buttons);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(child<QLineEdit>("call"), dialog.focusWidget());
        EXPECT_EQ(0, accepted.count());
        // Not even an empty file or a header may appear, as both logs are missing before the first
        // attempt and have to stay missing.
        EXPECT_FALSE(QFile::exists(QDir(dataDir).filePath("quorvex_log.adi")));
        EXPECT_FALSE(QFile::exists(QDir(dataDir).filePath("quorvex.log")));
        // Closes the dialog so that the next round opens it anew with its own kind of blank
        // callsign.
        dialog.reject();
    }
    init("");
    child<QLineEdit>("call")->setText("k1abc");
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    // The count is unchanged: with a callsign typed in there is no further question.
    EXPECT_EQ(boxes, guard.count());
    ASSERT_EQ(1, accepted.count());
    EXPECT_EQ("K1ABC", accepted[0][1].toString());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(readFile(QDir(dataDir).filePath("quorvex_log.adi")).contains("<call:5>K1ABC"));
    EXPECT_EQ(1, textLog().size());
}

TEST_F(LogQSOTest, AdditionalFieldsAndTheirSettings)
{
    init();
    QTest::mouseClick(child<QPushButton>("add_new_field_button"), Qt::LeftButton); // pressed: a row
    dialog.createAdditionalField("", "no key");
    dialog.createAdditionalField("SRX", "007");
    dialog.createAdditionalField("myfield", "");
    dialog.createAdditionalField("SRX", "008");
    auto const combos = child<QGroupBox>("additionalFields")->findChildren<QComboBox *>();
    // One row from the button and four from the calls. Rows with an empty or repeated key exist in
    // the form as well; they are sorted out only when the fields are collected.
    ASSERT_EQ(5, combos.size());
    EXPECT_EQ("", combos[0]->itemText(0));
    EXPECT_EQ("APP", combos[0]->itemText(1));
    EXPECT_EQ(154, combos[0]->count());
    // A typed ":" or "<" cannot enter a key.
    combos[0]->setFocus();
    // The colon and the bracket are dropped as they are typed, while the characters around them
    // are kept.
    QTest::keyClicks(combos[0], "PROP:<_MODE");
    EXPECT_EQ("PROP_MODE", combos[0]->currentText());
    child<QGroupBox>("additionalFields")->findChildren<QLineEdit *>().first(); // rows exist
    // The row without a key is left out although it has a value, and of the two SRX rows the later
    // one wins. Fields with an empty value stay.
    EXPECT_EQ((QVariantMap{{"PROP_MODE", ""}, {"SRX", "008"}, {"myfield", ""}}), dialog.collectAdditionalFields());
    EXPECT_TRUE(child<QGroupBox>("additionalFields")->isVisible());
    // Tall enough for every row; once the layouts have taken the new rows.
    dialog.resize(600, 720);
    auto *contents = child<QWidget>("scrollAreaWidgetContents");
    // Layouts settle only once events are processed, so the geometry is waited for rather than
    // read straight away.
    EXPECT_TRUE(waitFor([&] { return contents->height() >= contents->minimumSizeHint().height(); }));
    EXPECT_TRUE(waitFor([&] {
        return child<QWidget>("add_new_field_button")->geometry().top() >
               child<QGroupBox>("additionalFields")->geometry().bottom();
    }));
    for (auto *c : combos)
        EXPECT_TRUE(c->isVisible()) << c->currentText().toStdString(); // rows added to the shown box show too
    qvtest::saveScreenshot(&dialog, "logqso_extra_rows");

    QSignalSpy accepted(&dialog, &LogQSO::acceptQSO);
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    ASSERT_EQ(1, accepted.count());
    QByteArray const record = accepted[0][14].toByteArray();
    // The map sorts by key, capitals before small letters, so myfield comes last. A name that is
    // not a known field gets the APP_QUORVEX_ prefix in capitals. In the text line below, the
    // first two empty columns at the end are the name and PROP_MODE, and the last one is myfield.
    EXPECT_TRUE(record.endsWith(" <PROP_MODE:0> <SRX:3>008 <APP_QUORVEX_MYFIELD:0>")) << record.toStdString();
    // One column per extra field, in key order, empty ones too.
    EXPECT_TRUE(textLog().value(0).endsWith(",,,008,")) << textLog().value(0).toStdString();

    // Stored: keys in row order, duplicates too; restored once each, with empty values.
    settings.sync();
    QSettings ini(dir.filePath("quorvex.ini"), QSettings::IniFormat);
    // The row with the empty key is not stored. The repeated SRX is, unlike in the collected map,
    // where a key can stand only once.
    EXPECT_EQ(QStringList({"PROP_MODE", "SRX", "myfield", "SRX"}), ini.value("LogQSO/AdditionalFields").toStringList());
    EXPECT_TRUE(ini.contains("LogQSO/geometry"));
    EXPECT_EQ(false, ini.value("LogQSO/SaveComments").toBool());
    // A stored key that cannot stand in a tag is dropped.
    settings.setValue("LogQSO/AdditionalFields", QStringList({"SRX", "", "A:B", "SRX", "NOTES"}));
    init("K2CD");
    EXPECT_EQ((QVariantMap{{"NOTES", ""}, {"SRX", ""}}), dialog.collectAdditionalFields());
    // Resetting removes the rows and hides the box around them, as it was before any were added.
    dialog.resetAdditionalFields();
    EXPECT_FALSE(child<QGroupBox>("additionalFields")->isVisible());
    EXPECT_TRUE(dialog.collectAdditionalFields().isEmpty());
}

// A damaged stored geometry is dropped with one warning: the dialog opens as it was; a good one
// still comes back.
TEST_F(LogQSOTest, DamagedStoredGeometryKeepsTheLayout)
{
    init();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
    QSize const expected = dialog.size();
    for (auto const &c : qvtest::damagedGeometries()) {
        SCOPED_TRACE(c.name);
        // hide() closes the dialog without accept() or reject(), and the damaged value is stored
        // after it, so the next init() is sure to meet it.
        dialog.hide();
        settings.setValue("LogQSO/geometry", c.blob);
        // Created just before the opening, so it holds the messages of this one only.
        qvtest::LogCapture log;
        init();
        EXPECT_EQ(expected, dialog.size());
        // One warning in all, and the next check wants the expected reason in one message, so a
        // second warning with another text would fail here.
        EXPECT_EQ(1, log.count("", "logqso.zel", QtWarningMsg)) << log.all().toStdString();
        EXPECT_EQ(1, log.count(c.reason, "logqso.zel")) << log.all().toStdString();
    }
    // The size has to differ from the earlier one; otherwise a geometry that was ignored would
    // look the same as one restored.
    dialog.resize(expected + QSize(40, 30));
    QByteArray const good = dialog.saveGeometry();
    dialog.hide();
    settings.setValue("LogQSO/geometry", good);
    qvtest::LogCapture log;
    init();
    EXPECT_EQ(expected + QSize(40, 30), dialog.size());
    EXPECT_EQ(0, log.count("", "logqso.zel", QtWarningMsg)) << log.all().toStdString();
}

TEST_F(LogQSOTest, OpeningRules)
{
    // This and sentReport belong to the caller, and openFor() writes back to them: the checks
    // below find the start time and the report it chose. Their values carry over from one opening
    // to the next.
    QDateTime contactStart;
    QString sentReport = "-03";
    QMap<QString, QDateTime> startTimes{{"K1ABC", utc("2024-03-05T09:01:00Z")}, {"@HB", utc("2024-03-05T08:00:00Z")}};
    QMap<QString, LogQSO::CallActivity> activity{{"K1ABC", {true, "FN42", -12}}, {"G4ABC", {true, "IO91", -50}}};
    // A callsign not in the map gives an invalid time, which stands for "no start known".
    auto startOf = [&](QString const &c) { return startTimes.value(c); };
    auto activityOf = [&](QString const &c) { return activity.value(c); };
    // The lambdas capture by reference, so changes made to the maps, contactStart and now between
    // the steps apply to the next opening.
    auto open = [&](QString const &call, QString const &selected = {}) {
        dialog.openFor(call, startOf, contactStart, sentReport, activityOf, 14078000 + 1500, "W9XY", "EN52", "W9XY",
                       selected);
    };

    open("K1ABC", "picked text");
    EXPECT_EQ("K1ABC", text("call"));
    // Grid and report both come from the call activity; the level of -12 dB replaces the earlier
    // "-03".
    EXPECT_EQ("FN42", text("grid"));
    EXPECT_EQ("-12", sentReport);
    EXPECT_EQ("-12", text("sent"));
    EXPECT_EQ("ZEL", text("mode"));
    EXPECT_EQ("picked text", text("comments"));
    EXPECT_EQ(utc("2024-03-05T09:01:00Z"), contactStart);
    EXPECT_EQ(utc("2024-03-05T09:01:00Z"), child<QDateTimeEdit>("start_date_time")->dateTime());
    EXPECT_EQ(now, child<QDateTimeEdit>("end_date_time")->dateTime());

    // While shown, another station changes nothing.
    open("G4ABC");
    EXPECT_EQ("K1ABC", text("call"));

    // Cancelled, then opened again for the same callsign: the old contents, old times included.
    child<QLineEdit>("name")->setText("Ann");
    dialog.reject();
    // The clock moves to 09:30, yet the end time below must still read 09:20. That shows that the
    // form was left alone and not filled again with the same data.
    now = now.addSecs(600);
    open("K1ABC");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ("Ann", text("name"));
    EXPECT_EQ(utc("2024-03-05T09:20:00Z"), child<QDateTimeEdit>("end_date_time")->dateTime());

    // Another callsign refills; -50 dB keeps the previous report.
    dialog.reject();
    // With no start known for G4ABC, the time left in contactStart, 09:01, is the one that
    // applies.
    startTimes.clear();
    open("G4ABC");
    EXPECT_EQ("G4ABC", text("call"));
    EXPECT_EQ("", text("name"));
    EXPECT_EQ("-12", text("sent"));
    EXPECT_EQ(utc("2024-03-05T09:01:00Z"), child<QDateTimeEdit>("start_date_time")->dateTime()); // kept start

    // A group call: empty callsign and grid, the start from the group's entry; an end before
    // the start becomes the start.
    dialog.reject();
    // Cleared so that the start can only come from the map. The group's entry of 11:00 is later
    // than the clock at 09:30, which brings about the case of an end before the start.
    contactStart = {};
    startTimes.insert("@HB", utc("2024-03-05T11:00:00Z"));
    open("@HB");
    EXPECT_EQ("", text("call"));
    EXPECT_EQ("", text("grid"));
    EXPECT_EQ(utc("2024-03-05T11:00:00Z"), child<QDateTimeEdit>("start_date_time")->dateTime());
    EXPECT_EQ(utc("2024-03-05T11:00:00Z"), child<QDateTimeEdit>("end_date_time")->dateTime());

    // No selection: an empty callsign always refills; with no start, now.
    dialog.reject();
    contactStart = {};
    // Typed into the closed dialog as a leftover. The callsign is empty both before and now, so a
    // rule that only compared callsigns would keep it.
    child<QLineEdit>("name")->setText("stale");
    open("");
    EXPECT_EQ("", text("name"));
    EXPECT_EQ(now, child<QDateTimeEdit>("start_date_time")->dateTime());
}

TEST_F(LogQSOTest, RetainedAndPickedComments)
{
    init();
    // Ticked before the contact is logged, as the comment is stored for the next opening at that
    // point.
    child<QCheckBox>("cbComments")->setChecked(true);
    child<QLineEdit>("comments")->setText("first contact");
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    init("K2CD");
    EXPECT_EQ("first contact", text("comments")); // retained
    dialog.reject();
    dialog.initLogQSO("K3EF", "", "ZEL", "", "", now, now, 14078000, "W9XY", "EN52", "W9XY", "picked");
    EXPECT_EQ("picked", text("comments")); // picked text wins
    dialog.reject();
    settings.sync();
    // The picked text was shown in a dialog that was then cancelled, so it did not replace the
    // stored comment.
    EXPECT_EQ("first contact",
              QSettings(dir.filePath("quorvex.ini"), QSettings::IniFormat).value("LogQSO/LogComments").toString());
    child<QCheckBox>("cbComments")->setChecked(false);
    // Saves the unticked box without logging a contact; the next opening then starts with empty
    // comments.
    dialog.storeSettings();
    init("K4GH");
    EXPECT_EQ("", text("comments"));
}

TEST_F(LogQSOTest, PickedTextGoesIntoThePlainLineEditWithTheFocus)
{
    init();
    dialog.activateWindow();
    child<QLineEdit>("name")->setFocus();
    // Focus may arrive only after events have been handled, and acceptText() goes by the widget
    // that has it.
    ASSERT_TRUE(waitFor([&] { return dialog.focusWidget() == child<QLineEdit>("name"); }));
    // The second text is joined to the first with a blank between them, giving "Ann Lee".
    EXPECT_TRUE(dialog.acceptText("Ann"));
    EXPECT_TRUE(dialog.acceptText("Lee"));
    EXPECT_EQ("Ann Lee", text("name"));
    // A date field has a line edit inside it, but it is not a plain one: the text is refused and
    // the call returns false.
    child<QDateTimeEdit>("start_date_time")->setFocus();
    ASSERT_TRUE(waitFor([&] { return dialog.focusWidget() != child<QLineEdit>("name"); }));
    EXPECT_FALSE(dialog.acceptText("x"));
    dialog.createAdditionalField("SRX", "1"); // its key editor takes the focus
    // The focus may be on the combo box itself or on the editor inside it, so both are accepted
    // here.
    ASSERT_TRUE(waitFor([&] {
        return qobject_cast<QComboBox *>(dialog.focusWidget()->parentWidget()) ||
               qobject_cast<QComboBox *>(dialog.focusWidget());
    }));
    EXPECT_FALSE(dialog.acceptText("x"));
    // The refused text did not reach the key either, which would then no longer read SRX.
    EXPECT_EQ("SRX", dialog.collectAdditionalFields().firstKey());
}

TEST_F(LogQSOTest, AContactIsNeverLost)
{
    QString const adif = QDir(dataDir).filePath("quorvex_log.adi");
    // A folder of that name cannot be opened for writing as a file, so each attempt to write the
    // log fails until it is removed.
    QDir().mkdir(adif); // a folder where the log should be
    qvtest::ModalGuard guard;
    guard.answer("OK");
    QSignalSpy accepted(&dialog, &LogQSO::acceptQSO);
    init("K1ABC");
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    ASSERT_EQ(1, guard.count());
    auto const box = guard.last();
    EXPECT_EQ("Log file error", box.text);
    EXPECT_EQ("Cannot open \"" + adif + "\"", box.informativeText);
    EXPECT_TRUE(box.detailedText.startsWith("Error: ")) << box.detailedText.toStdString();
    EXPECT_EQ(QStringList({"OK", "Retry", "Show Details..."}), box.buttons);
    // A failed write does not hold the contact back: the signal is still sent, the dialog closes
    // and the text log gets its line. Only the ADIF record is kept for later.
    EXPECT_EQ(1, accepted.count()); // logging went on
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(1, textLog().size());

    // Still broken at shutdown: the box lists the contact.
    guard.answer("OK");
    // Returns false as long as a contact is still unwritten, after trying once more and showing a
    // second box.
    EXPECT_FALSE(dialog.writeKeptContacts());
    ASSERT_EQ(2, guard.count());
    EXPECT_TRUE(guard.last().detailedText.contains("<call:5>K1ABC")) << guard.last().detailedText.toStdString();

    // Repaired: the next contact writes the kept one first.
    QDir().rmdir(adif);
    init("K2CD");
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    // Still two boxes, so both the kept contact and the new one were written without a question.
    EXPECT_EQ(2, guard.count());
    ADIF log;
    log.init(adif);
    log.load();
    EXPECT_EQ(2, log.getCount());
    // The order in the file is the order of logging, so the kept contact must go out before the
    // new one.
    EXPECT_LT(readFile(adif).indexOf("K1ABC"), readFile(adif).indexOf("K2CD"));
    // With nothing left to write the answer is true.
    EXPECT_TRUE(dialog.writeKeptContacts());

    // Retry, after the fault is gone, writes it at once.
    QFile::rename(adif, adif + ".saved");
    QDir().mkdir(adif);
    // The repair happens while the box is open, before Retry is clicked. Done any later, the
    // second attempt would fail as well.
    guard.answerWith([&](QWidget *w) {
        QDir().rmdir(adif);
        QFile::rename(adif + ".saved", adif);
        qvtest::clickButton(w, "Retry");
    });
    init("K3EF");
    QTest::mouseClick(addToLog(), Qt::LeftButton);
    EXPECT_EQ(3, guard.count());
    // The same object loads again and counts three, not five: load() replaces the table and does
    // not add to it.
    log.load();
    EXPECT_EQ(3, log.getCount());
    // One line for each contact: neither the kept record nor the retry wrote a second line to the
    // text log.
    EXPECT_EQ(3, textLog().size());
}

TEST_F(LogQSOTest, FromTheDialogToEveryOutlet)
{
    // The default locale applies to the whole process, so it is set back at the end for the tests
    // that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The book reads from the folder the dialog writes to, so it can only learn of the contact
    // through the file.
    LogBook book{[this] { return QDir(dataDir); }};
    book.init();
    TCPClient client;
    ContactFanOut fanOut{book, [&client](QString const &h, quint16 p, QByteArray const &m, bool c, int ms) {
                             return client.sendNetworkMessage(h, p, m, c, ms);
                         }};
    fanOut.setLogDialog(&dialog);
    // Both receivers are local and their own ports go into the settings below, so no fixed port
    // has to be free.
    qvtest::RecordingTcpServer n3fjp;
    qvtest::UdpListener n1mm;
    QStringList api;
    FanOutSettings const fanOutSettings{true, true, true,        true,         "127.0.0.1", n1mm.port(),
                                        true, true, "127.0.0.1", n3fjp.port(), false};
    FanOutOutlets outlets;
    outlets.bandName = [this](Radio::Frequency f) { return bands.find(f); };
    // Notes the type, the callsign and the length of the value, which is enough to compare with
    // the file afterwards.
    outlets.sendNetworkMessage = [&api](QString const &type, QString const &value, QVariantMap const &params) {
        api << type + " " + params.value("CALL").toString() + " " + QString::number(value.size());
    };
    // Connected by hand, as the signal's separate arguments have to be put together into the one
    // contact accept() takes. Their order must match the signal's: the end time first and the
    // start time eleventh.
    QObject::connect(&dialog, &LogQSO::acceptQSO, &fanOut,
                     [&](QDateTime const &off, QString const &call, QString const &grid, Radio::Frequency dial,
                         QString const &mode, QString const &submode, QString const &sent, QString const &rcvd,
                         QString const &comments, QString const &name, QDateTime const &on, QString const &op,
                         QString const &myCall, QString const &myGrid, QByteArray const &adif,
                         QVariantMap const &extra) {
                         fanOut.accept({off, call, grid, dial, mode, submode, sent, rcvd, comments, name, on, op,
                                        myCall, myGrid, adif, extra},
                                       dial, fanOutSettings, outlets);
                     });

    // Asked before logging, so that the same question further down shows a change caused by this
    // contact.
    EXPECT_FALSE(book.hasWorkedBefore("K1ABC", ""));
    init("K1ABC");
    QTest::mouseClick(addToLog(), Qt::LeftButton);

    EXPECT_EQ(QStringList({"LOG.QSO K1ABC " +
                           QString::number(
                               readFile(QDir(dataDir).filePath("quorvex_log.adi")).split('\n').value(1).size() - 6)}),
              api);
    EXPECT_EQ(1, textLog().size());
    // The datagram arrives through the event loop, so it is waited for; the assertion is fatal
    // because the next line reads the first entry.
    ASSERT_TRUE(waitFor([&] { return n1mm.count() == 1; }));
    EXPECT_TRUE(n1mm.datagrams()[0].data().startsWith("<call:5>K1ABC <gridsquare:6>FN42AB"));
    // TCP may deliver the command in pieces, so its last bytes are waited for before the content
    // is checked.
    ASSERT_TRUE(waitFor([&] { return n3fjp.allBytes().endsWith(QByteArray::fromHex("0d0a0d0c")); }));
    // The band goes out as a bare number here: "20m" in the log becomes "20".
    EXPECT_TRUE(n3fjp.allBytes().contains("<fldCall>K1ABC</fldCall><fldGridR>FN42AB</fldGridR><fldBand>20</fldBand>"));
    // Worked before from the reloaded log, and the distance the call activity shows.
    EXPECT_TRUE(book.hasWorkedBefore("K1ABC", "20m"));
    QString grid, date, name, comment;
    // The grid is passed by reference and filled in from the log; the distance below is worked out
    // from it and not from the text of the form.
    ASSERT_TRUE(book.findCallDetails("K1ABC", grid, date, name, comment));
    EXPECT_EQ("FN42AB", grid);
    EXPECT_EQ("20240305", date);
    auto const v = Geodesic::vector(u"EN52", grid);
    EXPECT_EQ("1400 km", v.distance.toString(false)) << float(v.distance);
    QLocale::setDefault(QLocale::system());
}
} // namespace
