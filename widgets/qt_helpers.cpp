/*
 * Gathers helpers for styling widgets, writing files durably and fitting windows to their title
 * and screen. Durable writing is layered: writeFileWhole() opens a save file, commitWhole() writes
 * and flushes it, flushFileBufferChecked() forces it to the device, and only then does the commit
 * rename it over the old file. keepTitleWhole() relies on titleBarWidth(), measured anew at each
 * show.
 */
#include "qt_helpers.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QSaveFile>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// Matches the named weights exactly; a value between two of them gives an empty word.
QString weight_word(int weight)
{
    switch (weight) {
    case QFont::Thin:
        return QStringLiteral("thin");
    case QFont::ExtraLight:
        return QStringLiteral("extralight");
    case QFont::Light:
        return QStringLiteral("light");
    case QFont::Normal:
        return QStringLiteral("normal");
    case QFont::Medium:
        return QStringLiteral("medium");
    case QFont::DemiBold:
        return QStringLiteral("demibold");
    case QFont::Bold:
        return QStringLiteral("bold");
    case QFont::ExtraBold:
        return QStringLiteral("extrabold");
    case QFont::Black:
        return QStringLiteral("black");
    default:
        return {};
    }
}
} // namespace

QString font_as_stylesheet(QFont const &font)
{
    // One multi-argument arg(): a family name holding "%2" is not substituted again.
    return QStringLiteral(" font-family: %1;\n font-size: %2pt;\n font-style: %3;\n font-weight: %4;\n")
        .arg(font.family(), QString::number(font.pointSize()), font.styleName(), weight_word(font.weight()));
}

void update_dynamic_property(QWidget *widget, char const *property_name, QVariant const &value)
{
    widget->setProperty(property_name, value);
    // The style settles which rules apply when it polishes a widget, so setting the property alone
    // could leave the old look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void flushFileBuffer(QFileDevice const &file)
{
    // flush() is not const. It comes first because fsync only covers bytes that have already left
    // Qt's buffer.
    auto &f = const_cast<QFileDevice &>(file);
    f.flush();
#ifdef Q_OS_WIN
    FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle())));
#else
    if (f.handle() >= 0)
        (void)::fsync(f.handle());
#endif
}

bool flushFileBufferChecked(QFileDevice const &file, bool syncFolder, QString *error)
{
    auto failed = [error](QString const &why) {
        if (error)
            *error = why;
        return false;
    };
    auto &f = const_cast<QFileDevice &>(file);
    if (!f.flush())
        return failed(f.errorString());
#ifdef Q_OS_WIN
    Q_UNUSED(syncFolder) // the file's own flush records a new name as well
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()))))
        return failed(qt_error_string(int(GetLastError())));
#else
    if (f.handle() < 0 || ::fsync(f.handle()) != 0)
        return failed(qt_error_string(errno));
    // On POSIX systems a file's name is an entry in its folder, which syncing the file itself need
    // not write out.
    if (syncFolder) {
        QString const folder = QFileInfo(f.fileName()).absolutePath();
        int const fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failed(qt_error_string(errno));
        int const rc = ::fsync(fd);
        // Saved at once, because close() may overwrite errno.
        int const err = errno;
        ::close(fd);
        if (rc != 0)
            return failed(qt_error_string(err));
    }
#endif
    return true;
}

bool commitWhole(QSaveFile &file, QByteArray const &bytes, QString *error)
{
    // A short write or a failed flush leaves the save file willing to commit what it has, and
    // its own error text is often empty: the system's reason is in errno.
    auto failed = [&](int err) {
        QString const why = err != 0 ? qt_error_string(err) : file.errorString();
        file.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!file.isOpen() || !file.isWritable())
        return failed(0);
    // Cleared so that a value left by an earlier call is not reported as the reason; if it stays
    // 0, failed() uses the file's own error text.
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return failed(errno);
    errno = 0;
    if (!file.flush())
        return failed(errno);
    // No folder sync here: the file still has its temporary name, and the rename comes with
    // commit().
    if (QString why; !flushFileBufferChecked(file, false, &why)) {
        file.cancelWriting();
        if (error)
            *error = why;
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeFileWhole(QString const &path, QByteArray const &bytes, QString *error)
{
    QSaveFile file{path};
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return commitWhole(file, bytes, error);
}

QString keptCopyName(QString const &path)
{
    return path + QStringLiteral(".bak-") +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmssZ"));
}

QString moveAside(QString const &path)
{
    QString const base = keptCopyName(path);
    QString target = base;
    // The time stamp has whole seconds, so a second move within one second finds the name taken
    // and tries "-1", then "-2". QFile::rename does not overwrite, so a name taken after this
    // check gives an empty result.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString{};
}

namespace {
// A title bar's icon, buttons and padding beside the title.
constexpr int kTitleBarRoom = 160;

// Widens its window as it shows, before it is placed and mapped.
class TitleWidth final : public QObject
{
public:
    using QObject::QObject;
    // Returns false so that the window still gets its Show event. It acts on every show: a window
    // narrowed, hidden and shown again is widened again, while a wider one keeps its size.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *window = qobject_cast<QWidget *>(watched); window && event->type() == QEvent::Show)
            if (int const need = titleBarWidth(window); window->width() < need)
                window->resize(need, window->height());
        return false;
    }
};
} // namespace

int titleBarWidth(QWidget const *window)
{
    QFont bold = window->font();
    bold.setBold(true);
    return QFontMetrics{bold}.horizontalAdvance(window->windowTitle()) + kTitleBarRoom;
}

// The filter is a child of the window and goes with it. A second call adds another filter, which
// finds nothing left to widen.
void keepTitleWhole(QWidget *window) { window->installEventFilter(new TitleWidth{window}); }

QMargins frameMarginsOrGuess(QWidget const *window)
{
    QMargins const known = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins{};
    // Margins of all zeros count as unknown, so a window that really has no frame gets the guess
    // too.
    return known.isNull() ? QMargins{6, 34, 6, 8} : known;
}

QRect keptInside(QRect outer, QRect const &room)
{
    // Each move keeps the size. In a room from 0 to 999, a window 200 wide at 900 ends at 800; one
    // 1200 wide at 0 is first moved to -200, then back to 0 by the left edge's turn.
    outer.moveRight(std::min(outer.right(), room.right()));
    outer.moveBottom(std::min(outer.bottom(), room.bottom()));
    outer.moveLeft(std::max(outer.left(), room.left()));
    outer.moveTop(std::max(outer.top(), room.top()));
    return outer;
}
