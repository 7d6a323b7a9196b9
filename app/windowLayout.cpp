// The window on its screen: the least size it asks for, the first start's size, place and panes,
// and a stored size that no longer fits the screen.
#include "MessagePanel.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// The received text's pane and the activity area at a first start, where the screen has room.
constexpr int kTextPaneWidth = 600;
constexpr int kActivityHeight = 400;
// The waterfall at a first start and after a reset shows every offset the operator may pick.
constexpr int kSpanLow = 0;
constexpr int kSpanHigh = 3000;

// How much wider (or narrower) the table's viewport must be to show the headers of its shown
// columns whole, with room for a vertical scroll bar once rows come. A last section that stretches counts at
// its header's width, the others at least at the width they have.
int extraWidthForColumns(QTableView const *table)
{
    auto const *header = table->horizontalHeader();
    int last = -1;
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i))
            last = i;
    int columns = 0;
    for (int i = 0; i <= last; ++i) {
        if (header->isSectionHidden(i))
            continue;
        int const hint = std::max(header->sectionSizeHint(i), header->minimumSectionSize());
        columns += i == last && header->stretchLastSection() ? hint : std::max(hint, header->sectionSize(i));
    }
    int const bar = table->verticalScrollBar()->isVisible()
                        ? 0
                        : table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    return columns + bar - table->viewport()->width();
}

// How much taller (or shorter) a scroll area's viewport must be to show its contents whole.
int extraHeightForContents(QScrollArea const *area)
{
    if (!area || !area->widget())
        return 0;
    int const wanted = std::max(area->widget()->minimumSizeHint().height(), area->widget()->minimumHeight());
    return wanted - area->viewport()->height();
}

int leastHeight(QWidget const *row) { return std::max(row->minimumHeight(), row->minimumSizeHint().height()); }

} // namespace

QSize UI_Constructor::screenRoom() const
{
    QScreen const *s = screen();
    if (!s)
        return QSize{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QMargins const frame = frameMarginsOrGuess(this);
    return s->availableGeometry().size().shrunkBy(frame);
}

QSize UI_Constructor::leastWindowSize() const
{
    QSize const wanted = layout() ? layout()->totalMinimumSize().expandedTo(kLeastWindowSize) : kLeastWindowSize;
    // On a screen smaller than that (a small screen, or a large scale) the window still fits it.
    return wanted.boundedTo(screenRoom());
}

bool UI_Constructor::roomForInboxBeside() const
{
    int const chrome = width() - centralWidget()->width() -
                       (m_messageDock->isVisible() && !m_messageDock->isFloating() ? m_messageDock->width() : 0);
    return centralWidget()->minimumSizeHint().width() + chrome + m_messageDock->minimumSizeHint().width() +
               style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this) <=
           screenRoom().width();
}

bool UI_Constructor::floatInboxWithoutRoom()
{
    if (!m_messageDock || !m_messageDock->isVisible() || m_messageDock->isFloating() ||
        dockWidgetArea(m_messageDock) == Qt::BottomDockWidgetArea || roomForInboxBeside())
        return false;
    // Beside the central area it would squeeze the window's controls: a window of its own.
    m_messageDock->setFloating(true);
    if (QScreen const *s = screen()) {
        QRect const room = s->availableGeometry();
        QSize const size = m_messageDock->sizeHint().boundedTo(room.size() * 3 / 4);
        m_messageDock->setGeometry(
            QRect{room.topLeft() + QPoint{room.width() - size.width(), room.height() - size.height()} / 2, size});
    }
    return true;
}

void UI_Constructor::fitToScreen()
{
    QScreen const *s = screen();
    if (!s || isMaximized() || isFullScreen())
        return;
    QRect const room = s->availableGeometry();
    QSize const size = this->size().boundedTo(screenRoom());
    if (size != this->size())
        resize(size);
    QRect const frame = frameGeometry();
    if (!room.contains(frame))
        move(keptInside(frame, room).topLeft());
}

QPoint UI_Constructor::centredFramePosition() const
{
    QScreen const *s = screen();
    if (!s)
        return pos();
    QMargins const frame = frameMarginsOrGuess(this);
    QSize const outer = size().grownBy(frame);
    QRect const room = s->availableGeometry();
    return room.topLeft() + QPoint{(room.width() - outer.width()) / 2, (room.height() - outer.height()) / 2};
}

void UI_Constructor::applyFirstStartLayout()
{
    // Measured in the fonts the window shows (else set on the first pass of the event loop).
    initialize_fonts();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
    // What each pane needs beyond the size it has from the form: the tables' and the inbox's
    // columns whole, the waterfall's Control panel whole.
    int const bandNeed = ui->tableWidgetRXAll->width() + extraWidthForColumns(ui->tableWidgetRXAll);
    int const callNeed = ui->tableWidgetCalls->width() + extraWidthForColumns(ui->tableWidgetCalls);
    bool dockBeside = m_messageDock && m_messageDock->isVisible() && !m_messageDock->isFloating() &&
                      dockWidgetArea(m_messageDock) != Qt::BottomDockWidgetArea;
    int dockWidth = 0, dockNeed = 0, dockLeast = 0;
    if (dockBeside) {
        dockWidth = m_messageDock->width();
        auto const *inbox = m_messagePanel->findChild<QTableView *>();
        dockNeed = dockWidth + (inbox ? extraWidthForColumns(inbox) : 0);
        dockLeast = m_messageDock->minimumSizeHint().width();
    }
    auto const *controls = m_wideGraph->findChild<QWidget *>(QStringLiteral("controlTab"));
    int const bottomNeed =
        ui->frame_5->height() + extraHeightForContents(controls ? controls->findChild<QScrollArea *>() : nullptr);

    auto *across = ui->textHorizontalSplitter;
    int const handles = 2 * across->handleWidth();
    int const chromeWidth = width() - across->width() - dockWidth; // margins and the dock's separator
    int const centralLeast = centralWidget()->minimumSizeHint().width();
    int const centralChrome = centralWidget()->width() - across->width();

    auto *main = ui->mainSplitter;
    int const top = leastHeight(ui->logHorizontalWidget);
    int const macros = leastHeight(ui->macroHorizonalWidget);
    int const chromeHeight = height() - main->height() + 3 * main->handleWidth() + top + macros;

    QSize const room = screenRoom();
    QSize const least = leastWindowSize();
    int const wantedWidth = chromeWidth + handles + bandNeed + kTextPaneWidth + callNeed + dockNeed;
    int const wantedHeight = chromeHeight + bottomNeed + kActivityHeight;
    QSize const size{std::clamp(wantedWidth, least.width(), std::max(least.width(), room.width())),
                     std::clamp(wantedHeight, least.height(), std::max(least.height(), room.height()))};

    // Short of room the received text gives way first, down to what it needs itself, then the
    // inbox down to its least width; the central area keeps what it needs.
    int const textLeast = std::max(ui->textVerticalSplitter->minimumSizeHint().width(), kTextPaneWidth * 2 / 5);
    if (dockBeside && !roomForInboxBeside()) {
        // No room beside the central area: the inbox waits in the View menu.
        m_messageDock->hide();
        dockBeside = false;
        dockWidth = 0;
    }
    if (dockBeside) {
        int const spare = size.width() - chromeWidth - handles - bandNeed - callNeed - textLeast;
        dockWidth = std::clamp(spare, dockLeast, std::max(dockLeast, dockNeed));
        dockWidth = std::max(dockLeast, std::min(dockWidth, size.width() - chromeWidth - centralChrome - centralLeast));
    }
    int const panes = size.width() - chromeWidth - handles - dockWidth - centralChrome;
    int const text = std::max(0, panes - bandNeed - callNeed);
    // The activity area keeps at least two fifths of the rows' height.
    int const rows = size.height() - chromeHeight;
    int const bottom = std::min(bottomNeed, rows * 3 / 5);

    resize(size);
    move(centredFramePosition());
    m_centreOnFramePending = true;
    watchForFrame(kFrameWatchTries);
    layout()->activate(); // the docks and the central area take the new size now
    if (dockBeside) {
        resizeDocks({m_messageDock}, {dockWidth}, Qt::Horizontal);
        layout()->activate();
    }
    main->setSizes({top, rows - bottom, macros, bottom});
    across->setSizes({bandNeed, text, callNeed});
    int const v = ui->textVerticalSplitter->height();
    ui->textVerticalSplitter->setSizes({v / 2, v / 2});
    if (!m_wideGraph->scaleStored())
        m_wideGraph->showSpan(kSpanLow, kSpanHigh);
}

void UI_Constructor::showDefaultWaterfallSpan() { m_wideGraph->showSpan(kSpanLow, kSpanHigh); }

// A window manager frames the window once it shows and need not move it as it does (the window
// then gets no move event): the frame is looked for a while (2 s) until it is known.
void UI_Constructor::watchForFrame(int triesLeft)
{
    centreOnKnownFrame();
    if (m_centreOnFramePending && triesLeft > 0)
        QTimer::singleShot(50, this, [this, triesLeft] { watchForFrame(triesLeft - 1); });
}

// Once the window manager has framed the window, a first start's window is centred by its real
// frame (it was placed with a guess of the frame before).
void UI_Constructor::centreOnKnownFrame()
{
    if (!m_centreOnFramePending || !windowHandle() || windowHandle()->frameMargins().isNull())
        return;
    m_centreOnFramePending = false;
    QPoint const wanted = centredFramePosition();
    if (pos() != wanted)
        move(wanted);
}
