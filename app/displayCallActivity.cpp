// The call activity table and its group rows.
#include "DriftingDateTime.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "activity_views.h"
#include "text_helpers.h"
#include "ui_mainwindow.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

using CallDetail = UI_Constructor::CallDetail;

// Integer division cuts the part minute off: 299 seconds give 4, 300 give 5. An invalid time
// yields 0, since secsTo() returns 0 for it, so such a record never reaches an aging limit.
qint64 wholeMinutes(QDateTime const &time, QDateTime const &now) { return time.secsTo(now) / 60; }

// Empty or blanks only, as trimmed().isEmpty() tells, without the copy.
bool isBlank(QString const &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// A tool tip that Qt would take for markup is escaped, so that it shows as it stands.
QString plainToolTip(QString const &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping has to come before the line breaks go in, or the <br/> tags would be escaped too
    // and show as text.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // The leading tag has Qt read the result as rich text; taken as plain text, the entities would
    // show literally.
    return QStringLiteral("<qt/>") + escaped;
}

// Missing values (NaN) end up last in both directions: first when descending, before the reversal.
bool lessWithMissing(double a, double b, bool ascending)
{
    // NaN compares false with every number, which would make it equivalent to all of them and
    // break the strict ordering std::stable_sort needs. So missing values are ranked by hand. With
    // a = 10 and b = NaN, ascending gives true and the number goes first; descending gives false,
    // NaN goes first, and the caller's reversal moves it to the end.
    bool const na = std::isnan(a);
    bool const nb = std::isnan(b);
    if (na && nb)
        return false;
    if (na != nb)
        return ascending ? !na : na;
    return a < b;
}

// An invalid time gets the smallest possible key, so the sort, which compares with >, puts
// stations without an acknowledgement after all others before any reversal.
qint64 ackKey(QDateTime const &t) { return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(); }

// The same time as a cell shows it: the instant and the way it is kept.
bool sameTime(QDateTime const &a, QDateTime const &b) { return a == b && a.timeSpec() == b.timeSpec(); }

} // namespace

// What a station's cells are made from besides the table's look, and the cells made from it.
struct UI_Constructor::CallRows
{
    // Everything the cells of all stations share. It is compared as a whole at each redraw, and
    // one differing member drops every cached row, so a setting that build() comes to read must be
    // added here or old cells would stay.
    struct Look
    {
        QFont font;
        bool miles = false;
        bool units = false;
        bool askLogAlways = false;
        bool askLogForGrid = false;
        QString dbLabel, hzLabel, msLabel;
        QSet<QString> blocklist, primaryWords, secondaryWords;
        QColor cqColor, primaryColor, secondaryColor;
        QString myGrid;
        // Not owned and only compared by address; the calls themselves go through m_stationData.
        StationData const *stationData = nullptr;
        quint64 stationRevision = 0;
        bool operator==(Look const &) const = default;
    };
    // What can differ from station to station. Whatever a cell shows beyond Look must be here and
    // in sameBesidesAge(), or a change to it would leave the old cell standing.
    struct Inputs
    {
        CallDetail detail;
        bool unread = false;
        qint64 age = 0;   // the step of the Age caption
        qint64 label = 0; // the step of the label tool tip's age
        bool cqRecent = false;
        QSet<QString> hearing, heardBy; // the callsign's tool tip
        // The same inputs but for the Age caption's step, which only the Age cell shows; `o` with `b`
        // for its record, compared where the record lies, uncopied.
        bool sameBesidesAge(CallDetail const &b, Inputs const &o) const
        {
            // The times go through sameTime() because == on QDateTime compares the instant alone:
            // one instant kept as UTC and as local time is equal but reads differently in a cell.
            // At this point o.detail is still empty, which is why the record comes in as b.
            CallDetail const &a = detail;
            return a.call == b.call && a.through == b.through && a.grid == b.grid && a.offset == b.offset &&
                   sameTime(a.cqTimestamp, b.cqTimestamp) && sameTime(a.ackTimestamp, b.ackTimestamp) &&
                   sameTime(a.utcTimestamp, b.utcTimestamp) && a.snr == b.snr && a.tdrift == b.tdrift &&
                   a.submode == b.submode && unread == o.unread && label == o.label && cqRecent == o.cqRecent &&
                   hearing == o.hearing && heardBy == o.heardBy;
        }
    };
    struct Row
    {
        Inputs inputs;
        std::array<qv::views::Cell, 13> cells{};
        bool labelled = false; // a mark in the label column
        // Renewed each time the cells change; displayCallActivity() gathers the stamps to tell
        // which table rows differ from what was last written.
        quint64 stamp = 0;
        // The vector stays usable while the record's grid equals this one. A change of the user's
        // own grid needs no check here, since it alters Look and empties the cache.
        QString sortGrid; // the record's grid and its vector, for the distance and azimuth sorts
        StationData::Vector sortVector;
        quint64 used = 0; // the redraw that last showed it
    };

    Look look;
    // An unordered_map keeps its elements in place when others are added, so the Row pointers held
    // in Station and Shown survive insertions made during the same redraw.
    std::unordered_map<QString, Row> rows; // by key of the call activity
    quint64 redraws = 0;
    QList<GroupRow> groups; // as last written, with their stamp
    quint64 groupsStamp = 0;
    qv::views::RowStamps stamps;
    qv::views::Unchanged unchanged;
};

namespace {

// One station of a redraw: its key and record where the call activity holds them (unchanged until
// the redraw is done) and what the sort and the cells share.
struct Station
{
    // These pointers lead into m_callActivity, so nothing may add to, remove from or write to it
    // while a Station is in use.
    QString const *key = nullptr;
    CallDetail const *detail = nullptr;
    int unread = 0;
    StationData::Vector vector;
    UI_Constructor::CallRows::Row *cached = nullptr; // its cached row, if any
};

} // namespace

void UI_Constructor::displayCallActivity()
{
    ++m_viewRedraws.call;
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QTableWidget *const table = ui->tableWidgetCalls;
    int const columns = table->columnCount();
    if (!m_callRows)
        m_callRows = std::make_shared<CallRows>();
    CallRows &cache = *m_callRows;

    // The captions are derived from the stored ones rather than from the present header text,
    // which an earlier redraw may already have replaced. Columns 1 and 8 get their final captions
    // further down, so this loop must run before those.
    for (int i = 0; i < columns; ++i) {
        if (auto *header = table->horizontalHeaderItem(i))
            header->setText(columnLabel(m_callColumnHeaders.value(i, header->text())));
    }
    QString const band = QStringLiteral("call");
    bool const labels = showColumn(band, QStringLiteral("labels"), true);
    CallRows::Look look;
    look.font = m_config->table_font();
    look.miles = m_config->miles();
    // With the header row hidden, no caption tells the unit, so the distance and azimuth texts are
    // asked for with this flag set.
    look.units = !labels;
    // The log is looked up for every station made only when one of its columns is shown. Keeping
    // the answer in Look means that turning such a column on remakes the rows, now with the log's
    // data.
    look.askLogAlways = showColumn(band, QStringLiteral("log"), true) ||
                        showColumn(band, QStringLiteral("logName"), true) ||
                        showColumn(band, QStringLiteral("logComment"), true);
    look.askLogForGrid = showColumn(band, QStringLiteral("grid"), true);
    look.dbLabel = columnLabel(QStringLiteral("%1 dB"));
    look.hzLabel = columnLabel(QStringLiteral("%1 Hz"));
    look.msLabel = columnLabel(QStringLiteral("%1 ms"));
    look.blocklist = m_config->rx_callsign_blocklist();
    look.primaryWords = m_config->primary_highlight_words();
    look.secondaryWords = m_config->secondary_highlight_words();
    look.cqColor = m_config->color_CQ();
    look.primaryColor = m_config->color_primary_highlight();
    look.secondaryColor = m_config->color_secondary_highlight();
    look.myGrid = m_config->my_grid();
    look.stationData = m_stationData.get();
    look.stationRevision = m_stationData->revision();
    // This must precede the collecting of stations below, which stores pointers to cached rows
    // that clear() would leave dangling.
    if (!(look == cache.look)) {
        cache.rows.clear();
        cache.look = look;
    }
    quint64 const redraw = ++cache.redraws;
    QFont const &font = look.font;
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    if (!table->testAttribute(Qt::WA_SetFont) || table->font() != font) // setting it again costs a resolve
        table->setFont(font);
    QString const selected = callsignSelected(false);

    m_callTimeTexts.nextRedraw();
    m_loggedDateTexts.nextRedraw();
    bool const miles = look.miles;
    if (auto *header = table->horizontalHeaderItem(8))
        header->setText(miles ? QStringLiteral("mi") : QStringLiteral("km"));

    // Besides returning the rows, this call writes the count into the header of column 1, so it
    // has to follow the caption loop above.
    QList<GroupRow> const groups = groupCallsignRows(table);
    int const groupRows = static_cast<int>(groups.size());
    // All group rows share one stamp, so a change in one of them marks them all. The test for 0
    // gives a stamp on the first redraw even if both lists are empty.
    if (groups != cache.groups || cache.groupsStamp == 0) {
        cache.groups = groups;
        cache.groupsStamp = qv::views::newRowStamp();
    }
    bool showLabels = false;

    // Sort: by callsign, then stably by the chosen rule, reversed when descending, stations with
    // unread messages first.
    QString const &myGrid = look.myGrid;
    std::vector<Station> stations;
    stations.reserve(static_cast<std::size_t>(m_callActivity.size()));
    for (auto it = m_callActivity.constBegin(); it != m_callActivity.constEnd(); ++it) {
        Station s{&it.key(), &it.value(), m_inboxCounts.value(it.value().call, 0), {}};
        // The cache goes by the activity's key, while the unread count goes by the record's call.
        // A station whose grid is the same as at its last showing reuses that vector instead of
        // having it worked out again.
        auto const known = cache.rows.find(*s.key);
        CallRows::Row *row = known == cache.rows.end() ? nullptr : &known->second;
        if (row && row->sortGrid == s.detail->grid)
            s.vector = row->sortVector;
        else
            s.vector = m_stationData->vector(myGrid, s.detail->grid);
        s.cached = row;
        stations.push_back(std::move(s));
    }
    // "callsign" has no branch below: the stations then simply keep the order in which
    // m_callActivity was walked, which also decides ties in the other sorts because they are
    // stable.
    auto const sort = getSortByReverse(QStringLiteral("callActivity"), QStringLiteral("callsign"));
    bool const ascending = !sort.reverse;
    auto sortBy = [&stations](auto less) { std::stable_sort(stations.begin(), stations.end(), less); };
    if (sort.by == QLatin1String("offset")) {
        sortBy([](Station const &a, Station const &b) { return a.detail->offset < b.detail->offset; });
    } else if (sort.by == QLatin1String("distance")) {
        // An infinite distance is ranked as 120.0, so it falls between 119 and 121 instead of at
        // the far end. NaN passes through and is handled as missing.
        auto d = [](Station const &s) { return std::isinf(s.vector.distance) ? 120.0 : s.vector.distance; };
        sortBy([&](Station const &a, Station const &b) { return lessWithMissing(d(a), d(b), ascending); });
    } else if (sort.by == QLatin1String("azimuth")) {
        sortBy([&](Station const &a, Station const &b) {
            return lessWithMissing(a.vector.azimuth, b.vector.azimuth, ascending);
        });
    } else if (sort.by == QLatin1String("timestamp")) {
        sortBy([](Station const &a, Station const &b) { return a.detail->utcTimestamp < b.detail->utcTimestamp; });
    } else if (sort.by == QLatin1String("ackTimestamp")) {
        // The comparison is turned round, so the unreversed order has the latest acknowledgement
        // on top and stations without one at the bottom.
        sortBy([](Station const &a, Station const &b) {
            return ackKey(a.detail->ackTimestamp) > ackKey(b.detail->ackTimestamp);
        });
    } else if (sort.by == QLatin1String("snr")) {
        // The special key serves the ascending order only. Descending sorts by the plain number
        // and relies on the reversal: -12, -5 becomes -5, -12.
        auto k = [ascending](int snr) { return ascending ? qv::views::snrSortKey(snr) : qint64(snr); };
        sortBy([&k](Station const &a, Station const &b) { return k(a.detail->snr) < k(b.detail->snr); });
    } else if (sort.by == QLatin1String("submode")) {
        sortBy([](Station const &a, Station const &b) {
            return qv::views::submodeSortKey(a.detail->submode) < qv::views::submodeSortKey(b.detail->submode);
        });
    }
    // Ties are turned round as well: K1A and K1B at the same offset come out as K1B, K1A.
    if (sort.reverse)
        std::reverse(stations.begin(), stations.end());
    // Done after the reversal so that unread stations lead in both directions; being stable, it
    // keeps the chosen order within each of the two parts.
    std::stable_partition(stations.begin(), stations.end(), [](Station const &s) { return s.unread > 0; });

    int const aging = m_config->callsign_aging();
    QSet<QString> const &blocklist = look.blocklist;
    bool const units = look.units;
    Qt::Alignment const right = Qt::AlignRight | Qt::AlignVCenter;
    Qt::Alignment const left = Qt::AlignLeft | Qt::AlignVCenter;

    // Grids found in the log for stations heard without one, stored once the redraw no longer reads
    // the records: the call, the station's key and the grid.
    struct GridFromLog
    {
        // Copies rather than pointers, as they are used after the stations are cleared and while
        // m_callActivity is being written.
        QString call, key, grid;
    };
    std::vector<GridFromLog> gridsFromLog;

    // A station's cells, made again only when what they are made from changed.
    auto build = [&](Station const &s, CallRows::Row &row) {
        CallDetail const &d = *s.detail;
        // Read from the row, not from the station, so the caller must have moved the new inputs
        // into the row before calling build().
        bool const cqRecent = row.inputs.cqRecent;
        bool const acked = d.ackTimestamp.isValid();
        bool const isBold =
            s.unread > 0 && !(blocklist.contains(d.call) || blocklist.contains(Radio::base_callsign(d.call)));
        QFont const &rowFont = isBold ? bold : font;
        auto &items = row.cells;
        // Starting from blank cells keeps a tool tip, colour or text of the previous state from
        // lingering where the code below sets none.
        items = {};
        auto make = [&rowFont, &items](int c, QString const &text, Qt::Alignment alignment = {}) {
            auto &cell = items[static_cast<std::size_t>(c)];
            cell.setText(text);
            if (alignment)
                cell.setTextAlignment(alignment);
            cell.setFont(rowFont);
        };

        // Label column: the first condition that holds.
        QString symbol;
        QString labelTip;
        bool blocked = blocklist.contains(d.call) || blocklist.contains(Radio::base_callsign(d.call));
        // The order is the precedence. A blocked station with unread messages shows ✕, not the
        // flag, and is not bold either; an acknowledgement hides a recent CQ, and the relay mark
        // appears only if nothing else applies.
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
        row.labelled = !symbol.isEmpty();
        make(0, symbol, Qt::AlignCenter);
        items[0].setToolTip(plainToolTip(labelTip));
        items[0].setData(Qt::UserRole, d.call);
        if (blocked)
            items[0].setForeground(QColor(Qt::red));

        make(1, d.call);
        items[1].setToolTip(generateCallDetail(d.call));
        items[1].setData(Qt::UserRole, d.call);
        make(2, since(d.utcTimestamp), Qt::AlignCenter);
        items[2].setToolTip(qv::views::timeText(m_callTimeTexts, d.utcTimestamp));
        QString const snr = Varicode::formatSNR(d.snr);
        make(3, snr.isEmpty() ? QString() : look.dbLabel.arg(snr), right);
        make(4, look.hzLabel.arg(d.offset), right);
        items[4].setData(Qt::UserRole, d.offset);
        make(5, look.msLabel.arg(qv::views::driftMs(d.tdrift)), right);
        auto const speed = qv::views::speedCell(d.submode, true);
        make(6, speed.text, Qt::AlignCenter);
        items[6].setToolTip(speed.toolTip);
        items[6].setData(Qt::UserRole, speed.name);
        QString const grid = d.grid.trimmed();
        make(7, grid.left(4));
        items[7].setToolTip(plainToolTip(grid));
        StationData::Vector vector = s.vector;
        make(8, m_stationData->distanceText(vector, miles, units), right);
        make(9, m_stationData->azimuthText(vector, units), right);
        if (!std::isnan(vector.azimuth))
            items[9].setToolTip(m_stationData->compassText(vector));
        make(10, m_stationData->hasWorkedBefore(d.call, QString()) ? QStringLiteral("✓") : QString(), Qt::AlignCenter);

        StationData::CallDetails logged;
        // If neither condition holds, `logged` stays empty, and the name, comment and date parts
        // below come out blank without a lookup.
        if ((grid.isEmpty() && look.askLogForGrid) || look.askLogAlways)
            m_stationData->findCallDetails(d.call, logged);
        QString const loggedGrid = logged.grid.trimmed();
        // A grid heard on the air wins over the logged one. Only text and tool tips are replaced
        // here, so the alignment and font set by make() stay. The sort has already run with the
        // old vector; the grid stored after the loop counts from the next redraw on.
        if (grid.isEmpty() && !loggedGrid.isEmpty()) {
            items[7].setText(loggedGrid.left(4));
            items[7].setToolTip(plainToolTip(loggedGrid));
            vector = m_stationData->vector(myGrid, loggedGrid);
            items[8].setText(m_stationData->distanceText(vector, miles, units));
            items[9].setText(m_stationData->azimuthText(vector, units));
            items[9].setToolTip(std::isnan(vector.azimuth) ? QString() : m_stationData->compassText(vector));
            gridsFromLog.push_back({d.call, *s.key, loggedGrid});
        }
        if (!logged.date.isEmpty()) {
            // The log's date is read as eight digits, so 20240309 becomes 9 March 2024.
            items[10].setToolTip(m_loggedDateTexts.get(logged.date, [&logged] {
                QDate const date = QDate::fromString(logged.date, QStringLiteral("yyyyMMdd"));
                return tr("Last Logged: %1").arg(date.toString(Qt::TextDate));
            }));
        }
        make(11, logged.name, left);
        items[11].setToolTip(plainToolTip(logged.name));
        make(12, logged.comment, left);
        items[12].setToolTip(plainToolTip(logged.comment));

        // Later assignments win: primary words over secondary words over a recent CQ. The words
        // are matched against the whole key. If no valid colour results, the cells get no
        // background of their own and the table's shows.
        QColor background;
        if (cqRecent)
            background = look.cqColor;
        if (look.secondaryWords.contains(*s.key))
            background = look.secondaryColor;
        if (look.primaryWords.contains(*s.key))
            background = look.primaryColor;
        if (background.isValid())
            for (auto &item : items)
                item.setBackground(background);
        row.stamp = qv::views::newRowStamp();
    };

    struct Shown
    {
        CallRows::Row const *row;
        bool selected;
    };
    std::vector<Shown> rows;
    rows.reserve(stations.size());
    for (Station const &s : stations) {
        CallDetail const &d = *s.detail;
        if (isBlank(*s.key) || isBlank(d.call))
            continue;
        bool const isSelected = *s.key == selected;
        // An aging of 0 turns the limit off. With 5, a station last heard 4:59 ago stays and one
        // at 5:00 goes, unless it is selected or has unread messages, which keep it at any age.
        if (aging != 0 && !isSelected && s.unread <= 0 && wholeMinutes(d.utcTimestamp, now) >= aging)
            continue;

        CallRows::Inputs inputs; // its record copied only when the row is made again
        inputs.unread = s.unread > 0;
        inputs.age = sinceStep(d.utcTimestamp, now);
        // A CQ counts as recent for under five minutes: 299 seconds pass, 300 do not.
        inputs.cqRecent = d.cqTimestamp.isValid() && d.cqTimestamp.secsTo(now) < 300;
        // Same precedence as the label in build(): the acknowledgement's age if there is one, else
        // the recent CQ's. With neither it stays 0, so a station without such a label is not
        // remade as time goes by.
        if (d.ackTimestamp.isValid())
            inputs.label = sinceStep(d.ackTimestamp, now);
        else if (inputs.cqRecent)
            inputs.label = sinceStep(d.cqTimestamp, now);
        inputs.hearing = m_hearingGraph.value(d.call);
        inputs.heardBy = m_heardByGraph.value(d.call);

        CallRows::Row *row = s.cached;
        // Three outcomes: a new or changed station is built in full, one whose age caption alone
        // moved gets that cell's text, and the rest keep cells and stamp untouched.
        if (!row || !row->inputs.sameBesidesAge(d, inputs)) {
            if (!row)
                row = &cache.rows[*s.key];
            // The record is copied in before the move, so that the next redraw has something to
            // compare with.
            inputs.detail = d;
            row->inputs = std::move(inputs);
            build(s, *row);
        } else if (row->inputs.age != inputs.age) { // the caption one step on: the Age cell alone
            row->inputs.age = inputs.age;
            row->cells[2].setText(since(d.utcTimestamp));
            // Without a new stamp the changed caption would not be noticed and the table would
            // keep the old one.
            row->stamp = qv::views::newRowStamp();
        }
        row->sortGrid = d.grid;
        row->sortVector = s.vector;
        row->used = redraw;
        showLabels = showLabels || row->labelled;
        rows.push_back({row, isSelected});
    }
    // Drops stations that are gone or aged out; should one return, it is built anew. The rows in
    // `rows` were all marked with this redraw's number, so their pointers stay good.
    std::erase_if(cache.rows, [redraw](auto const &entry) { return entry.second.used != redraw; });
    stations.clear(); // they point into the call activity
    // Only now may the records be written, as this can move what the stations pointed to. The
    // changed grid makes the record differ from the row's copy, so the next redraw builds that
    // station again.
    for (GridFromLog const &found : gridsFromLog)
        if (m_callActivity.contains(found.call))
            m_callActivity[found.key].grid = found.grid;

    // One stamp per table row in display order, groups first, so station i lies at groupRows + i:
    // with 3 groups the first station is row 3.
    QList<quint64> stamps(groupRows, cache.groupsStamp);
    QList<int> selectedRows;
    stamps.reserve(groupRows + static_cast<int>(rows.size()));
    for (int r = 0; r < groupRows; ++r) {
        GroupRow const &group = groups.at(r);
        showLabels = showLabels || group.icon == QStringLiteral("⚑");
        if (group.call == selected) // the whole row, as a click selects it
            selectedRows.append(r);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        stamps.append(rows[i].row->stamp);
        if (rows[i].selected)
            selectedRows.append(groupRows + static_cast<int>(i));
    }

    qv::views::applyTableLook(table, m_config->color_table_background(), m_config->color_table_highlight(),
                              m_config->color_table_foreground());
    table->horizontalHeader()->setVisible(labels);
    // The label column is hidden unless a shown station has a mark or a group is flagged.
    table->setColumnHidden(0, !showLabels);
    static char const *const keys[] = {"callsign", "timestamp", "snr",     "offset", "tdrift",  "submode",
                                       "grid",     "distance",  "azimuth", "log",    "logName", "logComment"};
    static bool const defaults[] = {true, true, true, true, false, false, false, false, false, true, true, true};
    // Column 0 has no key, hence c - 1: column 7 takes keys[6], "grid", and defaults[6], false.
    for (int c = 1; c < 13 && c < columns; ++c)
        table->setColumnHidden(c, !showColumn(band, QString::fromLatin1(keys[c - 1]), defaults[c - 1]));

    // At most columns 0 to 11 are fitted; the last of the 13 is left out.
    int const fitted = std::min(12, columns);
    // The whole rewrite is skipped when stamps, selection and the other things checked are as
    // noted after the last one, so a change to a cell must always bring a new stamp.
    if (!cache.unchanged.check(table, cache.stamps, stamps, selectedRows, m_callColumnFit, fitted)) {
        qv::views::TableRebuild rebuild{table};
        rebuild.resetView();
        // The number of group rows may have changed; a span left from before would cover the cells
        // of a station now in that row.
        table->clearSpans();
        qv::views::CellWriter writer{table, &cache.stamps};
        writer.setRowCount(groupRows + static_cast<int>(rows.size()));
        // A group's name covers everything right of the icon, 12 of 13 columns. The lower bound of
        // 1 guards tables with one column or none, and a span of 1 is not set at all.
        int const span = std::max(1, columns - 1);
        for (int r = 0; r < groupRows; ++r) {
            GroupRow const &group = groups.at(r);
            qv::views::Cell icon;
            if (!group.allCall) {
                icon.setText(group.icon);
                icon.setTextAlignment(Qt::AlignCenter);
                if (!group.iconToolTip.isEmpty())
                    icon.setToolTip(group.iconToolTip);
            }
            icon.setData(Qt::UserRole, group.call);
            qv::views::Cell name;
            name.setText(group.call);
            name.setData(Qt::UserRole, group.call);
            if (!group.toolTip.isEmpty())
                name.setToolTip(group.toolTip);
            bool const flagged = group.icon == QStringLiteral("⚑");
            icon.setFont(flagged ? bold : font);
            name.setFont(flagged ? bold : font);
            writer.write(r, 0, icon);
            if (columns > 1)
                writer.write(r, 1, name);
            // A station may have stood in this row before, and its cells would otherwise remain
            // beneath the span.
            for (int c = 2; c < columns; ++c)
                writer.clear(r, c); // under the span
            writer.stamp(r, cache.groupsStamp);
            if (span > 1)
                table->setSpan(r, 1, 1, span);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            int const r = groupRows + static_cast<int>(i);
            CallRows::Row const &row = *rows[i].row;
            writer.writeRow(r, row.stamp, row.cells.data(), std::min(13, columns));
        }
        rebuild.selectRows(selectedRows);
        for (int c = 0; c < fitted; ++c)
            m_callColumnFit.fit(table, c, writer, c == 1 && groupRows > 0 && span > 1);
        qv::views::keepLastTitleWhole(table);
        rebuild.finish();
        cache.unchanged.note(table, selectedRows);
    }
    // The redraw can change the selection, for instance when the selected station has left the
    // activity, so the selection handler is run by hand if the stored callsign no longer matches.
    if (callsignSelected(false) != m_selectedCallsign)
        tableSelectionChanged({}, {});
}

// Does two jobs: it writes the number of stations within the aging limit into the header of column
// 1 and returns the group rows. Callers that set the header text themselves must do so before this
// call.
QList<UI_Constructor::GroupRow> UI_Constructor::groupCallsignRows(QTableWidget *table)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const aging = m_config->callsign_aging();
    int count = 0;
    for (auto const &d : std::as_const(m_callActivity)) {
        if (isBlank(d.call))
            continue;
        if (aging != 0 && wholeMinutes(d.utcTimestamp, now) >= aging)
            continue;
        ++count;
    }
    QTableWidgetItem *header = table->horizontalHeaderItem(1);
    if (!header) {
        // setHorizontalHeaderItem() hands the item over to the table, which deletes it.
        header = new QTableWidgetItem;
        table->setHorizontalHeaderItem(1, header);
    }
    // The number is filled in after columnLabel(), which therefore gets the same text with its %1
    // whatever the count.
    header->setText(count > 0 ? columnLabel(QStringLiteral("Callsigns (%1)")).arg(count)
                              : columnLabel(QStringLiteral("Callsigns")));

    QList<GroupRow> rows;
    if (!m_config->avoid_allcall())
        rows.append({QStringLiteral("@ALLCALL"), true, QString(), QString(), QString()});
    QSet<QString> const groupSet = m_config->my_groups();
    QStringList groups{groupSet.cbegin(), groupSet.cend()};
    // A QSet has no fixed order. Sorting keeps the rows steady on screen and lets
    // displayCallActivity() compare the list with its last one without seeing a change where there
    // is none.
    std::sort(groups.begin(), groups.end());
    for (QString const &group : std::as_const(groups)) {
        bool const flagged = m_inboxCounts.value(group, 0) >= 1;
        // The tool tip is part of the row, so a change in who hears the group also makes the lists
        // differ and brings a new stamp.
        rows.append({group, false, flagged ? QStringLiteral("⚑") : QString(),
                     flagged ? tr("Message Available") : QString(), generateCallDetail(group)});
    }
    return rows;
}

// Appends the group rows to whatever the table already holds, without the cache and stamps of
// displayCallActivity(). The items belong to the table once setItem() has taken them.
void UI_Constructor::createGroupCallsignTableRows(QTableWidget *table, QString const &selectedCall)
{
    int const span = std::max(1, table->columnCount() - 1);
    for (GroupRow const &group : groupCallsignRows(table)) {
        int const row = table->rowCount();
        table->insertRow(row);
        auto *icon = new QTableWidgetItem;
        if (!group.allCall) {
            icon->setText(group.icon);
            icon->setTextAlignment(Qt::AlignCenter);
            if (!group.iconToolTip.isEmpty())
                icon->setToolTip(group.iconToolTip);
        }
        icon->setData(Qt::UserRole, group.call);
        auto *item = new QTableWidgetItem(group.call);
        item->setData(Qt::UserRole, group.call);
        if (!group.toolTip.isEmpty())
            item->setToolTip(group.toolTip);
        table->setItem(row, 0, icon);
        table->setItem(row, 1, item);
        if (span > 1)
            table->setSpan(row, 1, 1, span);
        // Select without Clear adds to the selection, so rows chosen earlier stay selected.
        if (group.call == selectedCall) // the whole row, as a click selects it
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Builds the tool tip as HTML from the two hearing graphs. The callsigns are escaped here one part
// at a time, so the result must not go through plainToolTip(), which would show its tags as text.
QString UI_Constructor::generateCallDetail(QString const &call)
{
    if (call.isEmpty())
        return {};
    // Sorted because a set's order may vary: K1B and K1A always read "K1A, K1B".
    auto list = [](QSet<QString> const &set) {
        QStringList calls{set.cbegin(), set.cend()};
        std::sort(calls.begin(), calls.end());
        return calls.join(QStringLiteral(", ")).toHtmlEscaped();
    };
    QStringList lines{QStringLiteral("<h1>%1</h1>").arg(call.toHtmlEscaped())};
    QSet<QString> const hearing = m_hearingGraph.value(call);
    // An empty set still adds an empty line, so the result always has three parts; with both sets
    // empty it is the heading followed by two line breaks.
    lines << (hearing.isEmpty() ? QString() : QStringLiteral("<p><strong>HEARING</strong>: %1</p>").arg(list(hearing)));
    QSet<QString> const heardBy = m_heardByGraph.value(call);
    lines << (heardBy.isEmpty() ? QString()
                                : QStringLiteral("<p><strong>HEARD BY</strong>: %1</p>").arg(list(heardBy)));
    return lines.join(QStringLiteral("\n"));
}

void UI_Constructor::setStationData(std::unique_ptr<StationData> data)
{
    // Null is replaced by a NoStationData object, so m_stationData can be used without a null
    // check, as displayCallActivity() does.
    m_stationData = data ? std::move(data) : std::make_unique<NoStationData>();
}

// Drops the cached rows, stamps and noted table state together, so the next displayCallActivity()
// starts with an empty cache and builds every shown station. It must not run during that method,
// which holds a reference into the cache.
void UI_Constructor::forgetActivityRows()
{
    m_bandRows.reset();
    m_callRows.reset();
}
