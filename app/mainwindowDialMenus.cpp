// The dial-frequency, heartbeat and CQ menus and their shared repeat-interval entries.
#include "Bands.h"
#include "Configuration.h"
#include "FrequencyList.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QLocale>

#include <algorithm>

// Fills the dial-frequency, heartbeat and CQ menus with entries whose actions tune the rig, send
// at once or set a repeat interval. The heartbeat and CQ menus share one builder, which gets a
// pointer to the interval member and the button that runs the repetition. Picking an interval
// writes the member and then switches the button, so the button's checked state is what says
// whether a repetition runs. Captions and check marks show the state at the time of building, so a
// menu has to be built anew for each showing.
void UI_Constructor::buildFrequencyMenu(QMenu *menu)
{
    connect(menu->addAction(tr("Set a Custom Frequency...")), &QAction::triggered, this,
            &UI_Constructor::setCustomFrequency);
    menu->addSeparator();
    // A copy of the list, so sorting it for the menu leaves the stored order alone.
    auto items = m_config->frequencies()->frequency_list();
    std::sort(items.begin(), items.end(), [](auto const &a, auto const &b) { return a.frequency_ < b.frequency_; });
    for (auto const &item : items) {
        QString const band = m_config->bands()->find(item.frequency_);
        // Fills the band name up to five characters: a three-letter band gives two spaces, and one
        // of five or more gives none. The caption uses the padding twice, so those two spaces
        // become four.
        QString const pad(std::max(0, 5 - int(band.size())), QLatin1Char(' '));
        QString const description =
            item.description_.isEmpty() ? QString{} : QStringLiteral(" - %1").arg(item.description_);
        // All four texts go in with one arg call, so a percent sign and digit inside a description
        // are not taken for a placeholder.
        QString const caption = QStringLiteral("%1:%2%2%3 MHz%4")
                                    .arg(band, pad, Radio::pretty_frequency_MHz_string(item.frequency_), description);
        // Copied for the lambda, which runs long after the loop's item is gone.
        Radio::Frequency const frequency = item.frequency_;
        connect(menu->addAction(caption), &QAction::triggered, this, [this, frequency] { setRig(frequency); });
    }
}

void UI_Constructor::setCustomFrequency()
{
    bool ok = false;
    QString const answer = QInputDialog::getText(this, tr("Set a Custom Frequency"), tr("Frequency in MHz:"),
                                                 QLineEdit::Normal, Radio::frequency_MHz_string(dialFrequency()), &ok);
    if (!ok)
        return;
    // Text that is no frequency, or a negative one, is 0, which leaves the dial where it is.
    setRig(Radio::frequency(answer.toUpper().trimmed(), 6));
}

void UI_Constructor::buildHeartbeatMenu(QMenu *menu)
{
    // The start or stop entry appears only with an interval above 0; on demand there is nothing to
    // repeat. The entry flips the button, so the button's own toggle handling does the work.
    if (m_hbInterval > 0) {
        bool const running = ui->hbMacroButton->isChecked();
        connect(menu->addAction(running ? tr("Stop Heartbeat Timer") : tr("Start Heartbeat Timer")),
                &QAction::triggered, ui->hbMacroButton, &QPushButton::toggle);
        menu->addSeparator();
    }
    buildRepeatMenu(menu, ui->hbMacroButton, false, &m_hbInterval);
    menu->addSeparator();
    connect(menu->addAction(tr("Send Heartbeat Now")), &QAction::triggered, this, [this] { sendHB(); });
}

void UI_Constructor::buildCQMenu(QMenu *menu)
{
    if (m_cqInterval > 0) {
        bool const running = ui->cqMacroButton->isChecked();
        connect(menu->addAction(running ? tr("Stop CQ Timer") : tr("Start CQ Timer")), &QAction::triggered,
                ui->cqMacroButton, &QPushButton::toggle);
        menu->addSeparator();
    }
    buildRepeatMenu(menu, ui->cqMacroButton, true, &m_cqInterval);
    menu->addSeparator();
    connect(menu->addAction(tr("Send CQ Now")), &QAction::triggered, this, [this] { sendCQ(false); });
}

// Offers the intervals, with the one in use checked. The interval pointer is kept by the entries'
// handlers, so it must point to something that lives as long as the window, as both callers'
// members do.
void UI_Constructor::buildRepeatMenu(QMenu *menu, QPushButton *button, bool isLowInterval, int *interval)
{
    // clang-format off
    QList<QPair<QString, int>> choices = {
        {tr("On demand / do not repeat"), 0},
        {tr("Repeat every 1 minute"), 1},
        {tr("Repeat every 5 minutes"), 5},
        {tr("Repeat every 10 minutes"), 10},
        {tr("Repeat every 15 minutes"), 15},
        {tr("Repeat every 30 minutes"), 30},
        {tr("Repeat every 60 minutes"), 60},
        {tr("Repeat every N minutes (Custom Interval)"), -1},
    };
    // clang-format on
    choices.removeIf([isLowInterval](auto const &c) {
        // The low set keeps 1, 5, 10 and 15 minutes, the other 10, 15, 30 and 60. On demand and
        // the custom entry stay in both.
        return isLowInterval ? (c.second == 30 || c.second == 60) : (c.second == 1 || c.second == 5);
    });
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    bool matched = false;
    for (auto const &[caption, minutes] : choices) {
        QAction *entry = menu->addAction(caption);
        entry->setCheckable(true);
        entry->setData(minutes);
        if (minutes == -1) {
            // Relies on the custom entry being last, when all fixed values have been compared. An
            // interval of 7 matches none, so the custom entry is checked and reads 7 minutes; so
            // does a 1 in the set without it.
            if (!matched) {
                entry->setText(tr("Repeat every %1 minutes (Custom Interval)").arg(*interval));
                entry->setChecked(true);
            }
        } else if (minutes == *interval) {
            entry->setChecked(true);
            matched = true;
        }
        group->addAction(entry);
        // Connected after the check mark is set, so building the menu does not itself choose an
        // interval. The entry losing its mark also toggles, which the test for checked ignores.
        connect(entry, &QAction::toggled, this, [this, entry, button, interval](bool checked) {
            if (checked)
                chooseRepeatInterval(entry, button, interval);
        });
    }
}

// Cancelling the custom prompt leaves the interval and a running repetition as they were.
// Otherwise the new interval is stored before the button changes, so whatever reacts to the button
// already reads the new value.
void UI_Constructor::chooseRepeatInterval(QAction *entry, QPushButton *button, int *interval)
{
    int minutes = entry->data().toInt();
    if (minutes == -1) {
        bool ok = false;
        minutes = QInputDialog::getInt(this, tr("Repeat every N minutes"), tr("Minutes"), 1, 1, 1440, 1, &ok);
        if (!ok)
            return;
        entry->setText(tr("Repeat every %1 minutes (Custom Interval)").arg(minutes));
    }
    *interval = minutes;
    button->setChecked(false); // a running repetition restarts with the new interval
    // With 0, on demand, the button stays off.
    if (minutes > 0)
        button->setChecked(true);
}
