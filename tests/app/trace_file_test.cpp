// The trace file on real files: the line format, appending, trimming, level words, a path that
// cannot be opened, and what reaches the previous handler meanwhile.
#include "TraceFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// It lives at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList seen; // what reached the handler below the trace file

void recordingHandler(QtMsgType, QMessageLogContext const &, QString const &message) { seen << message; }

struct HandlerScope
{
    // Create this before a TraceFile, so that the recording handler is the one the trace finds
    // installed. As the first local of a test it is also destroyed last, after the trace has gone.
    HandlerScope() : previous{qInstallMessageHandler(recordingHandler)} { seen.clear(); }
    ~HandlerScope() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

TEST(TraceFile, LinesAppendedTrimmedWithTheirLevels)
{
    HandlerScope scope;
    QTemporaryDir dir;
    auto const path = dir.filePath("trace.txt");
    {
        // The inner block ends this trace before the next one opens the same path, which is how
        // appending across runs is tested.
        TraceFile trace{path};
        ASSERT_TRUE(trace.isActive());
        qDebug() << "first run";
    }
    {
        TraceFile trace{path};
        qInfo("  information with blanks  \n");
        qWarning("two\nlines");
        qCritical("critical");
    }
    qDebug("after the trace");
    EXPECT_EQ(seen, QStringList{"after the trace"}); // nothing else passed on while tracing

    // The file is read only after both traces are destroyed, so their lines have been written out.
    auto const all = QString::fromUtf8([&] {
        QFile f{path};
        f.open(QFile::ReadOnly);
        return f.readAll();
    }());
    // The dot does not match a line break, so the text group ends with its line. The second line
    // of a message has no time stamp and gives no match of its own, which is why only "two" is
    // expected for the warning.
    QRegularExpression const line{R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\((.*):(\d+)\)(\w+): (.*)$)",
                                  QRegularExpression::MultilineOption};
    struct Expected
    {
        char const *level;
        char const *text;
    };
    std::vector<Expected> const expected{
        {"Debug", "first run"}, {"Critical", "information with blanks"}, {"Warning", "two"}, {"Critical", "critical"}};
    auto it = line.globalMatch(all);
    for (auto const &e : expected) {
        // Stops before next() is called on an iterator with no match left.
        ASSERT_TRUE(it.hasNext()) << all.toStdString();
        auto const m = it.next();
        EXPECT_EQ(m.captured(3), QString::fromLatin1(e.level));
        EXPECT_EQ(m.captured(4), QString::fromLatin1(e.text));
    }
    EXPECT_TRUE(all.contains("two\nlines\n")); // inner line breaks stay
    EXPECT_FALSE(all.contains("after the trace"));
}

TEST(TraceFile, UnopenablePathLeavesLoggingAsItWas)
{
    HandlerScope scope;
    QTemporaryDir dir;
    // The parent folders do not exist, and the last check of the test makes sure that the attempt
    // did not create them.
    TraceFile trace{dir.filePath("missing/folder/trace.txt")};
    EXPECT_FALSE(trace.isActive());
    qWarning("still logged");
    EXPECT_EQ(seen, QStringList{"still logged"});
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

} // namespace
