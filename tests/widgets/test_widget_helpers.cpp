// Style and file helpers, the process thread and the four event filters, on real widgets,
// files and processes.
#include "EventFilter.h"
#include "ProcessThread.h"
#include "file_size_limit.h"
#include "qt_helpers.h"
#include "qt_wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>

// Drives each helper against the real thing it acts on and checks the effect from outside: a
// second file handle, a process id, a label's palette or a widget's signal. Failing writes are
// provoked on purpose, by a device that is always full and by a temporary limit on file size, and
// the previous contents must then still be there. The event filter tests send events straight to a
// line edit and compare counters that the callbacks raise. Painting is asynchronous, so those
// checks wait with a timeout instead of looking at once.
TEST(FontAsStylesheet, ExactDeclarationsAndWeightWords)
{
    QFont arial{"Arial", 10};
    arial.setWeight(QFont::Bold);
    arial.setStyleName("Bold");
    // The style name lands in font-style as it stands, while the numeric weight is turned into a
    // word of its own.
    EXPECT_EQ(font_as_stylesheet(arial),
              " font-family: Arial;\n font-size: 10pt;\n font-style: Bold;\n font-weight: bold;\n");

    struct Case
    {
        int weight;
        char const *word;
    };
    // clang-format off
    Case const cases[] = {
        {100, "thin"}, {200, "extralight"}, {300, "light"}, {400, "normal"}, {450, ""}, {500, "medium"},
        {600, "demibold"}, {700, "bold"}, {800, "extrabold"}, {900, "black"}, {1, ""}, {1000, ""},
    };
    // clang-format on
    for (auto const &c : cases) {
        QFont f{"Serif", 12};
        // The cast lets the table hold weights without an enumerator. For 450 the word is empty,
        // so the text ends in " font-weight: ;".
        f.setWeight(static_cast<QFont::Weight>(c.weight));
        EXPECT_TRUE(font_as_stylesheet(f).endsWith(QStringLiteral(" font-weight: %1;\n").arg(c.word))) << c.weight;
    }

    // A pixel-sized font reports -1 points; a family holding "%2" is not substituted again.
    QFont pixel{"Fam %2"};
    pixel.setPixelSize(13);
    pixel.setStyleName(QString{});
    EXPECT_TRUE(font_as_stylesheet(pixel).startsWith(" font-family: Fam %2;\n font-size: -1pt;\n font-style: ;\n"))
        << font_as_stylesheet(pixel).toStdString();
}

namespace {
// Counts the polish and unpolish calls the helper makes on a widget.
class CountingStyle : public QProxyStyle
{
public:
    // The proxy style takes ownership of the Fusion style created here.
    CountingStyle() : QProxyStyle{QStyleFactory::create("Fusion")} {}
    // Overriding this overload hides the base class's other polish() overloads, which is why the
    // using declarations below bring them back; the same holds for unpolish().
    void polish(QWidget *w) override
    {
        ++polished;
        QProxyStyle::polish(w);
    }
    void unpolish(QWidget *w) override
    {
        ++unpolished;
        QProxyStyle::unpolish(w);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    int polished = 0;
    int unpolished = 0;
};

// Counts paint events and returns false, so the watched widget still receives them and paints
// normally.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

TEST(UpdateDynamicProperty, StyleSheetRuleFollowsThePropertyAndSameValueRepolishes)
{
    QWidget host;
    host.setStyleSheet("QLabel[alert=\"true\"] { color: rgb(255, 0, 0); }");
    auto *label = new QLabel{"status", &host};
    host.show();
    ASSERT_TRUE(qvtest::waitFor([&] { return label->isVisible(); }));
    QColor const normal = label->palette().color(QPalette::WindowText);
    // If the label were red from the start, the colour checks below would prove nothing.
    ASSERT_NE(normal, QColor(255, 0, 0));

    // Qt evaluates property selectors when a widget is polished, so setting the property alone
    // would leave the old colour; the helper has to repolish as well.
    update_dynamic_property(label, "alert", true);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    update_dynamic_property(label, "alert", false);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), normal);

    // The same value again still unpolishes, polishes and repaints.
    auto style = std::make_unique<CountingStyle>();
    QLabel plain{"plain"};
    // setStyle() takes no ownership; the unique_ptr is declared before the label and so outlives
    // it.
    plain.setStyle(style.get());
    PaintCounter counter;
    plain.installEventFilter(&counter);
    plain.show();
    // Waits for the first paint, so that showing the label is not mistaken for a repaint by the
    // helper.
    ASSERT_TRUE(qvtest::waitFor([&] { return counter.paints > 0; }));
    update_dynamic_property(&plain, "alert", true);
    // The counts are taken after the value has become true, so exactly one more polish and
    // unpolish must come from the repeated call.
    int const polished = style->polished, unpolished = style->unpolished, paints = counter.paints;
    update_dynamic_property(&plain, "alert", true);
    EXPECT_EQ(style->polished, polished + 1);
    EXPECT_EQ(style->unpolished, unpolished + 1);
    EXPECT_TRUE(qvtest::waitFor([&] { return counter.paints > paints; }));
    plain.setStyle(nullptr);
}

TEST(FlushFileBuffer, BufferedBytesReachTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString const path = dir.filePath("log.adi");
    QFile out{path};
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write("<call:5>K1ABC <eor>\n"), 20);
    // A second handle on the same path sees just what has left the first handle's buffer.
    QFile before{path};
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), QByteArray{}); // still in Qt's buffer

    flushFileBuffer(out);
    QFile after{path};
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray{"<call:5>K1ABC <eor>\n"});
    // The flush must leave the file open, so the caller can go on writing.
    EXPECT_TRUE(out.isOpen());
}

TEST(FlushFileBufferChecked, ReportsWhetherTheBytesReachedTheDisk)
{
    QTemporaryDir dir;
    // A new file, its folder synced too.
    QFile out{dir.filePath("new.adi")};
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<call:5>K1ABC <eor>\n");
    QString error;
    EXPECT_TRUE(flushFileBufferChecked(out, true, &error)) << error.toStdString();
    QFile after{dir.filePath("new.adi")};
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray{"<call:5>K1ABC <eor>\n"});

    // A device that takes no bytes.
    QFile full{"/dev/full"};
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    // Four bytes fit into Qt's buffer, so the failure shows up in the flush and not here.
    full.write("lost");
    EXPECT_FALSE(flushFileBufferChecked(full, false, &error));
    EXPECT_FALSE(error.isEmpty());

    // A file that is not open.
    QFile closed{dir.filePath("closed.adi")};
    // Without clearing, the message left by the full device would satisfy the check below.
    error.clear();
    EXPECT_FALSE(flushFileBufferChecked(closed, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Returns an empty array both for an empty file and for one that cannot be opened, so comparisons
// must use contents that are not empty.
QByteArray fileBytes(QString const &path)
{
    QFile f{path};
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
}

TEST(WriteFileWhole, AWriteThatCannotCompleteLeavesThePreviousFileWhole)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("kept.json");
    QByteArray const old{"{\"old\":true}"};
    ASSERT_TRUE(writeFileWhole(path, old));
    ASSERT_EQ(fileBytes(path), old);
    // Within Qt's write buffer the failure shows only at the flush; past it, at a short write.
    for (int size : {3000, 40000}) {
        SCOPED_TRACE(size);
        // Both sizes exceed the 1000-byte limit set below, so neither write can complete.
        QByteArray const bigger(size, 'x');
        QString error;
        {
            // The limit lasts for this block; the checks and the unlimited write further down run
            // after it has ended.
            qvtest::FileSizeLimit const full{1000};
            EXPECT_FALSE(writeFileWhole(path, bigger, &error));
        }
        EXPECT_EQ(error, qt_error_string(EFBIG)) << error.toStdString();
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(QDir{dir.path()}.entryList(QDir::Files), QStringList{"kept.json"}) << "no temporary file left";

        // The caller's own save file, opened before the bytes are known.
        QSaveFile own{path};
        // A QSaveFile writes to a temporary file and replaces the target on commit, so opening it
        // leaves the old contents in place.
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        {
            qvtest::FileSizeLimit const full{1000};
            EXPECT_FALSE(commitWhole(own, bigger, &error));
        }
        EXPECT_EQ(error, qt_error_string(EFBIG));
        EXPECT_EQ(fileBytes(path), old);

        EXPECT_TRUE(writeFileWhole(path, bigger, &error)) << error.toStdString();
        EXPECT_EQ(fileBytes(path), bigger);
        // Puts the old contents back, since the next size expects to find them after its failed
        // writes.
        ASSERT_TRUE(writeFileWhole(path, old));
    }
    QString error;
    // The parent folder does not exist, so the write must fail with a message; the folder is not
    // created on demand.
    EXPECT_FALSE(writeFileWhole(dir.filePath("missing/file.json"), old, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(MoveAside, TheFileTakesADatedNameNeverAnotherFilesName)
{
    QTemporaryDir dir;
    QString const path = dir.filePath("inbox.db3");
    QStringList kept;
    for (char const *contents : {"first", "second"}) {
        QFile f{path};
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();
        // Both rounds move the same path, normally within one second, so the time stamp alone
        // would give the same name twice. The optional "-1" style suffix in the pattern below
        // keeps the names apart.
        kept << moveAside(path);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(fileBytes(kept.last()), QByteArray{contents});
    }
    EXPECT_TRUE(QRegularExpression{R"(/inbox\.db3\.bak-\d{8}T\d{6}Z(-\d+)?$)"}.match(kept.first()).hasMatch())
        << kept.first().toStdString();
    EXPECT_NE(kept.first(), kept.last());
    EXPECT_TRUE(moveAside(path).isEmpty()); // nothing there to move
}

TEST(ProcessThread, ReplacingAndDestroyingEndTheHeldProcess)
{
    auto start_sleeper = [] {
        auto *p = new QProcess;
        // Sixty seconds is far longer than the test needs, so a sleeper that is gone was ended and
        // did not run out by itself.
        p->start("sleep", {"60"});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    };
    // Signal 0 delivers nothing and just tests whether the process exists. A killed child that has
    // not been reaped still exists, so this also checks that it was waited for.
    auto gone = [](qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0; };

    qint64 first = 0, second = 0;
    {
        ProcessThread thread;
        QProcess *p = start_sleeper();
        // The id is read before the process is handed over, because the QProcess object may no
        // longer exist when the id is checked.
        first = p->processId();
        thread.setProcess(p, 10000);
        EXPECT_EQ(p->thread(), &thread);
        QProcess *q = start_sleeper();
        second = q->processId();
        thread.setProcess(q, 0); // the first does not finish in 0 ms: closed
        EXPECT_TRUE(gone(first));
        // Replacing must end the old process and leave the new one running.
        EXPECT_FALSE(gone(second));
    }
    EXPECT_TRUE(gone(second)); // the destructor ended it

    // A process that finishes in time is simply deleted.
    ProcessThread thread;
    auto *quick = new QProcess;
    quick->start("true");
    ASSERT_TRUE(quick->waitForStarted(10000));
    thread.setProcess(quick, 10000);
    // Passing null replaces the held process with none; the timeout applies to the one being let
    // go, and "true" exits at once.
    thread.setProcess(nullptr, 10000);
}

namespace {
struct Fired
{
    int press = 0, dbl = 0, enter = 0, escape = 0;
    bool operator==(Fired const &) const = default;
};

// Lets a failed comparison print the four counters by name instead of raw bytes.
std::ostream &operator<<(std::ostream &os, Fired const &f)
{
    return os << "press " << f.press << " dbl " << f.dbl << " enter " << f.enter << " escape " << f.escape;
}
} // namespace

TEST(EventFilters, EachFiresOnlyOnItsOwnEvent)
{
    QLineEdit edit;
    Fired fired;
    // The callbacks capture this by reference, so changing it later switches the answer of all
    // four filters at once.
    bool consume = true;
    // Qt runs the filter installed last first, so a press reaches this one after the other three
    // have let it pass. The line edit is the parent and deletes the filters.
    edit.installEventFilter(new EventFilter::MouseButtonPress{&edit, [&](QMouseEvent *) {
                                                                  ++fired.press;
                                                                  return consume;
                                                              }});
    edit.installEventFilter(new EventFilter::MouseButtonDblClick{&edit, [&](QMouseEvent *) {
                                                                     ++fired.dbl;
                                                                     return consume;
                                                                 }});
    edit.installEventFilter(new EventFilter::EnterKeyPress{&edit, [&](QKeyEvent *) {
                                                               ++fired.enter;
                                                               return consume;
                                                           }});
    edit.installEventFilter(new EventFilter::EscapeKeyPress{&edit, [&](QKeyEvent *) {
                                                                ++fired.escape;
                                                                return consume;
                                                            }});
    QPointF const at{5, 5};
    auto mouse = [&](QEvent::Type t) {
        QMouseEvent e{t, at, edit.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
        // sendEvent() runs the filters before it returns, so the counters can be read right away
        // and the event may live on the stack.
        QCoreApplication::sendEvent(&edit, &e);
    };
    auto key = [&](QEvent::Type t, int k) {
        QKeyEvent e{t, k, Qt::NoModifier};
        QCoreApplication::sendEvent(&edit, &e);
    };
    struct Case
    {
        char const *what;
        std::function<void()> send;
        Fired expected;
    };
    Case const cases[] = {
        {"press", [&] { mouse(QEvent::MouseButtonPress); }, {1, 0, 0, 0}},
        {"release", [&] { mouse(QEvent::MouseButtonRelease); }, {}},
        {"double click", [&] { mouse(QEvent::MouseButtonDblClick); }, {0, 1, 0, 0}},
        {"move", [&] { mouse(QEvent::MouseMove); }, {}},
        {"return", [&] { key(QEvent::KeyPress, Qt::Key_Return); }, {0, 0, 1, 0}},
        {"enter", [&] { key(QEvent::KeyPress, Qt::Key_Enter); }, {0, 0, 1, 0}},
        {"escape", [&] { key(QEvent::KeyPress, Qt::Key_Escape); }, {0, 0, 0, 1}},
        {"escape release", [&] { key(QEvent::KeyRelease, Qt::Key_Escape); }, {}},
        {"return release", [&] { key(QEvent::KeyRelease, Qt::Key_Return); }, {}},
        {"letter", [&] { key(QEvent::KeyPress, Qt::Key_A); }, {}},
        {"space", [&] { key(QEvent::KeyPress, Qt::Key_Space); }, {}},
    };
    for (auto const &c : cases) {
        // Counters start from zero for each row, so a row with {} proves that no filter fired.
        fired = {};
        c.send();
        EXPECT_EQ(fired, c.expected) << c.what;
    }

    // The callback's answer decides whether the widget sees the event.
    QSignalSpy returns{&edit, &QLineEdit::returnPressed};
    key(QEvent::KeyPress, Qt::Key_Return);
    // While the callback returns true the key never reaches the line edit, hence no signal. After
    // the switch to false the same key gets through and the count becomes 1.
    EXPECT_EQ(returns.count(), 0);
    consume = false;
    key(QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
}

namespace {
// Makes eventFilter() public here, so a test can call it directly without installing the filter on
// an object.
struct ExposedEscape : EventFilter::EscapeKeyPress
{
    using EscapeKeyPress::EscapeKeyPress;
    using EscapeKeyPress::eventFilter;
};
} // namespace

TEST(EventFilters, EmptyCallbackIsAProgrammingError)
{
    // The empty braces give an empty std::function. Calling the filter directly lets the exception
    // reach EXPECT_THROW without passing through Qt's event delivery.
    ExposedEscape filter{nullptr, {}};
    QKeyEvent escape{QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier};
    QKeyEvent letter{QEvent::KeyPress, Qt::Key_B, Qt::NoModifier};
    EXPECT_FALSE(filter.eventFilter(nullptr, &letter)); // not its event: the callback is not called
    EXPECT_THROW(filter.eventFilter(nullptr, &escape), std::bad_function_call);
}
