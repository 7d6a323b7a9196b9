/*
 * Inline helpers that build a QMessageBox, run it and return the button chosen. critical(),
 * warning(), information() and query() differ only in icon and default buttons and hand everything
 * to show(), which blocks in a nested event loop until the box closes. A QApplication must exist
 * by then; have_widgets() tests for one, but the helpers do not call it themselves.
 */
#pragma once
// The message boxes of the settings store and the configuration menu: modal boxes titled with
// the application name, with an OK button unless buttons are given, and no default button.

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace message_boxes {

// False with no application object at all, and also with a plain QCoreApplication or
// QGuiApplication, under which no widget may be created.
inline bool have_widgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

inline QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget *parent, QString const &text,
                                        QString const &informative, QString const &detail,
                                        QMessageBox::StandardButtons buttons)
{
    QMessageBox box{icon,   QCoreApplication::applicationName(),          text, buttons,
                    parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint};
    box.setInformativeText(informative);
    box.setDetailedText(detail);
    auto const result = box.exec();
    // -1 names no button, so it is reported as Cancel even when the caller did not offer Cancel.
    if (result == -1)
        return QMessageBox::Cancel;
    // Maps the clicked button back to its enum value; NoButton when it is not a standard one.
    return box.standardButton(box.clickedButton());
}

inline QMessageBox::StandardButton critical(QWidget *parent, QString const &text, QString const &informative = {},
                                            QString const &detail = {},
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return show(QMessageBox::Critical, parent, text, informative, detail, buttons);
}
inline QMessageBox::StandardButton warning(QWidget *parent, QString const &text, QString const &informative = {},
                                           QString const &detail = {},
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return show(QMessageBox::Warning, parent, text, informative, detail, buttons);
}
inline QMessageBox::StandardButton information(QWidget *parent, QString const &text, QString const &informative = {},
                                               QString const &detail = {},
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return show(QMessageBox::Information, parent, text, informative, detail, buttons);
}
// Test the result for Yes rather than for No, since Cancel can come back too.
inline QMessageBox::StandardButton query(QWidget *parent, QString const &text, QString const &informative = {},
                                         QString const &detail = {},
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No)
{
    return show(QMessageBox::Question, parent, text, informative, detail, buttons);
}

} // namespace message_boxes
