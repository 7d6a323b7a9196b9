#pragma once
// The program's message box: titled with the application's name, with static functions that
// show an information, question, warning or critical box and return the button pressed.
#include <QMessageBox>

class ZELMessageBox : public QMessageBox
{
public:
    // A plain box titled program_title().
    explicit ZELMessageBox(QWidget *parent = nullptr);
    // A box titled with the application's name.
    ZELMessageBox(Icon icon, QString const &text, StandardButtons buttons = NoButton, QWidget *parent = nullptr,
                  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    static void about_message(QWidget *parent, QString const &text);
    static void about_Qt_message(QWidget *parent);

    // Without a default button the first added button of the accept role is the default (none
    // when no button has that role). A box that ends with result -1 answers Cancel.
    static StandardButton information_message(QWidget *parent, QString const &text,
                                              QString const &informative = QString{}, QString const &detail = QString{},
                                              StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton query_message(QWidget *parent, QString const &text, QString const &informative = QString{},
                                        QString const &detail = QString{}, StandardButtons buttons = Yes | No,
                                        StandardButton default_button = NoButton);
    static StandardButton warning_message(QWidget *parent, QString const &text, QString const &informative = QString{},
                                          QString const &detail = QString{}, StandardButtons buttons = Ok,
                                          StandardButton default_button = NoButton);
    static StandardButton critical_message(QWidget *parent, QString const &text, QString const &informative = QString{},
                                           QString const &detail = QString{}, StandardButtons buttons = Ok,
                                           StandardButton default_button = NoButton);

protected:
    // At least as wide as the title with room for the window manager's title-bar buttons, so a
    // short text does not cut the title (the application's name may carry a rig name).
    void showEvent(QShowEvent *event) override;

private:
    static StandardButton show_it(QWidget *parent, Icon icon, QString const &text, QString const &informative,
                                  QString const &detail, StandardButtons buttons, StandardButton default_button);
};

class QCheckBox;

// A container with a check box centred in it (margins 1), for a table cell. The check box is
// also stored through `out` when it is not null.
QWidget *centeredCheckBox(QWidget *parent, QCheckBox **out);
