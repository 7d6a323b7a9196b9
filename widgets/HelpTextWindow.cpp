/*
 * Builds a text window out of a label, all in the constructor: it reads the whole file, then sets
 * the text, title and appearance.
 */
#include "HelpTextWindow.h"

#include "ZELMessageBox.h"
#include "qt_helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

HelpTextWindow::HelpTextWindow(QString const &title, QString const &file_name, QFont const &font, QWidget *parent)
    : QLabel{parent, Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint}
{
    QFile source{file_name};
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZELMessageBox::warning_message(
            this, QCoreApplication::translate("HelpTextWindow", "Help file error"),
            QCoreApplication::translate("HelpTextWindow", "Cannot open \"%1\" for reading").arg(file_name),
            QCoreApplication::translate("HelpTextWindow", "Error: %1").arg(source.errorString()));
        // Title, margin, colours and font keep their defaults on this path too, but the object
        // exists and can still be shown.
        return;
    }
    // The label keeps Qt's automatic text format, so content that looks like rich text is rendered
    // as such.
    setText(QTextStream{&source}.readAll());
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + title);
    setMargin(10);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setStyleSheet(font_as_stylesheet(font));
}
