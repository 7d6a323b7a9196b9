#include "qt_helpers.h"

#include <QFile>
#include <QFont>
#include <QStyle>
#include <QWidget>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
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
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void flushFileBuffer(QFile const &file)
{
    auto &f = const_cast<QFile &>(file);
    f.flush();
#ifdef Q_OS_WIN
    FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle())));
#else
    if (f.handle() >= 0)
        (void)::fsync(f.handle());
#endif
}
