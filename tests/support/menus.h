// Menus in widget tests, used as the operator uses them: a menu about to show builds its entries
// (the Configurations menu's sub-menus do), then an entry is chosen by its text.
#pragma once
#include <QAction>
#include <QMenu>
#include <QString>

namespace qvtest {

// The sub-menu of `menu` whose entry reads `title`; null when there is none.
inline QMenu *subMenu(QMenu const *menu, QString const &title)
{
    for (auto *action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// Shows `menu`'s entries (its aboutToShow runs) and triggers the one whose text, without
// mnemonics, is `entry`; false when there is none.
inline bool triggerEntry(QMenu *menu, QString const &entry)
{
    Q_EMIT menu->aboutToShow();
    for (auto *action : menu->actions())
        if (action->text().remove(QLatin1Char('&')) == entry) {
            action->trigger();
            return true;
        }
    return false;
}

} // namespace qvtest
