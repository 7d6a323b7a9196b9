// The directed queries and commands offered for a station: the query button's menu and the
// "Directed to %1..." sub-menus of the context menus.
#include "UI_Constructor.h"
#include "Varicode.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

// What an entry puts into the compose box once the selected callsign (%1) is known.
enum class Fill { Plain, Reply, Snr, Info, Grid };

struct QueryEntry
{
    const char *label; // %1: the command's callsign (left empty in the label); %2: see Fill
    const char *text;  // %1: the selected callsign; %2: see Fill
    Fill fill;
    bool selectPlaceholder;
    bool transmits; // switches transmission on when "TransmitDirected" is on
};

// clang-format off
QueryEntry const entries[] = {
    {QT_TRANSLATE_NOOP("UI_Constructor", "Send a directed message to selected callsign"), "%1 ", Fill::Plain, false, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 Reply - Send reply message to selected callsign"), "%1 %2", Fill::Reply, false, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 SNR - Send a signal report to the selected callsign"), "%1 SNR %2", Fill::Snr, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 INFO - Send my station information"), "%1 INFO %2", Fill::Info, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 GRID %2 - Send my current station Maidenhead grid locator"), "%1 GRID %2", Fill::Grid, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 SNR? - What is my signal report?"), "%1 SNR?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 INFO? - What is your station information?"), "%1 INFO?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 GRID? - What is your current grid locator?"), "%1 GRID?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 STATUS? - What is your station status message?"), "%1 STATUS?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 HEARING? - What are the stations are you hearing? (Top 4 ranked by most recently heard)"), "%1 HEARING?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1>[MESSAGE] - Please relay this message to its destination"), "%1>[MESSAGE]", Fill::Plain, true, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 MSG [MESSAGE] - Please store this message in your inbox"), "%1 MSG [MESSAGE]", Fill::Plain, true, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 MSG TO:[CALLSIGN] [MESSAGE] - Please store this message at your station for later retreival by [CALLSIGN]"), "%1 MSG TO:[CALLSIGN] [MESSAGE]", Fill::Plain, true, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 QUERY CALL [CALLSIGN]? - Please acknowledge you can communicate directly with [CALLSIGN]"), "%1 QUERY CALL [CALLSIGN]?", Fill::Plain, true, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 QUERY MSGS - Do you have any messages for me?"), "%1 QUERY MSGS", Fill::Plain, true, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 QUERY MSG [ID] - Please deliver the complete message identified by ID"), "%1 QUERY MSG [ID]", Fill::Plain, true, false},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 AGN? - Please repeat your last transmission"), "%1 AGN?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 QSL? - Did you receive my last transmission?"), "%1 QSL?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 QSL - I confirm I received your last transmission"), "%1 QSL", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 YES - I confirm your last inquiry"), "%1 YES", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 NO - I do not confirm your last inquiry"), "%1 NO", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 HW CPY? - How do you copy?"), "%1 HW CPY?", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 RR - Roger. Received. I copy."), "%1 RR", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 FB - Fine Business"), "%1 FB", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 73 - I send my best regards"), "%1 73", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 SK - End of contact"), "%1 SK", Fill::Plain, false, true},
    {QT_TRANSLATE_NOOP("UI_Constructor", "%1 DIT DIT - End of contact / Two bits"), "%1 DIT DIT", Fill::Plain, false, true},
};
// clang-format on

constexpr int entryCount = int(sizeof(entries) / sizeof(entries[0]));
static_assert(entryCount == 27);

bool separatorAfter(int index) { return index == 0 || index == 4 || index == 15; }

} // namespace

void UI_Constructor::buildQueryMenu(QMenu *menu, QString callsign)
{
    bool const groupWide = isAllCallIncluded(callsign);
    QString const selectedNow = callsignSelected(false);
    bool const selectedHeard = !selectedNow.isEmpty() && m_callActivity.contains(selectedNow);
    QString const grid = m_config->my_grid();

    for (int i = 0; i < entryCount; ++i) {
        QueryEntry const &entry = entries[i];
        QString label = tr(entry.label);
        label.replace(QLatin1String("%1"), QString()).replace(QLatin1String("%2"), grid);
        QAction *action = menu->addAction(label.trimmed());
        switch (i) {
        case 2:
            action->setEnabled(selectedHeard);
            break;
        case 3:
            action->setEnabled(!m_config->my_info().isEmpty());
            break;
        case 4:
            action->setEnabled(!grid.isEmpty());
            break;
        default:
            if (i >= 5 && i <= 12)
                action->setEnabled(!groupWide);
            break;
        }
        connect(action, &QAction::triggered, this, [this, i] {
            QueryEntry const &entry = entries[i];
            QString const call = callsignSelected(false);
            if (call.isEmpty())
                return;
            QString second;
            switch (entry.fill) {
            case Fill::Plain:
                break;
            case Fill::Reply:
                second = replaceMacros(m_config->reply_message(), buildMacroValues(), true);
                break;
            case Fill::Snr: {
                auto const heard = m_callActivity.constFind(call);
                if (heard == m_callActivity.constEnd())
                    return;
                second = Varicode::formatSNR(heard->snr);
                break;
            }
            case Fill::Info:
                second = m_config->my_info();
                break;
            case Fill::Grid:
                second = m_config->my_grid();
                break;
            }
            QString const text = entry.fill == Fill::Plain ? QString::fromLatin1(entry.text).arg(call)
                                                           : QString::fromLatin1(entry.text).arg(call, second);
            if (addMessageText(text, true, entry.selectPlaceholder) && entry.transmits && m_config->transmit_directed())
                toggleTx(true);
        });
        if (separatorAfter(i))
            menu->addSeparator();
    }
}

void UI_Constructor::on_queryButton_pressed()
{
    QMenu *menu = ui->queryButton->menu();
    if (!menu)
        menu = new QMenu(ui->queryButton);
    menu->clear();
    buildQueryMenu(menu, callsignSelected(false));
    ui->queryButton->setMenu(menu);
    ui->queryButton->showMenu();
}
