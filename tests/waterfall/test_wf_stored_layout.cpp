// The waterfall window's stored layout ("WideGraph/SplitState", "WideGraph/geometry"): a damaged
// blob is dropped with one warning in the window's log category and the window opens with its
// default layout; a good one comes back as it was saved.
#include "CPlotter.h"
#include "DriftingDateTime.h"
#include "WideGraph.h"
#include "artifacts.h"
#include "layout_blobs.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QDataStream>
#include <QFile>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The settings file of the report: 94 bytes whose splitter state lays the window out some
// million pixels wide (a negative first size, a handle width of 4,483,391 px, cut short).
QByteArray const kReportedFile = QByteArray::fromHex(
    "5b5769646547726170685d0a53706c697453746174653d40427974654172726179285c305c305c305c7866665c305c305c305c78315c30"
    "5c305c305c78325c7866665c5c78665c665c7866665c7866665c7866665c305c305c5144693f29");

using qvtest::geometryBlob;
using qvtest::splitterState;

// Equality covers the pane sizes, the handle width and the window size together, so one comparison
// with the defaults also catches a damaged value that got through in just one of the three.
struct Layout
{
    QList<int> sizes;
    int handle;
    QSize size;
    bool operator==(Layout const &) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Layout; without it the failure would show raw bytes.
void PrintTo(Layout const &l, std::ostream *os)
{
    *os << "sizes";
    for (int v : l.sizes)
        *os << ' ' << v;
    *os << ", handle " << l.handle << ", window " << l.size.width() << " x " << l.size.height();
}

class StoredLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        ASSERT_TRUE(dir.isValid());
    }

    QString ini() const { return dir.filePath("settings.ini"); }

    // Opens the window on the settings file as it stands, shows it and reads its layout.
    Layout open()
    {
        // The window holds a plain pointer to the settings, so it has to go before the settings
        // object is replaced.
        window.reset();
        settings = std::make_unique<QSettings>(ini(), QSettings::IniFormat);
        window = std::make_unique<WideGraph>(settings.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // the splitter has laid its widgets out
        qvtest::waitFor([&] { return splitter()->sizes().value(0) > 0; });
        return current();
    }

    QSplitter *splitter() const { return window->findChild<QSplitter *>("splitter"); }
    Layout current() const { return {splitter()->sizes(), splitter()->handleWidth(), window->size()}; }

    // Measures the layout on this machine instead of assuming pixel values. The file is removed
    // only after both objects are gone, as a QSettings being destroyed writes its pending changes
    // and could create it again. The window stays open for the caller.
    Layout defaults()
    {
        window.reset();
        settings.reset();
        QFile::remove(ini());
        return open();
    }

    // Leaves a file with this single key. The temporary QSettings writes it to disk when it is
    // destroyed at the end of the statement, so open() finds it there.
    void store(QString const &key, QByteArray const &value)
    {
        window.reset();
        settings.reset();
        QFile::remove(ini());
        QSettings{ini(), QSettings::IniFormat}.setValue(key, value);
    }

    // Members are destroyed in reverse order: the window first, then the settings it points to,
    // and the directory with the file last.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WideGraph> window;
};

TEST_F(StoredLayout, TheReportedFileOpensWithTheDefaultLayout)
{
    ASSERT_EQ(94, kReportedFile.size());
    auto const expected = defaults();
    // Both are closed before the raw bytes go in, so that no late write of theirs can replace the
    // file under test.
    window.reset();
    settings.reset();
    {
        QFile file{ini()};
        ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
        file.write(kReportedFile);
    }
    // The capture starts after defaults() has run, so it counts only what opening the damaged file
    // logs.
    qvtest::LogCapture log;
    EXPECT_EQ(expected, open());
    EXPECT_EQ(1, log.count("", "widegraph.zel", QtWarningMsg)) << log.all().toStdString();
    EXPECT_EQ(1, log.count("WideGraph/SplitState: stored splitter state dropped", "widegraph.zel"))
        << log.all().toStdString();
    qvtest::saveScreenshot(window.get(), "waterfall_after_damaged_layout");
}

TEST_F(StoredLayout, DamagedSplitterStatesAreDroppedWithOneWarning)
{
    auto const expected = defaults();
    auto const good = splitterState({300, 200});
    struct Case
    {
        char const *name;
        QByteArray state;
        char const *reason;
    };
    // Each row spoils one property and names the reason expected for it. The huge sizes add up to
    // 2,000,000,300, which still fits a 32-bit int, so a limit has to catch them rather than an
    // overflow. In QSplitter's format 16 bytes end after the first of the two sizes, and dropping
    // the last 5 removes the orientation and the flag behind it.
    Case const cases[]{
        {"handle width 5326959", splitterState({300, 200}, 5'326'959), "handle width is 5326959 px"},
        {"handle width 20000", splitterState({300, 200}, 20'000), "handle width is 20000 px"},
        {"zero handles", splitterState({300, 200}, 0), "handle width is 0 px"},
        {"no widgets", splitterState({}), "lays out no widgets"},
        {"three widgets", splitterState({300, 200, 100}), "for 3 widgets, not 2"},
        {"huge sizes", splitterState({300, 2'000'000'000}), "add up to"},
        {"negative size", splitterState({-300, 200}), "size of -300 px"},
        {"wrong version", splitterState({300, 200}, -1, Qt::Horizontal, 7), "unknown version 7"},
        {"no splitter state", splitterState({300, 200}, -1, Qt::Horizontal, 1, 0x4242), "no splitter state"},
        {"turned", splitterState({300, 200}, -1, Qt::Vertical), "orientation is not the splitter's"},
        {"orientation 9", splitterState({300, 200}, -1, 9), "orientation 9"},
        {"cut in the sizes", good.left(16), "cut short"},
        {"cut before the orientation", good.left(good.size() - 5), "cut short"},
        {"bytes after its end", good + "xyz", "3 bytes follow its end"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        store("WideGraph/SplitState", c.state);
        qvtest::LogCapture log;
        EXPECT_EQ(expected, open());
        EXPECT_EQ(1, log.count("", "widegraph.zel", QtWarningMsg)) << log.all().toStdString();
        EXPECT_EQ(1, log.count(c.reason, "widegraph.zel")) << log.all().toStdString();
    }
}

// The same contract as for the splitter state: one warning, the matching reason, and a layout
// equal to the default in every part.
TEST_F(StoredLayout, DamagedGeometriesAreDroppedWithOneWarning)
{
    auto const expected = defaults();
    for (auto const &c : qvtest::damagedGeometries()) {
        SCOPED_TRACE(c.name);
        store("WideGraph/geometry", c.blob);
        qvtest::LogCapture log;
        EXPECT_EQ(expected, open());
        EXPECT_EQ(1, log.count("", "widegraph.zel", QtWarningMsg)) << log.all().toStdString();
        EXPECT_EQ(1, log.count(c.reason, "widegraph.zel")) << log.all().toStdString();
    }
}

TEST_F(StoredLayout, AGoodLayoutComesBackAsSaved)
{
    auto const expected = defaults();
    window->resize(expected.size + QSize{60, -40});
    auto const sizes = splitter()->sizes();
    // Moves 150 px from the first pane to the second. The splitter may limit the request, so the
    // layout read back afterwards is the reference, not the numbers asked for.
    splitter()->setSizes({sizes[0] - 150, sizes[1] + 150});
    ASSERT_TRUE(qvtest::waitFor([&] { return splitter()->sizes() != sizes; }));
    auto const saved = current();
    // If the changed layout equalled the default, the comparison below would pass without anything
    // having been restored.
    ASSERT_NE(expected, saved);
    window->saveSettings();
    qvtest::LogCapture log;
    EXPECT_EQ(saved, open());
    EXPECT_EQ(0, log.count("", "widegraph.zel", QtWarningMsg)) << log.all().toStdString();
}

} // namespace
