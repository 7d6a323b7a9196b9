/*
 * Vets the byte blobs in which Qt widgets save their layout before a widget is allowed to restore
 * them. Each check walks its blob field by field through a Reader and returns an empty string to
 * accept it, or the reason to refuse it. The restore functions return false silently when nothing
 * is stored, log a warning and return false when the check refuses, and otherwise pass the blob on
 * and return the widget's own result. Sizes and positions are judged against an extent derived
 * from the current screens, so the same blob can pass on one desktop and fail on another.
 */
#include "LayoutState.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QRect>
#include <QScreen>
#include <QSplitter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace LayoutState {
namespace {

// Markers and versions of the blobs as the toolkit writes them.
constexpr qint32 kSplitterMarker = 0xff;
constexpr qint32 kSplitterNewestVersion = 1;
constexpr quint32 kGeometryMagic = 0x1D9D0CB;
constexpr quint16 kGeometryNewestMajor = 3;
constexpr qint32 kMainWindowMarker = 0xff;
constexpr quint8 kDockAreasMarker = 0xfd;
constexpr quint8 kFloatingTabsMarker = 0xf9;
constexpr quint8 kToolBarsMarker = 0xfc;
constexpr quint8 kSequenceMarker = 0xfc;
constexpr quint8 kTabsMarker = 0xfa;
constexpr quint8 kDockWidgetMarker = 0xfb;
constexpr quint8 kDockFloating = 0x2;
constexpr qint32 kHeaderMarker = 0xff;
constexpr qint32 kHeaderNewestVersion = 0;
// Serves both as the highest number of dock areas and as the bound of their index, which runs from
// 0 to 3.
constexpr int kDockAreas = 4;
constexpr int kMaxItems = 256;  // docks in one area, tool bars in one line, lines
constexpr int kMaxNesting = 16; // of dock areas split into sub-areas
constexpr int kMaxNameLength = 1024;
constexpr int kMaxSections = 1 << 16;

// Reads big-endian fields and remembers the first reason to refuse the blob.
class Reader
{
public:
    explicit Reader(QByteArray const &data, QDataStream::Version version) : data_{data}, in_{data_}
    {
        in_.setVersion(version);
    }

    // After the first failure nothing more is read and each call yields a zero value. Callers can
    // therefore read on without testing every field, but must ask ok() before they judge a value,
    // or a zero from a failed read would be taken for stored data.
    template <typename T>
    T get()
    {
        T value{};
        if (ok())
            in_ >> value;
        if (in_.status() != QDataStream::Ok)
            fail(QStringLiteral("it is cut short"));
        return ok() ? value : T{};
    }

    qint32 integer() { return get<qint32>(); }

    // A count of items of at least `itemBytes` bytes each, at most `limit`.
    qint64 count(qint64 limit, qint64 itemBytes)
    {
        // The count is checked before anyone loops over it. With a limit of 256 and 8 bytes per
        // item, a count of 300 is refused outright, and a count of 200 is refused unless 1600
        // bytes are left. A refused count comes back as 0, so the caller's loop does not run.
        auto const n = get<quint32>();
        if (ok() && n > limit)
            fail(QStringLiteral("it claims %1 items").arg(n));
        else if (ok() && n * itemBytes > remaining())
            fail(QStringLiteral("it is cut short"));
        return ok() ? n : 0;
    }

    // Steps over a serialized QString: a byte length, then two bytes per UTF-16 unit. "abc" has
    // the length 6; an odd length cannot be valid, and 0xffffffff marks a null string with no
    // bytes after it.
    void name()
    {
        auto const bytes = get<quint32>();
        if (!ok() || bytes == 0xffffffffu)
            return;
        if (bytes % 2 || bytes / 2 > kMaxNameLength || bytes > remaining())
            return fail(QStringLiteral("it holds a name of %1 bytes").arg(bytes));
        in_.skipRawData(static_cast<int>(bytes));
    }

    void skip(qint64 bytes)
    {
        // The comparison with remaining() comes first, so a length beyond the end is refused
        // before it is narrowed to int.
        if (ok() && (bytes > remaining() || in_.skipRawData(static_cast<int>(bytes)) != bytes))
            fail(QStringLiteral("it is cut short"));
    }

    qint64 remaining() const { return in_.device() ? in_.device()->bytesAvailable() : 0; }

    void fail(QString const &why)
    {
        // Only the first reason is kept; later ones would merely be consequences of it.
        if (why_.isEmpty())
            why_ = why;
    }
    bool ok() const { return why_.isEmpty(); }
    QString const &why() const { return why_; }

    // The blob ends here: anything after it is damage.
    QString finish()
    {
        if (ok() && remaining() > 0)
            fail(QStringLiteral("%1 bytes follow its end").arg(remaining()));
        return why_;
    }

private:
    // Must stay declared before in_, which is constructed from it; members are initialised in
    // order of declaration.
    QByteArray data_;
    QDataStream in_;
    QString why_;
};

// A length in pixels that a layout may carry: -1 (not set) up to the plausible extent.
void checkLength(Reader &r, qint64 value, int limit, char const *what)
{
    if (r.ok() && (value < -1 || value > limit))
        r.fail(QStringLiteral("%1 of %2 px").arg(QLatin1String{what}).arg(value));
}

// A window rectangle as the toolkit stores it: left, top, right, bottom.
void checkRect(Reader &r, char const *what)
{
    qint64 const x1 = r.integer(), y1 = r.integer(), x2 = r.integer(), y2 = r.integer();
    if (!r.ok())
        return;
    auto const extent = plausibleExtent();
    // Right and bottom are inclusive, as in QRect: 0, 0, 799, 599 gives 800 x 600. The arithmetic
    // is done in 64 bits because extreme 32-bit corners would overflow an int.
    qint64 const w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w < 1 || h < 1 || w > extent.width() || h > extent.height())
        r.fail(QStringLiteral("%1 of %2 x %3 px").arg(QLatin1String{what}).arg(w).arg(h));
    else if (std::abs(x1) > 2 * qint64{extent.width()} || std::abs(y1) > 2 * qint64{extent.height()})
        r.fail(QStringLiteral("%1 at %2, %3").arg(QLatin1String{what}).arg(x1).arg(y1));
}

// One dock area or sub-area of a main-window state, with its docks and nested sub-areas.
void readDockArea(Reader &r, int depth)
{
    // An area can run in either direction, so its lengths are held against the larger side of the
    // extent.
    auto const limit = std::max(plausibleExtent().width(), plausibleExtent().height());
    // Bounds the recursion, so that a damaged blob cannot exhaust the stack. The outermost area
    // has depth 0; depth 16 is still read and 17 is refused.
    if (depth > kMaxNesting)
        return r.fail(QStringLiteral("its dock areas nest %1 deep").arg(depth));
    auto const marker = r.get<quint8>();
    if (marker == kTabsMarker)
        r.integer(); // the tab on top
    else if (r.ok() && marker != kSequenceMarker)
        return r.fail(QStringLiteral("a dock area has the unknown marker %1").arg(marker));
    auto const orientation = r.get<quint8>();
    if (r.ok() && orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return r.fail(QStringLiteral("a dock area has the orientation %1").arg(orientation));
    auto const items = r.count(kMaxItems, 1);
    for (qint64 i = 0; i < items && r.ok(); ++i) {
        auto const kind = r.get<quint8>();
        if (kind == kDockWidgetMarker) {
            r.name();
            auto const flags = r.get<quint8>();
            // A floating dock stores a rectangle as x, y, width and height in place of the four
            // lengths read further down, hence the continue that skips them.
            if (flags & kDockFloating) {
                qint64 const x = r.integer(), y = r.integer(), w = r.integer(), h = r.integer();
                auto const extent = plausibleExtent();
                if (r.ok() && (w < 1 || h < 1 || w > extent.width() || h > extent.height()))
                    r.fail(QStringLiteral("a floating dock of %1 x %2 px").arg(w).arg(h));
                if (r.ok() && (std::abs(x) > 2 * qint64{extent.width()} || std::abs(y) > 2 * qint64{extent.height()}))
                    r.fail(QStringLiteral("a floating dock at %1, %2").arg(x).arg(y));
                continue;
            }
        } else if (r.ok() && kind != kSequenceMarker) {
            return r.fail(QStringLiteral("a dock area holds the unknown item %1").arg(kind));
        }
        // position, size, minimum and maximum size along the area (the maximum is unbounded)
        checkLength(r, r.integer(), limit, "a dock position");
        checkLength(r, r.integer(), limit, "a dock size");
        checkLength(r, r.integer(), limit, "a dock minimum size");
        r.integer();
        // The nested area follows its own four lengths in the stream, so it can only be read after
        // them.
        if (kind == kSequenceMarker)
            readDockArea(r, depth + 1);
    }
}

void readToolBars(Reader &r)
{
    auto const extent = plausibleExtent();
    auto const limit = std::max(extent.width(), extent.height());
    // A line takes at least 8 bytes: its area and its item count.
    auto const lines = r.count(kMaxItems, 8);
    for (qint64 line = 0; line < lines && r.ok(); ++line) {
        auto const area = r.integer();
        if (r.ok() && (area < 0 || area >= kDockAreas))
            return r.fail(QStringLiteral("a tool bar line in the area %1").arg(area));
        // The smallest tool bar entry is 21 bytes: an empty name's length field, one flag byte and
        // four 32-bit fields.
        auto const items = r.count(kMaxItems, 4 + 1 + 4 * 4);
        for (qint64 i = 0; i < items && r.ok(); ++i) {
            r.name();
            r.get<quint8>(); // shown, vertical
            checkLength(r, r.integer(), limit, "a tool bar position");
            checkLength(r, r.integer(), limit, "a tool bar size");
            // a floating tool bar packs its width and height into the top halves
            auto const geometry0 = r.get<quint32>(), geometry1 = r.get<quint32>();
            // The lowest bit of the first word marks a floating tool bar. For example, 0x01900001
            // has that bit set, and its top half 0x0190 is a width of 400 px. Without the bit the
            // words are not judged.
            if (r.ok() && (geometry0 & 1)) {
                int const w = int(geometry0 >> 16), h = int(geometry1 >> 16);
                if (w > extent.width() || h > extent.height())
                    r.fail(QStringLiteral("a floating tool bar of %1 x %2 px").arg(w).arg(h));
            }
        }
    }
}

void warn(QLoggingCategory const &log, QString const &what, QString const &kind, QString const &why)
{
    // The message logger below takes only the category's name and does not ask whether the
    // category is enabled, so that is tested here.
    if (log.isWarningEnabled())
        QMessageLogger{__FILE__, __LINE__, Q_FUNC_INFO, log.categoryName()}.warning().noquote()
            << QStringLiteral("%1: stored %2 dropped (%3); the default layout is used").arg(what, kind, why);
}

} // namespace

// Twice the bounding box of all screens: two 1920 x 1080 screens side by side give 7680 x 2160.
// Without a GUI application, or with no usable screen, a fixed extent stands in, so the checks
// still work and the result is never empty.
QSize plausibleExtent()
{
    QRect desk;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        for (auto const *screen : QGuiApplication::screens())
            desk |= screen->geometry();
    if (desk.isEmpty())
        return {16384, 16384};
    return {2 * desk.width(), 2 * desk.height()};
}

// The target may be null; the widget count and orientation are then not compared with a splitter,
// while all other checks still apply.
QString checkSplitterState(QByteArray const &state, QSplitter const *target)
{
    if (state.isEmpty())
        return QStringLiteral("nothing is stored");
    Reader r{state, QDataStream::Qt_5_0};
    auto const marker = r.integer();
    auto const version = r.integer();
    // Marker and version are judged before anything else is read, because they decide how the
    // following bytes are laid out.
    if (r.ok() && marker != kSplitterMarker)
        return QStringLiteral("it is no splitter state");
    if (r.ok() && (version < 0 || version > kSplitterNewestVersion))
        return QStringLiteral("it has the unknown version %1").arg(version);
    auto const count = r.count(1024, 4);
    if (r.ok() && count == 0)
        r.fail(QStringLiteral("it lays out no widgets"));
    if (r.ok() && target && count != target->count())
        r.fail(QStringLiteral("it is for %1 widgets, not %2").arg(count).arg(target->count()));
    // Summed in 64 bits: even 1024 sizes just under 2^31 stay below 2^41.
    qint64 total{0};
    for (qint64 i = 0; i < count && r.ok(); ++i) {
        auto const size = r.integer();
        if (r.ok() && size < 0)
            r.fail(QStringLiteral("it has a size of %1 px").arg(size));
        total += size;
    }
    r.get<bool>(); // children collapsible
    auto const handle = r.integer();
    r.get<bool>(); // opaque resize
    auto const orientation = r.integer();
    // Only version 1 and later carry this flag. Reading it from a version 0 blob would run past
    // the end, and leaving it out for version 1 would make finish() report a surplus byte.
    if (version >= 1)
        r.get<bool>(); // opaque resize set
    // The remaining values are judged only once the whole blob has been read, so from here on they
    // are known to be stored values and not zeros from a failed read.
    if (!r.finish().isEmpty())
        return r.why();
    // -1: the style's own width
    if (handle != -1 && (handle < 1 || handle > kMaxHandleWidth))
        return QStringLiteral("its handle width is %1 px").arg(handle);
    if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return QStringLiteral("it has the orientation %1").arg(orientation);
    if (target && orientation != target->orientation())
        return QStringLiteral("its orientation is not the splitter's");
    // The sizes are weights that the splitter shares its space out by. A pane never moved stores
    // its size hint times its stretch factor, more than the screens hold; the bound keeps the
    // weights' sum far from overflowing where the splitter adds them up.
    auto const extent = plausibleExtent();
    auto const limit = qint64{kMaxStretch} * (orientation == Qt::Horizontal ? extent.width() : extent.height());
    if (total > limit)
        return QStringLiteral("its sizes add up to %1 px").arg(total);
    return {};
}

QString checkGeometry(QByteArray const &geometry)
{
    if (geometry.isEmpty())
        return QStringLiteral("nothing is stored");
    Reader r{geometry, QDataStream::Qt_4_0};
    auto const magic = r.get<quint32>();
    auto const major = r.get<quint16>();
    r.get<quint16>(); // minor version
    if (r.ok() && magic != kGeometryMagic)
        return QStringLiteral("it is no window geometry");
    if (r.ok() && (major < 1 || major > kGeometryNewestMajor))
        return QStringLiteral("it has the unknown version %1").arg(major);
    checkRect(r, "a frame");
    checkRect(r, "a normal geometry");
    auto const screen = r.integer();
    if (r.ok() && (screen < -1 || screen > 255))
        r.fail(QStringLiteral("it names the screen %1").arg(screen));
    r.get<quint8>(); // maximized
    r.get<quint8>(); // full screen
    // Each major version appends fields: 2 adds the screen width and 3 one more rectangle. After a
    // failed read major is 0, so both parts are skipped.
    if (major > 1) {
        auto const screenWidth = r.integer();
        if (r.ok() && (screenWidth < 0 || screenWidth > 1 << 20))
            r.fail(QStringLiteral("it names a screen %1 px wide").arg(screenWidth));
    }
    if (major > 2)
        checkRect(r, "a geometry");
    return r.finish();
}

// The version is the caller's own number, as passed to QMainWindow::saveState. It must match
// exactly, since QMainWindow refuses a state saved under another one.
QString checkMainWindowState(QByteArray const &state, int version)
{
    if (state.isEmpty())
        return QStringLiteral("nothing is stored");
    Reader r{state, QDataStream::Qt_5_0};
    auto const marker = r.integer();
    auto const stored = r.integer();
    if (r.ok() && marker != kMainWindowMarker)
        return QStringLiteral("it is no window state");
    if (r.ok() && stored != version)
        return QStringLiteral("it has the version %1, not %2").arg(stored).arg(version);
    auto const extent = plausibleExtent();
    auto const limit = std::max(extent.width(), extent.height());
    // The tag byte announces the next part. The dock part may be absent, but the tool bar part is
    // required, even if it lists no lines.
    auto tag = r.get<quint8>();
    if (r.ok() && tag == kDockAreasMarker) {
        // The smallest area takes 18 bytes: its number (4), width and height (8), and an empty
        // dock area of marker, orientation and item count (6).
        auto const areas = r.count(kDockAreas, 4 + 8 + 6);
        for (qint64 i = 0; i < areas && r.ok(); ++i) {
            auto const area = r.integer();
            if (r.ok() && (area < 0 || area >= kDockAreas))
                return QStringLiteral("it has the dock area %1").arg(area);
            checkLength(r, r.integer(), limit, "a dock area width");
            checkLength(r, r.integer(), limit, "a dock area height");
            readDockArea(r, 0);
        }
        checkLength(r, r.integer(), limit, "a central width");
        checkLength(r, r.integer(), limit, "a central height");
        for (int corner = 0; corner < 4 && r.ok(); ++corner) {
            auto const owner = r.integer();
            if (r.ok() && owner != Qt::LeftDockWidgetArea && owner != Qt::RightDockWidgetArea &&
                owner != Qt::TopDockWidgetArea && owner != Qt::BottomDockWidgetArea)
                r.fail(QStringLiteral("a corner belongs to the area %1").arg(owner));
        }
        tag = r.get<quint8>();
        // groups of docks floating together as tabs
        while (r.ok() && tag == kFloatingTabsMarker) {
            checkRect(r, "a floating dock group");
            readDockArea(r, 0);
            tag = r.get<quint8>();
        }
    }
    if (r.ok() && tag != kToolBarsMarker)
        return QStringLiteral("it has the unknown part %1").arg(tag);
    readToolBars(r);
    return r.finish();
}

QString checkHeaderState(QByteArray const &state, QHeaderView const *target)
{
    if (state.isEmpty())
        return QStringLiteral("nothing is stored");
    Reader r{state, QDataStream::Qt_5_0};
    auto const marker = r.integer();
    auto const version = r.integer();
    if (r.ok() && marker != kHeaderMarker)
        return QStringLiteral("it is no header state");
    if (r.ok() && (version < 0 || version > kHeaderNewestVersion))
        return QStringLiteral("it has the unknown version %1").arg(version);
    auto const orientation = r.integer();
    if (r.ok() && orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return QStringLiteral("it has the orientation %1").arg(orientation);
    if (r.ok() && target && orientation != target->orientation())
        return QStringLiteral("its orientation is not the header's");
    auto const extent = plausibleExtent();
    // Section sizes run along the header, so only the side of the extent in that direction counts.
    auto const limit = orientation == Qt::Horizontal ? extent.width() : extent.height();
    r.integer();                          // sort order
    r.integer();                          // sort section
    r.get<bool>();                        // sort indicator shown
    // A refused count yields 0 and a failed reader skips nothing, so the product needs no test of
    // its own.
    r.skip(4 * r.count(kMaxSections, 4)); // visual indices
    r.skip(4 * r.count(kMaxSections, 4)); // logical indices
    auto const hiddenBits = r.get<quint32>();
    if (r.ok() && hiddenBits > kMaxSections)
        r.fail(QStringLiteral("it hides %1 sections").arg(hiddenBits));
    // A serialized QBitArray gives its length in bits, followed by the bits packed into whole
    // bytes: 10 bits take (10 + 7) / 8 = 2 bytes.
    r.skip((qint64{hiddenBits} + 7) / 8);
    // Pairs of section index and size, 8 bytes each.
    auto const hiddenSizes = r.count(kMaxSections, 8);
    for (qint64 i = 0; i < hiddenSizes && r.ok(); ++i) {
        r.integer();
        checkLength(r, r.integer(), limit, "a hidden section");
    }
    auto const length = r.integer();
    auto const sections = r.integer();
    if (r.ok() && (sections < 0 || sections > kMaxSections))
        r.fail(QStringLiteral("it has %1 sections").arg(sections));
    // The total length may reach the limit once per section: with a limit of 3840 px, three
    // sections allow 11520 px. A header without sections is granted the length of one, and the
    // product is formed in 64 bits.
    if (r.ok() && (length < 0 || length > qint64{limit} * std::max(sections, 1)))
        r.fail(QStringLiteral("it is %1 px long").arg(length));
    for (int flag = 0; flag < 5; ++flag)
        r.get<bool>(); // movable, clickable, highlighted, last stretched, cascading
    r.integer();       // stretching sections
    r.integer();       // sections sized to contents
    checkLength(r, r.integer(), limit, "a default section size");
    checkLength(r, r.integer(), limit, "a minimum section size");
    r.integer(); // alignment
    r.integer(); // resize mode
    // An entry is three 32-bit fields, hence 12 bytes.
    auto const items = r.count(kMaxSections, 12);
    for (qint64 i = 0; i < items && r.ok(); ++i) {
        auto const size = r.integer();
        if (r.ok() && (size < 0 || size > limit))
            r.fail(QStringLiteral("a section of %1 px").arg(size));
        r.integer(); // sections it stands for
        r.integer(); // resize mode
    }
    r.integer();   // precision of sizing to contents
    r.get<bool>(); // own default section size
    checkLength(r, r.integer(), limit, "a last section size");
    r.integer(); // sort indicator clearable
    return r.finish();
}

bool restoreSplitterState(QSplitter *splitter, QByteArray const &state, QLoggingCategory const &log,
                          QString const &what)
{
    // The check would also refuse an empty state, but with a reason that would be logged. Having
    // nothing stored is normal and stays silent.
    if (state.isEmpty())
        return false;
    // The splitter itself is passed along, so a state saved for another number of panes or the
    // other orientation is refused.
    if (auto const why = checkSplitterState(state, splitter); !why.isEmpty()) {
        warn(log, what, QStringLiteral("splitter state"), why);
        return false;
    }
    return splitter->restoreState(state);
}

namespace {
// The geometry a widget saves that was never a window of its own (one shown only inside another
// window): its normal rectangle is null. Nothing to restore, and nothing to warn about.
bool isUnplacedGeometry(QByteArray const &geometry)
{
    Reader r{geometry, QDataStream::Qt_4_0};
    if (r.get<quint32>() != kGeometryMagic)
        return false;
    r.get<quint16>();
    r.get<quint16>();
    for (int i = 0; i < 4; ++i)
        r.integer(); // the frame
    // A null QRect is stored as 0, 0, -1, -1, so its width and height come out as -1 - 0 + 1 = 0.
    // A blob that is cut short before this point does not count as unplaced and goes on to the
    // full check.
    qint64 const x1 = r.integer(), y1 = r.integer(), x2 = r.integer(), y2 = r.integer();
    return r.ok() && x2 - x1 + 1 == 0 && y2 - y1 + 1 == 0;
}
} // namespace

bool restoreGeometry(QWidget *widget, QByteArray const &geometry, QLoggingCategory const &log, QString const &what)
{
    // The unplaced case has to be sorted out before checkGeometry, which refuses any rectangle
    // narrower or lower than 1 px and would cause a warning.
    if (geometry.isEmpty() || isUnplacedGeometry(geometry))
        return false;
    if (auto const why = checkGeometry(geometry); !why.isEmpty()) {
        warn(log, what, QStringLiteral("window geometry"), why);
        return false;
    }
    return widget->restoreGeometry(geometry);
}

bool restoreMainWindowState(QMainWindow *window, QByteArray const &state, int version, QLoggingCategory const &log,
                            QString const &what)
{
    if (state.isEmpty())
        return false;
    if (auto const why = checkMainWindowState(state, version); !why.isEmpty()) {
        warn(log, what, QStringLiteral("window state"), why);
        return false;
    }
    // The same version is passed on to the window, which compares it again with the stored one.
    return window->restoreState(state, version);
}

bool restoreHeaderState(QHeaderView *header, QByteArray const &state, QLoggingCategory const &log, QString const &what)
{
    if (state.isEmpty())
        return false;
    // Passing the header makes the check compare orientations; the number of sections is not
    // compared with the header's own.
    if (auto const why = checkHeaderState(state, header); !why.isEmpty()) {
        warn(log, what, QStringLiteral("header state"), why);
        return false;
    }
    return header->restoreState(state);
}

} // namespace LayoutState
