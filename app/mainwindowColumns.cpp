// Column visibility and sort choices of the activity tables, and their menus.
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QMenu>

// Fills the table of short labels and records the header texts of both tables as they stand at the
// time of the call, so it has to run while the headers still carry their full names.
void UI_Constructor::buildColumnLabelMap()
{
    // clang-format off
    m_columnLabels = {
        {QStringLiteral("Callsigns"), QStringLiteral("Call")},
        {QStringLiteral("Callsigns (%1)"), QStringLiteral("Call(%1)")},
        {QStringLiteral("Offset"), QStringLiteral("Off")},
        {QStringLiteral("SNR"), QStringLiteral("SN")},
        {QStringLiteral("Time Delta"), QStringLiteral("TD")},
        {QStringLiteral("Speed"), QStringLiteral("Sp")},
        {QStringLiteral("Distance"), QStringLiteral("Dist")},
        {QStringLiteral("Azimuth"), QStringLiteral("Az")},
        {QStringLiteral("%1 ms"), QStringLiteral("%1")},
        {QStringLiteral("%1 dB"), QStringLiteral("%1")},
        {QStringLiteral("%1 Hz"), QStringLiteral("%1")},
    };
    // clang-format on
    auto record = [](QTableWidget const *table, QMap<int, QString> &headers) {
        // Clearing first lets the method run again without leaving old entries. A column without a
        // header item is skipped, so the recorded indexes may have gaps.
        headers.clear();
        for (int i = 0; i < table->columnCount(); ++i)
            if (auto const *item = table->horizontalHeaderItem(i))
                headers.insert(i, item->text());
    };
    record(ui->tableWidgetRXAll, m_bandColumnHeaders);
    record(ui->tableWidgetCalls, m_callColumnHeaders);
}

// The lookup needs the exact text, so a label with a placeholder must be passed in before its
// number is filled in: "%1 dB" gives "%1", and a value of -12 then shows without its unit. A label
// that is not in the map comes back unchanged.
QString UI_Constructor::columnLabel(QString const &column) const
{
    if (!showColumn(QStringLiteral("all"), QStringLiteral("minimal_labels"), false))
        return column;
    return m_columnLabels.value(column, column);
}

bool UI_Constructor::showColumn(QString const &tableKey, QString const &columnKey, bool default_) const
{
    // The key is both parts joined without a separator, for example "call" and "snr" as "callsnr".
    // A stored value wins even when it is false; default_ counts only for a column that was never
    // set, so callers asking about the same column should pass the same default.
    auto const it = m_showColumns.constFind(tableKey + columnKey);
    return it == m_showColumns.constEnd() ? default_ : it->toBool();
}

void UI_Constructor::setShowColumn(QString const &tableKey, QString const &columnKey, bool value)
{
    // Store first, then redraw, so that the tables pick up the new value. Both are redrawn because
    // a setting under "all" is not tied to one table.
    m_showColumns.insert(tableKey + columnKey, value);
    displayBandActivity();
    displayCallActivity();
}

void UI_Constructor::buildShowColumnsMenu(QMenu *menu, QString const &tableKey)
{
    // Captions as they stand: they are the columns' own names.
    QList<QPair<QString, QString>> columns = {{QStringLiteral("Frequency Offset"), QStringLiteral("offset")},
                                              {QStringLiteral("Last heard timestamp"), QStringLiteral("timestamp")},
                                              {QStringLiteral("SNR"), QStringLiteral("snr")},
                                              {QStringLiteral("Time Delta"), QStringLiteral("tdrift")},
                                              {QStringLiteral("Mode Speed"), QStringLiteral("submode")}};
    // Columns that start hidden until the user ticks them; a column not named here starts visible.
    // These defaults must agree with the ones passed to showColumn elsewhere, as columnLabel does
    // with false for "minimal_labels", or the tick would not match the display.
    QSet<QString> const offByDefault = {QStringLiteral("submode"), QStringLiteral("tdrift"),
                                        QStringLiteral("grid"),    QStringLiteral("distance"),
                                        QStringLiteral("azimuth"), QStringLiteral("minimal_labels")};
    if (tableKey == QStringLiteral("call")) {
        columns.prepend({QStringLiteral("Callsign"), QStringLiteral("callsign")});
        columns.append({{QStringLiteral("Grid Locator"), QStringLiteral("grid")},
                        {QStringLiteral("Distance"), QStringLiteral("distance")},
                        {QStringLiteral("Azimuth"), QStringLiteral("azimuth")},
                        {QStringLiteral("Worked Before"), QStringLiteral("log")},
                        {QStringLiteral("Logged Name"), QStringLiteral("logName")},
                        {QStringLiteral("Logged Comment"), QStringLiteral("logComment")}});
    }
    // The two prepends run last and in this order, so "labels" ends at index 0 and
    // "minimal_labels" at index 1 for either table. The loop relies on that position; another
    // entry put in front would need its index test changed as well.
    columns.prepend({QStringLiteral("Minimal Column Labels"), QStringLiteral("minimal_labels")});
    columns.prepend({QStringLiteral("Show Column Labels"), QStringLiteral("labels")});
    for (int i = 0; i < columns.size(); ++i) {
        auto const &[caption, columnKey] = columns.at(i);
        // Minimal labels are one choice shared by the tables, stored as "allminimal_labels", which
        // is the key columnLabel reads. The other entries are stored per table.
        QString const table = i == 1 ? QStringLiteral("all") : tableKey;
        QAction *action = menu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(showColumn(table, columnKey, !offByDefault.contains(columnKey)));
        // triggered fires on a user's choice but not on setChecked, so building the menu neither
        // stores nor redraws anything. The key is copied into the lambda because columnKey refers
        // to an entry of the local list, which is gone by the time the user clicks.
        connect(action, &QAction::triggered, this,
                [this, table, key = columnKey](bool checked) { setShowColumn(table, key, checked); });
        if (i == 1)
            menu->addSeparator();
    }
}

QString UI_Constructor::getSortBy(QString const &key, QString const &defaultValue) const
{
    return m_sortBy.value(key, defaultValue).toString();
}

// Hands over the stored string whole, including a leading "-" as in "-snr", and leaves splitting
// it to fromString.
UI_Constructor::SortByReverse UI_Constructor::getSortByReverse(QString const &key, QString const &defaultValue) const
{
    return SortByReverse::fromString(getSortBy(key, defaultValue));
}

void UI_Constructor::setSortBy(QString const &key, QString const &value)
{
    m_sortBy.insert(key, value);
    displayBandActivity();
    displayCallActivity();
}

// defaultValue only decides which entry is ticked while nothing is stored; it is not written to
// the settings. It should therefore equal the default given to getSortBy or getSortByReverse for
// the same key where the table is sorted.
void UI_Constructor::buildSortByMenu(QMenu *menu, QString const &key, QString const &defaultValue,
                                     QList<QPair<QString, QString>> const &values)
{
    QString const current = getSortBy(key, defaultValue);
    // The menu is the parent, so the group is freed with it. Being exclusive, the group unticks
    // the former choice when another is picked.
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (auto const &[caption, value] : values) {
        QAction *action = menu->addAction(caption);
        action->setCheckable(true);
        // With nothing stored for "bandActivity", current is "offset" and the first entry is
        // ticked. A stored value that matches no entry leaves the menu without a tick.
        action->setChecked(value == current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, key, value](bool checked) {
            if (checked)
                setSortBy(key, value);
        });
    }
}

// A leading "-" marks the opposite direction of the same field: "snr" puts the weakest first and
// "-snr" the strongest. The values are stored as they are, so renaming one orphans a choice
// already saved.
void UI_Constructor::buildBandActivitySortByMenu(QMenu *menu)
{
    // clang-format off
    buildSortByMenu(menu, QStringLiteral("bandActivity"), QStringLiteral("offset"), {
        {QStringLiteral("Frequency offset"), QStringLiteral("offset")},
        {QStringLiteral("Last heard timestamp (oldest first)"), QStringLiteral("timestamp")},
        {QStringLiteral("Last heard timestamp (recent first)"), QStringLiteral("-timestamp")},
        {QStringLiteral("SNR (weakest first)"), QStringLiteral("snr")},
        {QStringLiteral("SNR (strongest first)"), QStringLiteral("-snr")},
        {QStringLiteral("Mode Speed (slowest first)"), QStringLiteral("submode")},
        {QStringLiteral("Mode Speed (fastest first)"), QStringLiteral("-submode")},
    });
    // clang-format on
}

// Here "ackTimestamp" stands for recent first without a "-", unlike "timestamp", which means
// oldest first; the caption has to follow the sorting of each field, not the sign alone.
void UI_Constructor::buildCallActivitySortByMenu(QMenu *menu)
{
    // clang-format off
    buildSortByMenu(menu, QStringLiteral("callActivity"), QStringLiteral("callsign"), {
        {QStringLiteral("Callsign"), QStringLiteral("callsign")},
        {QStringLiteral("Callsigns Replied (recent first)"), QStringLiteral("ackTimestamp")},
        {QStringLiteral("Frequency offset"), QStringLiteral("offset")},
        {QStringLiteral("Distance (closest first)"), QStringLiteral("distance")},
        {QStringLiteral("Distance (farthest first)"), QStringLiteral("-distance")},
        {QStringLiteral("Azimuth"), QStringLiteral("azimuth")},
        {QStringLiteral("Last heard timestamp (oldest first)"), QStringLiteral("timestamp")},
        {QStringLiteral("Last heard timestamp (recent first)"), QStringLiteral("-timestamp")},
        {QStringLiteral("SNR (weakest first)"), QStringLiteral("snr")},
        {QStringLiteral("SNR (strongest first)"), QStringLiteral("-snr")},
        {QStringLiteral("Mode Speed (slowest first)"), QStringLiteral("submode")},
        {QStringLiteral("Mode Speed (fastest first)"), QStringLiteral("-submode")},
    });
    // clang-format on
}
