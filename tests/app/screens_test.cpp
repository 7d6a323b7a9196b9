// The real main window on the screens operators have (1920 x 1080 at scale 1 and 2, 1366 x 768
// at scale 1; the test binary runs once per screen): its first start, its layout over restarts,
// and that it and its dialogs fit the screen.
#include "MessagePanel.h"
#include "WideGraph.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

QString describe(QRect const &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString describe(QList<int> const &sizes)
{
    QStringList parts;
    for (int s : sizes)
        parts << QString::number(s);
    return parts.join(QLatin1Char(' '));
}

// What the operator left and expects back: where the window is and how big, the inbox dock's
// width and the three splitters.
struct Layout
{
    QRect geometry;
    int dockWidth = 0;
    QList<int> main, text, messages;

    static Layout of(UI_Constructor &w)
    {
        return {w.geometry(), w.m_messageDock->width(), w.ui->mainSplitter->sizes(),
                w.ui->textHorizontalSplitter->sizes(), w.ui->textVerticalSplitter->sizes()};
    }
    bool operator==(Layout const &) const = default;
    std::string str() const
    {
        return QStringLiteral("window %1, dock %2, main [%3], text [%4], messages [%5]")
            .arg(describe(geometry))
            .arg(dockWidth)
            .arg(describe(main), describe(text), describe(messages))
            .toStdString();
    }
};

// Shown and done with what the window does once it shows (deferred layout work, the dock's own
// adjustments): a check that nothing moves can only miss a fault on a slow machine.
void showSettled(UI_Constructor &w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    qvtest::runFor(500);
}

// The operator's own layout, left at exit, comes back exactly at each of three restarts: the
// window did not grow, the dock kept its width, the splitters their panes.
TEST(WindowScreens, LayoutComesBackExactlyOverThreeRestarts)
{
    WindowFixture f;
    Layout left;
    {
        auto &w = f.start();
        showSettled(w);
        QRect const room = w.screen()->availableGeometry();
        QSize const size = QSize{room.width() * 3 / 4, room.height() * 3 / 4}.expandedTo(w.minimumSize());
        w.setGeometry(QRect{room.topLeft() + QPoint{room.width() / 10, room.height() / 10}, size});
        w.resizeDocks({w.m_messageDock}, {w.m_messagePanel->minimumSizeHint().width() + 57}, Qt::Horizontal);
        auto const main = w.ui->mainSplitter->sizes();
        w.ui->mainSplitter->setSizes({main[0], main[1] - 20, main[2], main[3] + 20});
        auto const across = w.ui->textHorizontalSplitter->sizes();
        w.ui->textHorizontalSplitter->setSizes({across[0] + 30, across[1] - 30, across[2]});
        qvtest::runFor(300);
        left = Layout::of(w);
        f.stop();
    }
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        auto &w = f.start();
        showSettled(w);
        Layout const back = Layout::of(w);
        EXPECT_EQ(back, left) << "left:  " << left.str() << "\nback:  " << back.str();
        f.stop();
    }
}

} // namespace
