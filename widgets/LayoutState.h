// Checks of stored layout blobs (splitter states, window geometry, main-window states with their
// docks and tool bars, table header states) before they are restored. Qt restores such a blob
// unchecked: a damaged settings file can lay a window out terabytes wide and end the program at
// every start. A blob must parse whole and carry sizes that are plausible for the screens
// present; otherwise it is dropped with one warning in its owner's log category and the default
// layout stays.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QHeaderView;
class QLoggingCategory;
class QMainWindow;
class QSplitter;
class QWidget;

namespace LayoutState {

// Widest splitter handle a stored state may ask for.
inline constexpr int kMaxHandleWidth = 48;
// The largest stretch factor a size policy holds: a splitter pane never moved stores its size
// hint times its factor.
inline constexpr int kMaxStretch = 255;

// The largest width and height a stored size may have: twice the extent of all screens together,
// room for a window that spans screens or was saved on a bigger desk, far from a crash.
QSize plausibleExtent();

// Why a stored blob may not be restored; empty when it may. An empty blob (nothing stored) is
// refused too. Against a target, a splitter state must also match its orientation and number of
// widgets, a header state its orientation. A splitter's sizes may add up to the plausible extent
// times kMaxStretch.
QString checkSplitterState(QByteArray const &state, QSplitter const *target = nullptr);
QString checkGeometry(QByteArray const &geometry);
QString checkMainWindowState(QByteArray const &state, int version = 0);
QString checkHeaderState(QByteArray const &state, QHeaderView const *target = nullptr);

// Restore a blob that passes its check; otherwise keep the current layout and, unless nothing
// was stored, log one warning in `log` naming `what` (e.g. the settings key). True when restored.
bool restoreSplitterState(QSplitter *, QByteArray const &state, QLoggingCategory const &log, QString const &what);
bool restoreGeometry(QWidget *, QByteArray const &geometry, QLoggingCategory const &log, QString const &what);
bool restoreMainWindowState(QMainWindow *, QByteArray const &state, int version, QLoggingCategory const &log,
                            QString const &what);
bool restoreHeaderState(QHeaderView *, QByteArray const &state, QLoggingCategory const &log, QString const &what);

} // namespace LayoutState
