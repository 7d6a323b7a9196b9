// The call activity table and its group rows.
#include "DriftingDateTime.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "activity_views.h"
#include "ui_mainwindow.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using CallDetail = UI_Constructor::CallDetail;

qint64 wholeMinutes(QDateTime const &time, QDateTime const &now) { return time.secsTo(now) / 60; }

// A tool tip that Qt would take for markup is escaped, so that it shows as it stands.
QString plainToolTip(QString const &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return QStringLiteral("<qt/>") + escaped;
}

// One station of a rebuild: its key, a copy of its record and what the sort and the cells share.
struct Station
{
    QString key;
    CallDetail detail;
    int unread = 0;
    StationData::Vector vector;
};

// Missing values (NaN) end up last in both directions: first when descending, before the reversal.
bool lessWithMissing(double a, double b, bool ascending)
{
    bool const na = std::isnan(a);
    bool const nb = std::isnan(b);
    if (na && nb)
        return false;
    if (na != nb)
        return ascending ? !na : na;
    return a < b;
}

qint64 ackKey(QDateTime const &t) { return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(); }

} // namespace

void UI_Constructor::displayCallActivity()
{
    ++m_viewRedraws.call;
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QTableWidget *const table = ui->tableWidgetCalls;
    int const columns = table->columnCount();

    for (int i = 0; i < columns; ++i) {
        if (auto *header = table->horizontalHeaderItem(i))
            header->setText(columnLabel(m_callColumnHeaders.value(i, header->text())));
    }
    QFont const font = m_config->table_font();
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    table->setFont(font);
    QString const selected = callsignSelected(false);

    qv::views::TableRebuild rebuild{table};
    table->setRowCount(0);
    bool const miles = m_config->miles();
    if (auto *header = table->horizontalHeaderItem(8))
        header->setText(miles ? QStringLiteral("mi") : QStringLiteral("km"));

    createGroupCallsignTableRows(table, selected);
    int const groupRows = table->rowCount();
    bool showLabels = false;
    for (int r = 0; r < groupRows; ++r) {
        bool const flagged = table->item(r, 0) && table->item(r, 0)->text() == QStringLiteral("⚑");
        showLabels = showLabels || flagged;
        for (int c = 0; c < columns; ++c)
            if (auto *item = table->item(r, c))
                item->setFont(flagged ? bold : font);
    }

    // Sort: by callsign, then stably by the chosen rule, reversed when descending, stations with
    // unread messages first.
    QString const myGrid = m_config->my_grid();
    std::vector<Station> stations;
    stations.reserve(static_cast<std::size_t>(m_callActivity.size()));
    for (auto it = m_callActivity.constBegin(); it != m_callActivity.constEnd(); ++it) {
        Station s{it.key(), it.value(), m_inboxCounts.value(it.value().call, 0), {}};
        s.vector = m_stationData->vector(myGrid, s.detail.grid);
        stations.push_back(std::move(s));
    }
    auto const sort = getSortByReverse(QStringLiteral("callActivity"), QStringLiteral("callsign"));
    bool const ascending = !sort.reverse;
    auto sortBy = [&stations](auto less) { std::stable_sort(stations.begin(), stations.end(), less); };
    if (sort.by == QLatin1String("offset")) {
        sortBy([](Station const &a, Station const &b) { return a.detail.offset < b.detail.offset; });
    } else if (sort.by == QLatin1String("distance")) {
        auto d = [](Station const &s) { return std::isinf(s.vector.distance) ? 120.0 : s.vector.distance; };
        sortBy([&](Station const &a, Station const &b) { return lessWithMissing(d(a), d(b), ascending); });
    } else if (sort.by == QLatin1String("azimuth")) {
        sortBy([&](Station const &a, Station const &b) {
            return lessWithMissing(a.vector.azimuth, b.vector.azimuth, ascending);
        });
    } else if (sort.by == QLatin1String("timestamp")) {
        sortBy([](Station const &a, Station const &b) { return a.detail.utcTimestamp < b.detail.utcTimestamp; });
    } else if (sort.by == QLatin1String("ackTimestamp")) {
        sortBy([](Station const &a, Station const &b) {
            return ackKey(a.detail.ackTimestamp) > ackKey(b.detail.ackTimestamp);
        });
    } else if (sort.by == QLatin1String("snr")) {
        auto k = [ascending](int snr) { return ascending ? qv::views::snrSortKey(snr) : qint64(snr); };
        sortBy([&k](Station const &a, Station const &b) { return k(a.detail.snr) < k(b.detail.snr); });
    } else if (sort.by == QLatin1String("submode")) {
        sortBy([](Station const &a, Station const &b) {
            return qv::views::submodeSortKey(a.detail.submode) < qv::views::submodeSortKey(b.detail.submode);
        });
    }
    if (sort.reverse)
        std::reverse(stations.begin(), stations.end());
    std::stable_partition(stations.begin(), stations.end(), [](Station const &s) { return s.unread > 0; });

    int const aging = m_config->callsign_aging();
    QSet<QString> const blocklist = m_config->rx_callsign_blocklist();
    QSet<QString> const primaryWords = m_config->primary_highlight_words();
    QSet<QString> const secondaryWords = m_config->secondary_highlight_words();
    QColor const cqColor = m_config->color_CQ();
    QColor const primaryColor = m_config->color_primary_highlight();
    QColor const secondaryColor = m_config->color_secondary_highlight();
    QString const band = QStringLiteral("call");
    bool const labels = showColumn(band, QStringLiteral("labels"), true);
    bool const units = !labels;
    bool const askLogAlways = showColumn(band, QStringLiteral("log"), true) ||
                              showColumn(band, QStringLiteral("logName"), true) ||
                              showColumn(band, QStringLiteral("logComment"), true);
    bool const askLogForGrid = showColumn(band, QStringLiteral("grid"), true);
    QString const dbLabel = columnLabel(QStringLiteral("%1 dB"));
    QString const hzLabel = columnLabel(QStringLiteral("%1 Hz"));
    QString const msLabel = columnLabel(QStringLiteral("%1 ms"));
    Qt::Alignment const right = Qt::AlignRight | Qt::AlignVCenter;
    Qt::Alignment const left = Qt::AlignLeft | Qt::AlignVCenter;

    struct Row
    {
        std::array<QTableWidgetItem *, 13> items{};
        bool selected = false;
    };
    std::vector<Row> rows;
    rows.reserve(stations.size());
    for (Station const &s : stations) {
        CallDetail const &d = s.detail;
        if (s.key.trimmed().isEmpty() || d.call.trimmed().isEmpty())
            continue;
        bool const isSelected = s.key == selected;
        bool const cqRecent = d.cqTimestamp.isValid() && d.cqTimestamp.secsTo(now) < 300;
        bool const acked = d.ackTimestamp.isValid();
        if (aging != 0 && !isSelected && s.unread <= 0 && wholeMinutes(d.utcTimestamp, now) >= aging)
            continue;

        bool const isBold =
            s.unread > 0 && !(blocklist.contains(d.call) || blocklist.contains(Radio::base_callsign(d.call)));
        QFont const &rowFont = isBold ? bold : font;
        Row row;
        row.selected = isSelected;
        auto make = [&rowFont](QString const &text, Qt::Alignment alignment = {}) {
            auto *item = new QTableWidgetItem(text);
            if (alignment)
                item->setTextAlignment(alignment);
            item->setFont(rowFont);
            return item;
        };

        // Label column: the first condition that holds.
        QString symbol;
        QString labelTip;
        bool blocked = blocklist.contains(d.call) || blocklist.contains(Radio::base_callsign(d.call));
        if (blocked) {
            symbol = QStringLiteral("✕");
            labelTip = tr("Blocked Station");
        } else if (s.unread > 0) {
            symbol = QStringLiteral("⚑");
            labelTip = tr("Message Available");
        } else if (acked) {
            symbol = QStringLiteral("★");
            labelTip = tr("Hearing Your Station (%1)").arg(since(d.ackTimestamp));
        } else if (cqRecent) {
            symbol = QStringLiteral("☎");
            labelTip = tr("Calling CQ (%1)").arg(since(d.cqTimestamp));
        } else if (!d.through.isEmpty()) {
            symbol = QStringLiteral("⚟");
            labelTip = tr("Heard Through Relay (%1)").arg(d.through);
        }
        showLabels = showLabels || !symbol.isEmpty();
        auto &items = row.items;
        items[0] = make(symbol, Qt::AlignCenter);
        items[0]->setToolTip(plainToolTip(labelTip));
        items[0]->setData(Qt::UserRole, d.call);
        if (blocked)
            items[0]->setForeground(QColor(Qt::red));

        items[1] = make(d.call);
        items[1]->setToolTip(generateCallDetail(d.call));
        items[1]->setData(Qt::UserRole, d.call);
        items[2] = make(since(d.utcTimestamp), Qt::AlignCenter);
        items[2]->setToolTip(d.utcTimestamp.toString(Qt::TextDate));
        QString const snr = Varicode::formatSNR(d.snr);
        items[3] = make(snr.isEmpty() ? QString() : dbLabel.arg(snr), right);
        items[4] = make(hzLabel.arg(d.offset), right);
        items[4]->setData(Qt::UserRole, d.offset);
        items[5] = make(msLabel.arg(qv::views::driftMs(d.tdrift)), right);
        auto const speed = qv::views::speedCell(d.submode, true);
        items[6] = make(speed.text, Qt::AlignCenter);
        items[6]->setToolTip(speed.toolTip);
        items[6]->setData(Qt::UserRole, speed.name);
        QString const grid = d.grid.trimmed();
        items[7] = make(grid.left(4));
        items[7]->setToolTip(plainToolTip(grid));
        StationData::Vector vector = s.vector;
        items[8] = make(m_stationData->distanceText(vector, miles, units), right);
        items[9] = make(m_stationData->azimuthText(vector, units), right);
        if (!std::isnan(vector.azimuth))
            items[9]->setToolTip(m_stationData->compassText(vector));
        items[10] =
            make(m_stationData->hasWorkedBefore(d.call, QString()) ? QStringLiteral("✓") : QString(), Qt::AlignCenter);

        StationData::CallDetails logged;
        if ((grid.isEmpty() && askLogForGrid) || askLogAlways)
            m_stationData->findCallDetails(d.call, logged);
        QString const loggedGrid = logged.grid.trimmed();
        if (grid.isEmpty() && !loggedGrid.isEmpty()) {
            items[7]->setText(loggedGrid.left(4));
            items[7]->setToolTip(plainToolTip(loggedGrid));
            vector = m_stationData->vector(myGrid, loggedGrid);
            items[8]->setText(m_stationData->distanceText(vector, miles, units));
            items[9]->setText(m_stationData->azimuthText(vector, units));
            items[9]->setToolTip(std::isnan(vector.azimuth) ? QString() : m_stationData->compassText(vector));
            if (m_callActivity.contains(d.call))
                m_callActivity[s.key].grid = loggedGrid;
        }
        if (!logged.date.isEmpty()) {
            QDate const date = QDate::fromString(logged.date, QStringLiteral("yyyyMMdd"));
            items[10]->setToolTip(tr("Last Logged: %1").arg(date.toString(Qt::TextDate)));
        }
        items[11] = make(logged.name, left);
        items[11]->setToolTip(plainToolTip(logged.name));
        items[12] = make(logged.comment, left);
        items[12]->setToolTip(plainToolTip(logged.comment));

        QColor background;
        if (cqRecent)
            background = cqColor;
        if (secondaryWords.contains(s.key))
            background = secondaryColor;
        if (primaryWords.contains(s.key))
            background = primaryColor;
        if (background.isValid())
            for (auto *item : items)
                item->setBackground(background);
        rows.push_back(row);
    }

    table->setRowCount(groupRows + static_cast<int>(rows.size()));
    QList<int> selectedRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int const r = groupRows + static_cast<int>(i);
        for (int c = 0; c < 13; ++c) {
            if (c < columns)
                table->setItem(r, c, rows[i].items[static_cast<std::size_t>(c)]);
            else
                delete rows[i].items[static_cast<std::size_t>(c)];
        }
        if (rows[i].selected)
            selectedRows.append(r);
    }
    rebuild.selectRows(selectedRows);

    qv::views::applyTableLook(table, m_config->color_table_background(), m_config->color_table_highlight(),
                              m_config->color_table_foreground());

    table->horizontalHeader()->setVisible(labels);
    table->setColumnHidden(0, !showLabels);
    static char const *const keys[] = {"callsign", "timestamp", "snr",     "offset", "tdrift",  "submode",
                                       "grid",     "distance",  "azimuth", "log",    "logName", "logComment"};
    static bool const defaults[] = {true, true, true, true, false, false, false, false, false, true, true, true};
    for (int c = 1; c < 13 && c < columns; ++c)
        table->setColumnHidden(c, !showColumn(band, QString::fromLatin1(keys[c - 1]), defaults[c - 1]));
    for (int c = 0; c < 12 && c < columns; ++c)
        table->resizeColumnToContents(c);
    rebuild.finish();
    if (callsignSelected(false) != m_selectedCallsign)
        tableSelectionChanged({}, {});
}

void UI_Constructor::createGroupCallsignTableRows(QTableWidget *table, QString const &selectedCall)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const aging = m_config->callsign_aging();
    int count = 0;
    for (auto const &d : std::as_const(m_callActivity)) {
        if (d.call.trimmed().isEmpty())
            continue;
        if (aging != 0 && wholeMinutes(d.utcTimestamp, now) >= aging)
            continue;
        ++count;
    }
    QTableWidgetItem *header = table->horizontalHeaderItem(1);
    if (!header) {
        header = new QTableWidgetItem;
        table->setHorizontalHeaderItem(1, header);
    }
    header->setText(count > 0 ? columnLabel(QStringLiteral("Callsigns (%1)")).arg(count)
                              : columnLabel(QStringLiteral("Callsigns")));

    int const span = std::max(1, table->columnCount() - 1);
    auto addRow = [&](QString const &call, QTableWidgetItem *icon, QString const &toolTip) {
        int const row = table->rowCount();
        table->insertRow(row);
        icon->setData(Qt::UserRole, call);
        auto *item = new QTableWidgetItem(call);
        item->setData(Qt::UserRole, call);
        if (!toolTip.isEmpty())
            item->setToolTip(toolTip);
        table->setItem(row, 0, icon);
        table->setItem(row, 1, item);
        if (span > 1)
            table->setSpan(row, 1, 1, span);
        if (call == selectedCall) // the whole row, as a click selects it
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    QString const allCall = QStringLiteral("@ALLCALL");
    if (!m_config->avoid_allcall())
        addRow(allCall, new QTableWidgetItem, QString());

    QSet<QString> const groupSet = m_config->my_groups();
    QStringList groups{groupSet.cbegin(), groupSet.cend()};
    std::sort(groups.begin(), groups.end());
    for (QString const &group : std::as_const(groups)) {
        bool const flagged = m_inboxCounts.value(group, 0) >= 1;
        auto *icon = new QTableWidgetItem(flagged ? QStringLiteral("⚑") : QString());
        icon->setTextAlignment(Qt::AlignCenter);
        if (flagged)
            icon->setToolTip(tr("Message Available"));
        addRow(group, icon, generateCallDetail(group));
    }
}

QString UI_Constructor::generateCallDetail(QString const &call)
{
    if (call.isEmpty())
        return {};
    auto list = [](QSet<QString> const &set) {
        QStringList calls{set.cbegin(), set.cend()};
        std::sort(calls.begin(), calls.end());
        return calls.join(QStringLiteral(", ")).toHtmlEscaped();
    };
    QStringList lines{QStringLiteral("<h1>%1</h1>").arg(call.toHtmlEscaped())};
    QSet<QString> const hearing = m_hearingGraph.value(call);
    lines << (hearing.isEmpty() ? QString() : QStringLiteral("<p><strong>HEARING</strong>: %1</p>").arg(list(hearing)));
    QSet<QString> const heardBy = m_heardByGraph.value(call);
    lines << (heardBy.isEmpty() ? QString()
                                : QStringLiteral("<p><strong>HEARD BY</strong>: %1</p>").arg(list(heardBy)));
    return lines.join(QStringLiteral("\n"));
}

void UI_Constructor::setStationData(std::unique_ptr<StationData> data)
{
    m_stationData = data ? std::move(data) : std::make_unique<NoStationData>();
}
