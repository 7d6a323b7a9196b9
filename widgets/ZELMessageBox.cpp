/*
 * Builds message boxes wide enough for their title and runs them modally. The four message
 * functions differ only in the icon they hand to show_it(), which adds the buttons, picks the
 * default and turns the outcome into a standard button. The about functions go straight to
 * QMessageBox's own static boxes, so the widening in showEvent() does not apply to them.
 */
#include "ZELMessageBox.h"

#include "Version.h"
#include "qt_helpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

ZELMessageBox::ZELMessageBox(QWidget *parent) : QMessageBox{parent} { setWindowTitle(program_title()); }

ZELMessageBox::ZELMessageBox(Icon icon, QString const &text, StandardButtons buttons, QWidget *parent,
                             Qt::WindowFlags flags)
    : QMessageBox{icon, QCoreApplication::applicationName(), text, buttons, parent, flags}
{}

// The minimum width has to be set before the base class handles the event, since that is when the
// box takes its size from the layout.
void ZELMessageBox::showEvent(QShowEvent *event)
{
    // The box sizes itself to its layout when it shows: the button row holds the room.
    if (auto *buttons = findChild<QDialogButtonBox *>()) {
        int const title = titleBarWidth(this);
        QMargins const margins = layout() ? layout()->contentsMargins() : QMargins{};
        buttons->setMinimumWidth(0); // back to what the buttons themselves need
        // The layout's margins lie outside the button row and already count towards the box's
        // width. A title needing 400 with margins of 11 on each side asks 378 of the row; buttons
        // needing more than that win.
        buttons->setMinimumWidth(
            std::max(buttons->minimumSizeHint().width(), title - margins.left() - margins.right()));
    }
    QMessageBox::showEvent(event);
}

void ZELMessageBox::about_message(QWidget *parent, QString const &text)
{
    QMessageBox::about(parent, program_title(), text);
}

void ZELMessageBox::about_Qt_message(QWidget *parent) { QMessageBox::aboutQt(parent, program_title()); }

QMessageBox::StandardButton ZELMessageBox::information_message(QWidget *parent, QString const &text,
                                                               QString const &informative, QString const &detail,
                                                               StandardButtons buttons, StandardButton default_button)
{
    return show_it(parent, Information, text, informative, detail, buttons, default_button);
}

QMessageBox::StandardButton ZELMessageBox::query_message(QWidget *parent, QString const &text,
                                                         QString const &informative, QString const &detail,
                                                         StandardButtons buttons, StandardButton default_button)
{
    return show_it(parent, Question, text, informative, detail, buttons, default_button);
}

QMessageBox::StandardButton ZELMessageBox::warning_message(QWidget *parent, QString const &text,
                                                           QString const &informative, QString const &detail,
                                                           StandardButtons buttons, StandardButton default_button)
{
    return show_it(parent, Warning, text, informative, detail, buttons, default_button);
}

QMessageBox::StandardButton ZELMessageBox::critical_message(QWidget *parent, QString const &text,
                                                            QString const &informative, QString const &detail,
                                                            StandardButtons buttons, StandardButton default_button)
{
    return show_it(parent, Critical, text, informative, detail, buttons, default_button);
}

QMessageBox::StandardButton ZELMessageBox::show_it(QWidget *parent, Icon icon, QString const &text,
                                                   QString const &informative, QString const &detail,
                                                   StandardButtons buttons, StandardButton default_button)
{
    // Starts without buttons so that the loop below adds them one by one and has each pointer at
    // hand for choosing the default.
    ZELMessageBox box{icon, text, NoButton, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint};
    auto const *button_box = box.findChild<QDialogButtonBox *>();
    // Qt's standard buttons are single bits with Ok the lowest and RestoreDefaults the highest, so
    // doubling the flag visits each one. "First" therefore means lowest bit, not the order in
    // which the caller wrote them.
    for (int flag = Ok; flag <= RestoreDefaults; flag <<= 1) {
        auto const standard = static_cast<StandardButton>(flag);
        if (!(buttons & standard))
            continue;
        QPushButton *button = box.addButton(standard);
        if (box.defaultButton())
            continue;
        // A requested default that is not among the buttons leaves the box without one from this
        // loop; the accept role is not tried instead. Yes has a role of its own in Qt, so Yes | No
        // without a requested default sets none here either.
        if (default_button != NoButton) {
            if (standard == default_button)
                box.setDefaultButton(button);
        } else if (button_box && button_box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            box.setDefaultButton(button);
        }
    }
    box.setInformativeText(informative);
    box.setDetailedText(detail);
    // Cancel can come back even when the box offered no such button, so callers must allow for it.
    if (box.exec() == -1)
        return Cancel;
    return box.standardButton(box.clickedButton());
}

QWidget *centeredCheckBox(QWidget *parent, QCheckBox **out)
{
    auto *container = new QWidget{parent};
    auto *check_box = new QCheckBox;
    auto *layout = new QHBoxLayout{container};
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Adding it to the layout makes the container its parent, so the pointer stored through out is
    // valid only as long as the container lives.
    layout->addWidget(check_box);
    if (out)
        *out = check_box;
    return container;
}
