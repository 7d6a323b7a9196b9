// Checks of stored layout blobs: what the toolkit itself writes passes and restores; cut,
// damaged and implausible blobs are refused with a reason, leave the target as it was and are
// reported once in the owner's category; whatever passes restores to a plausible layout.
#include "LayoutState.h"
#include "log_capture.h"

#include <QDataStream>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

// Failed comparisons print a QString as its text (found by argument lookup, so not in the
// anonymous namespace).
void PrintTo(QString const &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {
Q_LOGGING_CATEGORY(ownerLog, "layoutowner.zel", QtWarningMsg)

using LayoutState::checkGeometry;
using LayoutState::checkHeaderState;
using LayoutState::checkMainWindowState;
using LayoutState::checkSplitterState;

void settle(QWidget &w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

std::unique_ptr<QSplitter> makeSplitter(Qt::Orientation o, int widgets)
{
    auto s = std::make_unique<QSplitter>(o);
    for (int i = 0; i < widgets; ++i)
        s->addWidget(new QLabel(QString::number(i)));
    s->resize(400, 300);
    return s;
}

QDockWidget *addDock(QMainWindow &w, char const *name, Qt::DockWidgetArea area)
{
    auto *d = new QDockWidget(name);
    d->setObjectName(name);
    d->setWidget(new QLabel(name));
    w.addDockWidget(area, d);
    return d;
}

// A main window with a central widget, docks on both sides, one tabbed onto another, one split
// off, and tool bars on two lines and the left.
struct Station
{
    QMainWindow window;
    QDockWidget *a, *b, *c, *d;
    QToolBar *top, *second, *left;
    Station()
    {
        window.setCentralWidget(new QLabel("central"));
        a = addDock(window, "A", Qt::LeftDockWidgetArea);
        b = addDock(window, "B", Qt::LeftDockWidgetArea);
        c = addDock(window, "C", Qt::RightDockWidgetArea);
        d = addDock(window, "D", Qt::RightDockWidgetArea);
        window.splitDockWidget(a, b, Qt::Vertical);
        window.tabifyDockWidget(c, d);
        top = window.addToolBar("top");
        top->setObjectName("top");
        top->addAction("one");
        window.addToolBarBreak();
        second = window.addToolBar("second");
        second->setObjectName("second");
        second->addAction("two");
        left = new QToolBar("left");
        left->setObjectName("left");
        left->addAction("three");
        window.addToolBar(Qt::LeftToolBarArea, left);
        window.resize(700, 500);
    }
};

// Real blobs of every kind, as the toolkit writes them.
struct Blob
{
    std::string name;
    QByteArray data;
    std::function<QString(QByteArray const &)> check;
};

std::vector<Blob> realBlobs()
{
    std::vector<Blob> out;
    auto const splitter = [](QByteArray const &b) { return checkSplitterState(b); };
    for (auto o : {Qt::Horizontal, Qt::Vertical})
        for (int n : {1, 3}) {
            auto s = makeSplitter(o, n);
            settle(*s);
            out.push_back({"splitter", s->saveState(), splitter});
            s->setHandleWidth(7);
            out.push_back({"splitter with a handle width", s->saveState(), splitter});
        }
    {
        // Panes with the largest stretch factor, never moved: the state holds each one's size
        // hint times 255, far more than the screens hold.
        auto s = makeSplitter(Qt::Horizontal, 0);
        for (int i = 0; i < 3; ++i) {
            auto *pane = new QLabel(QStringLiteral("a pane of the splitter"));
            QSizePolicy policy = pane->sizePolicy();
            policy.setHorizontalStretch(LayoutState::kMaxStretch);
            pane->setSizePolicy(policy);
            s->addWidget(pane);
        }
        settle(*s);
        out.push_back({"splitter with stretch factors", s->saveState(), splitter});
    }
    {
        QWidget w;
        w.setGeometry(60, 80, 500, 300);
        settle(w);
        out.push_back({"geometry", w.saveGeometry(), checkGeometry});
    }
    auto const main = [](QByteArray const &b) { return checkMainWindowState(b, 3); };
    {
        QMainWindow empty;
        settle(empty);
        out.push_back({"empty main window", empty.saveState(3), main});
        Station station;
        settle(station.window);
        out.push_back({"main window", station.window.saveState(3), main});
        station.c->setFloating(true);
        station.c->setGeometry(40, 50, 220, 160);
        station.second->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        station.second->move(300, 200);
        station.second->show();
        out.push_back({"main window with floating parts", station.window.saveState(3), main});
    }
    auto const header = [](QByteArray const &b) { return checkHeaderState(b); };
    {
        QStandardItemModel model(3, 4);
        QTableView table;
        table.setModel(&model);
        settle(table);
        out.push_back({"header", table.horizontalHeader()->saveState(), header});
        auto *h = table.horizontalHeader();
        h->resizeSection(1, 230);
        h->moveSection(0, 3);
        h->hideSection(2);
        h->setSortIndicator(1, Qt::DescendingOrder);
        out.push_back({"changed header", h->saveState(), header});
        out.push_back({"vertical header", table.verticalHeader()->saveState(), header});
    }
    return out;
}

TEST(LayoutState, WhatTheToolkitWritesPassesAndEveryCutIsRefused)
{
    for (auto const &blob : realBlobs()) {
        SCOPED_TRACE(blob.name);
        EXPECT_EQ(QString{}, blob.check(blob.data));
        for (qsizetype n = 0; n < blob.data.size(); ++n)
            EXPECT_NE(QString{}, blob.check(blob.data.left(n))) << "cut to " << n << " bytes";
        EXPECT_NE(QString{}, blob.check(blob.data + QByteArray(17, '\0'))) << "with bytes after it";
    }
}

// Replaces the 32-bit big-endian number at `at`.
QByteArray patched(QByteArray b, qsizetype at, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((quint32(value) >> (24 - 8 * i)) & 0xff);
    return b;
}

// Where the fields after a dock's name begin: name in UTF-16 with its length, then the flags.
qsizetype afterDockName(QByteArray const &state, QString const &name)
{
    QByteArray key;
    QDataStream s{&key, QIODevice::WriteOnly};
    s.setVersion(QDataStream::Qt_5_0);
    s << name;
    auto const at = state.indexOf(key);
    return at < 0 ? -1 : at + key.size() + 1;
}

TEST(LayoutState, ImplausibleMainWindowStatesAreRefused)
{
    Station station;
    settle(station.window);
    auto const docked = station.window.saveState(3);
    station.c->setFloating(true);
    station.c->setGeometry(40, 50, 220, 160);
    auto const floating = station.window.saveState(3);
    auto const a = afterDockName(docked, "A"), c = afterDockName(floating, "C");
    ASSERT_GT(a, 0);
    ASSERT_GT(c, 0);
    struct Case
    {
        char const *name;
        QByteArray state;
        int version;
        char const *reason;
    };
    Case const cases[]{
        {"floating dock a million pixels wide", patched(floating, c + 8, 1'000'000), 3, "floating dock of 1000000"},
        {"floating dock without height", patched(floating, c + 12, 0), 3, "floating dock of 220 x 0"},
        {"floating dock far away", patched(floating, c, -900'000'000), 3, "floating dock at -900000000"},
        {"docked size of a million", patched(docked, a + 4, 1'000'000), 3, "dock size of 1000000"},
        {"negative dock position", patched(docked, a, -7), 3, "dock position of -7"},
        {"other version", docked, 4, "version 3, not 4"},
        {"no window state", patched(docked, 0, 0x42), 3, "no window state"},
        {"unknown part", docked.left(8) + char(0x77) + docked.mid(9), 3, "unknown part"},
    };
    for (auto const &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(checkMainWindowState(k.state, k.version).contains(k.reason))
            << checkMainWindowState(k.state, k.version).toStdString();
    }
}

TEST(LayoutState, ImplausibleHeaderStatesAreRefused)
{
    QStandardItemModel model(2, 3);
    QTableView table;
    table.setModel(&model);
    settle(table);
    auto *h = table.horizontalHeader();
    h->resizeSection(1, 0x234);
    auto const good = h->saveState();
    auto const at = good.indexOf(QByteArray::fromHex("00000234"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(QString{}, checkHeaderState(good, h));
    EXPECT_TRUE(checkHeaderState(patched(good, at, 5'000'000)).contains("section of 5000000 px"));
    EXPECT_TRUE(checkHeaderState(patched(good, at, -3)).contains("section of -3 px"));
    EXPECT_TRUE(checkHeaderState(good, table.verticalHeader()).contains("orientation"));
    EXPECT_TRUE(checkHeaderState(patched(good, 4, 5)).contains("unknown version 5"));
}

// The restore helpers: one warning naming the key, the target untouched; nothing stored is no
// news; a good blob is restored.
TEST(LayoutState, RestoreWarnsOnceAndKeepsTheDefault)
{
    auto splitter = makeSplitter(Qt::Horizontal, 2);
    settle(*splitter);
    splitter->setSizes({100, 290});
    auto const before = splitter->saveState();
    auto damaged = before;
    damaged[damaged.size() - 10] = char(0x7f); // the handle width's top byte

    qvtest::LogCapture log;
    EXPECT_FALSE(LayoutState::restoreSplitterState(splitter.get(), {}, ownerLog(), "Owner/Split"));
    EXPECT_EQ(0, log.count("", "layoutowner.zel"));
    EXPECT_FALSE(LayoutState::restoreSplitterState(splitter.get(), damaged, ownerLog(), "Owner/Split"));
    EXPECT_EQ(1, log.count("Owner/Split: stored splitter state dropped (its handle width is", "layoutowner.zel",
                           QtWarningMsg))
        << log.all().toStdString();
    EXPECT_EQ(1, log.count("", "layoutowner.zel"));
    EXPECT_EQ(before, splitter->saveState());

    Station station;
    settle(station.window);
    auto const layout = station.window.saveState(1);
    log.clear();
    EXPECT_FALSE(
        LayoutState::restoreMainWindowState(&station.window, patched(layout, 0, 1), 1, ownerLog(), "Owner/State"));
    EXPECT_EQ(1, log.count("Owner/State: stored window state dropped", "layoutowner.zel")) << log.all().toStdString();
    EXPECT_EQ(layout, station.window.saveState(1));
    EXPECT_TRUE(LayoutState::restoreMainWindowState(&station.window, layout, 1, ownerLog(), "Owner/State"));
    EXPECT_TRUE(LayoutState::restoreSplitterState(splitter.get(), before, ownerLog(), "Owner/Split"));
    EXPECT_EQ(1, log.count("", "layoutowner.zel"));
}

// A widget that only ever lived inside another window saves a null normal geometry: restoring
// that is nothing to do and nothing to warn about; the widget keeps its size.
TEST(LayoutState, GeometryOfANeverPlacedWidgetRestoresNothingSilently)
{
    QWidget window;
    auto *inside = new QWidget{&window};
    inside->setGeometry(10, 10, 200, 100);
    window.show();
    auto const unplaced = inside->saveGeometry();
    QWidget target;
    target.resize(321, 123);
    qvtest::LogCapture log;
    EXPECT_FALSE(LayoutState::restoreGeometry(&target, unplaced, ownerLog(), "Owner/geometry"));
    EXPECT_EQ(0, log.count("", "layoutowner.zel")) << log.all().toStdString();
    EXPECT_EQ(target.size(), QSize(321, 123));
    // A real geometry still restores.
    QWidget placed;
    placed.setGeometry(60, 80, 500, 300);
    EXPECT_TRUE(LayoutState::restoreGeometry(&target, placed.saveGeometry(), ownerLog(), "Owner/geometry"));
    EXPECT_EQ(target.size(), QSize(500, 300));
}

// Random damage to real blobs: the check never trips (the sanitizer build watches), and what
// it lets through restores to a layout the screens can hold.
TEST(LayoutState, RandomDamageIsRefusedOrHarmless)
{
    std::mt19937 rng{20240611};
    auto const extent = LayoutState::plausibleExtent();
    int accepted = 0;
    auto target = makeSplitter(Qt::Horizontal, 3);
    for (auto const &blob : realBlobs()) {
        for (int round = 0; round < 1500; ++round) {
            auto b = blob.data;
            auto const edits = 1 + rng() % 4;
            for (unsigned e = 0; e < edits && !b.isEmpty(); ++e) {
                auto const at = qsizetype(rng() % b.size());
                switch (rng() % 3) {
                case 0:
                    b[at] = char(b[at] ^ (1 << (rng() % 8)));
                    break;
                case 1:
                    b[at] = char(rng());
                    break;
                default:
                    b.insert(at, char(rng()));
                }
            }
            if (!blob.check(b).isEmpty())
                continue;
            ++accepted;
            if (blob.name.rfind("splitter", 0) == 0 && checkSplitterState(b, target.get()).isEmpty()) {
                ASSERT_TRUE(target->restoreState(b));
                int total = 0;
                for (int s : target->sizes())
                    total += s;
                EXPECT_LE(total, extent.width());
                EXPECT_LE(target->handleWidth(), LayoutState::kMaxHandleWidth);
            }
        }
    }
    EXPECT_GT(accepted, 0); // harmless changes (a size a little different) do pass
}

} // namespace
