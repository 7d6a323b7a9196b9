// The band activity table, and the recent and directed offset marks.
#include "ActivityState.h"
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "activity_views.h"
#include "text_helpers.h"
#include "ui_mainwindow.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace {

using ActivityDetail = UI_Constructor::ActivityDetail;

// One row of the band table, as the redraw that made it left it in the cache of its offset (its
// cells are written into the items the table has). The records it points at live in the band
// activity map, which the redraw does not change.
struct BandLine
{
    int offset = 0;
    QStringList texts;
    QString text;                              // the texts joined, trailing blanks stripped
    ActivityDetail const *lastShown = nullptr; // Age, SNR, Time Delta and Speed come from it
    // The record the table is ordered by: the line's own last frame with a line per message,
    // otherwise the last record of the offset's window, even when that one is not shown.
    ActivityDetail const *sortDetail = nullptr;
    // Time of the line's first shown frame. Together with the offset it identifies the line, so
    // the selection can be found again after a redraw.
    QDateTime firstTime;
    // Set on the last line built for an offset; only this line can get the directed highlight.
    bool newest = false;
    int nth = 0;       // the line's place among its offset's lines
    // Places are kept besides the pointers because the list in the band activity map may have
    // changed its storage by the next redraw; the pointers are then set again from the places.
    int lastIndex = 0; // lastShown and sortDetail as places in the offset's window
    int sortIndex = 0;
};

// Whole minutes from `time` to `now`, truncated toward zero.
qint64 wholeMinutes(QDateTime const &time, QDateTime const &now) { return time.secsTo(now) / 60; }

// The bucket of the offset marks: 1503 and 1509 both give 1500.
int bucketOf(int offset) { return offset / 10 * 10; }

// The same time as a cell shows it: the instant and the way it is kept.
bool sameTime(QDateTime const &a, QDateTime const &b) { return a == b && a.timeSpec() == b.timeSpec(); }

// The same record as far as the band table shows it.
bool sameRecord(ActivityDetail const &a, ActivityDetail const &b)
{
    return a.text == b.text && a.bits == b.bits && a.isLowConfidence == b.isLowConfidence &&
           sameTime(a.utcTimestamp, b.utcTimestamp) && a.snr == b.snr && a.tdrift == b.tdrift && a.submode == b.submode;
}

} // namespace

// What a line's cells are made from besides the table's look, and the cells made from it.
struct UI_Constructor::BandRows
{
    // Everything outside the line itself that its cells depend on. When one of these changes, all
    // cached rows are dropped, so a new setting that affects the cells must be added here.
    struct Look
    {
        QFont font;
        QColor myCallColor, cqColor, primaryColor, secondaryColor;
        QSet<QString> primaryWords, secondaryWords;
        QString hzLabel, dbLabel, msLabel, eot, myCall;
        bool operator==(Look const &) const = default;
    };
    // What the line itself contributes to its cells. A value that build starts to use must also be
    // added here and to sameBesidesAge, or a cached row would go on showing the old one.
    struct Inputs
    {
        int offset = 0;
        QString text;
        QString lastText; // the last frame's, for the own call
        QDateTime firstTime;
        QDateTime lastTime;
        int snr = 0;
        float tdrift = 0.f;
        int submode = 0;
        qint64 age = 0; // the step of the Age caption
        bool directed = false;
        // All but the Age caption's step, which only the Age cell shows.
        bool sameBesidesAge(Inputs const &o) const
        {
            return offset == o.offset && text == o.text && lastText == o.lastText && sameTime(firstTime, o.firstTime) &&
                   sameTime(lastTime, o.lastTime) && snr == o.snr && tdrift == o.tdrift && submode == o.submode &&
                   directed == o.directed;
        }
    };
    struct Row
    {
        Inputs inputs;
        std::array<qv::views::Cell, 6> cells{};
        // 0 until the row is first built, then renewed whenever one of its cells changes, so
        // comparing stamps replaces comparing cells.
        quint64 stamp = 0;
        quint64 used = 0; // the redraw that last showed it
    };
    // What an offset's lines are made from: its window of records, which of them are fresh, and the
    // settings that make lines of them.
    struct LinesLook
    {
        int framesShown = -1;
        bool showHeartbeats = false;
        bool linePerMessage = false;
        QString eot;
        bool operator==(LinesLook const &) const = default;
    };
    struct Offset
    {
        // A copy of the records, not a reference, so the next redraw can compare it with the list
        // as it is then.
        QList<ActivityDetail> records;
        // Kept apart from the records because a record can age out, and so change the lines,
        // without being altered itself.
        QList<bool> fresh;
        std::vector<BandLine> lines; // their records known by place in the window
    };
    // An offset and the line's place among that offset's lines.
    static quint64 key(int offset, int nth) { return quint64(quint32(offset)) << 32 | quint32(nth); }

    LinesLook linesLook;
    std::unordered_map<int, Offset> offsets;
    Look look;
    std::unordered_map<quint64, Row> rows;
    quint64 redraws = 0;
    qv::views::RowStamps stamps;
    qv::views::Unchanged unchanged;
};

void UI_Constructor::displayActivity(bool force)
{
    if (!force && !m_activityRedrawRequested)
        return;
    displayBandActivity();
    displayCallActivity();
    m_activityRedrawRequested = false;
}

void UI_Constructor::requestActivityRedraw() { m_activityDisplayRequested = true; }

// Redraws the band table in stages: remember the selection, make or reuse the lines of each
// offset, sort them, make or reuse the cells of each line, then write to the table if something
// differs. Two caches in m_bandRows carry the work over, one by offset for lines and one by offset
// and place for cells.
void UI_Constructor::displayBandActivity()
{
    ++m_viewRedraws.band;
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QTableWidget *const table = ui->tableWidgetRXAll;

    for (int i = 0; i < table->columnCount(); ++i) {
        // The label is made from the stored heading, not from the text on show, which columnLabel
        // may have changed in an earlier redraw. The shown text serves only a column without a
        // stored heading.
        if (auto *header = table->horizontalHeaderItem(i))
            header->setText(columnLabel(m_bandColumnHeaders.value(i, header->text())));
    }
    QFont const font = m_config->table_font();
    if (!table->testAttribute(Qt::WA_SetFont) || table->font() != font) // setting it again costs a resolve
        table->setFont(font);
    bool const linePerMessage = ui->actionBand_Activity_Line_Per_Message->isChecked();
    bool const showHeartbeats = ui->actionShow_Band_Heartbeats_and_ACKs->isChecked();

    int selectedOffset = -1;
    QDateTime selectedTime;
    // Read before the table is rewritten, since the rows may move. The selection model also
    // reports cells in hidden columns, which the table's own selectedIndexes leaves out.
    if (auto const selected = table->selectionModel()->selectedIndexes(); !selected.isEmpty()) {
        int const row = selected.first().row();
        selectedOffset = selected.first().data(Qt::UserRole).toInt();
        if (auto const *first = table->item(row, 0))
            selectedTime = first->data(Qt::UserRole + 1).toDateTime();
    }

    int const framesShown = m_config->band_frames_shown();
    int const aging = m_config->activity_aging();
    QString const eot = m_config->eot();

    // Created at the first redraw and kept by the window, so the caches outlive this call.
    if (!m_bandRows)
        m_bandRows = std::make_shared<BandRows>();
    BandRows &cache = *m_bandRows;
    BandRows::LinesLook const linesLook{framesShown, showHeartbeats, linePerMessage, eot};
    // These settings decide how records become lines, so lines made under other ones cannot be
    // reused. The cached cells may stay, as each row is checked against its own inputs below.
    if (!(linesLook == cache.linesLook)) {
        cache.offsets.clear();
        cache.linesLook = linesLook;
    }

    // Pointers to lines stay valid while more offsets are added, because an unordered_map does not
    // move its elements, not even on a rehash or a swap.
    std::vector<BandLine *> lines; // into the offsets' caches below
    std::vector<BandLine> built;
    struct WindowRecord
    {
        ActivityDetail const *record;
        bool shown;
    };
    std::vector<WindowRecord> window;
    QList<bool> fresh;
    std::unordered_map<int, BandRows::Offset> offsets;
    offsets.reserve(static_cast<std::size_t>(m_bandActivity.size()));
    for (auto it = m_bandActivity.constBegin(); it != m_bandActivity.constEnd(); ++it) {
        int const offset = it.key();
        QList<ActivityDetail> const &list = it.value();
        // A skipped offset does not reach the new map and so loses its cached lines too.
        if (framesShown <= 0 || list.isEmpty())
            continue;
        // Only the newest records count: of 25 records with 10 frames shown, the window starts at
        // index 15.
        qsizetype const first = std::max<qsizetype>(0, list.size() - framesShown);
        // An aging of 0 turns aging off, and the selected offset does not age, so its lines do not
        // vanish while the operator has it selected.
        bool const ages = aging != 0 && offset != selectedOffset;
        fresh.clear();
        // Whole minutes are compared: with an aging of 5, a record 299 s old gives 4 and is fresh,
        // while one 300 s old gives 5 and is not.
        for (qsizetype i = first; i < list.size(); ++i)
            fresh.append(!ages || wholeMinutes(list.at(i).utcTimestamp, now) < aging);

        // The offset's lines as the last redraw made them, when its window is as it was then.
        auto node = cache.offsets.extract(offset);
        // The node was taken out of the old cache, so a match moves its lines over without copying
        // them, and a mismatch discards them at the end of this pass of the loop. Both the
        // freshness flags and the records must agree, as either can change the lines.
        if (!node.empty() && qv::views::sameItems(node.mapped().fresh, fresh) &&
            std::equal(node.mapped().records.cbegin(), node.mapped().records.cend(), list.cbegin() + first, list.cend(),
                       sameRecord)) {
            for (BandLine &line : offsets.insert(std::move(node)).position->second.lines) {
                // The cached pointers may refer to storage that is gone, so they are set again
                // before anything reads them: with first = 15, a lastIndex of 3 means record 18.
                line.lastShown = &list.at(first + line.lastIndex);
                line.sortDetail = &list.at(first + line.sortIndex);
                lines.push_back(&line);
            }
            continue;
        }

        window.clear();
        for (qsizetype i = first; i < list.size(); ++i) {
            ActivityDetail const &d = list.at(i);
            bool hidden = false;
            if (!showHeartbeats) {
                // Hiding a heartbeat also hides the shown frame just before it when that ends in a
                // colon and a blank, since it would otherwise remain as a prefix with nothing
                // after it.
                if (d.text.contains(QLatin1String(" @HB ")) || d.text.contains(QLatin1String(" HEARTBEAT "))) {
                    hidden = true;
                    if (!window.empty() && window.back().shown &&
                        window.back().record->text.endsWith(QLatin1String(": ")))
                        window.back().shown = false;
                } else if (d.text.contains(QLatin1String(" MSG ID ")) && (window.empty() || !window.back().shown)) {
                    // A message id frame goes with the frame before it: it is hidden when that one
                    // is not shown or when it opens the window.
                    hidden = true;
                }
            }
            // Hidden records stay in the window with the flag off, so that a place in the window
            // still equals the place in the list less `first`.
            window.push_back({&d, fresh.at(i - first) && !hidden && !d.text.isEmpty()});
        }

        BandLine line;
        line.offset = offset;
        built.clear();
        int const lastInWindow = static_cast<int>(window.size()) - 1;
        // Ends the line under construction and starts an empty one. A line whose text is only
        // blanks is dropped and uses up no place number, so the places of an offset run from 0
        // without gaps.
        auto close = [&] {
            if (!line.texts.isEmpty()) {
                QString text = Varicode::rstrip(line.texts.join(QString()));
                if (!text.isEmpty()) {
                    line.text = std::move(text);
                    line.nth = static_cast<int>(built.size());
                    line.sortIndex = linePerMessage ? line.lastIndex : lastInWindow;
                    line.sortDetail = window.at(static_cast<std::size_t>(line.sortIndex)).record;
                    built.push_back(std::move(line));
                }
            }
            // Needed after a move, which leaves the old line unspecified, and equally after a
            // dropped line, whose texts must not leak into the next one.
            line = BandLine{};
            line.offset = offset;
        };
        for (int i = 0; i <= lastInWindow; ++i) {
            WindowRecord const &w = window.at(static_cast<std::size_t>(i));
            if (!w.shown)
                continue;
            ActivityDetail const &d = *w.record;
            // Bit 1 marks a frame that begins a message, so the previous line is closed before
            // this frame is added. Without a line per message, all shown frames of the window join
            // into one line.
            if (linePerMessage && (d.bits & 1))
                close();
            QString text = d.text;
            if (d.isLowConfidence)
                text = QStringLiteral("[%1]").arg(text);
            // Bit 2 marks the end of a message. The blanks before the end mark are reduced to one,
            // and the blank after it separates the next message on the same line; a trailing one
            // is stripped in close.
            if (d.bits & 2)
                text = QStringLiteral("%1 %2 ").arg(Varicode::rstrip(text), eot);
            if (line.texts.isEmpty())
                line.firstTime = d.utcTimestamp;
            line.texts.append(text);
            line.lastShown = &d;
            line.lastIndex = i;
        }
        // The last line has no following message to close it.
        close();
        if (!built.empty())
            built.back().newest = true;
        BandRows::Offset known;
        known.records = list.mid(first);
        known.fresh = fresh;
        known.lines = std::move(built);
        // The pointers are taken from the lines in their final place in the map, since `built` has
        // been moved away.
        for (BandLine &made : offsets.insert_or_assign(offset, std::move(known)).first->second.lines)
            lines.push_back(&made);
    }
    cache.offsets.swap(offsets); // offsets no longer heard are dropped; the lines stay where they are

    // Any other sort key, the offset included, leaves the lines in the order in which the band
    // activity map was walked.
    auto const sort = getSortByReverse(QStringLiteral("bandActivity"), QStringLiteral("offset"));
    if (sort.by == QLatin1String("timestamp")) {
        std::stable_sort(lines.begin(), lines.end(), [](BandLine const *a, BandLine const *b) {
            return a->sortDetail->utcTimestamp < b->sortDetail->utcTimestamp;
        });
    } else if (sort.by == QLatin1String("snr")) {
        bool const ascending = !sort.reverse;
        // Only the ascending order goes through snrSortKey; the descending one sorts by the plain
        // value and is reversed below.
        auto key = [ascending](int snr) { return ascending ? qv::views::snrSortKey(snr) : qint64(snr); };
        std::stable_sort(lines.begin(), lines.end(), [&key](BandLine const *a, BandLine const *b) {
            return key(a->sortDetail->snr) < key(b->sortDetail->snr);
        });
    } else if (sort.by == QLatin1String("submode")) {
        std::stable_sort(lines.begin(), lines.end(), [](BandLine const *a, BandLine const *b) {
            return qv::views::submodeSortKey(a->sortDetail->submode) <
                   qv::views::submodeSortKey(b->sortDetail->submode);
        });
    }
    // Reversing the whole list also turns round the lines with equal keys, which the stable sorts
    // had left in map order.
    if (sort.reverse)
        std::reverse(lines.begin(), lines.end());

    bool exactMatch = false;
    if (linePerMessage) {
        // Tells whether the very line that was selected still exists. If it does not, the
        // selection falls back to the newest line of its offset.
        exactMatch = std::any_of(lines.begin(), lines.end(), [&](BandLine const *l) {
            return l->offset == selectedOffset && l->firstTime == selectedTime;
        });
    }

    BandRows::Look look;
    look.font = font;
    look.myCallColor = m_config->color_MyCall();
    look.cqColor = m_config->color_CQ();
    look.primaryColor = m_config->color_primary_highlight();
    look.secondaryColor = m_config->color_secondary_highlight();
    look.primaryWords = m_config->primary_highlight_words();
    look.secondaryWords = m_config->secondary_highlight_words();
    look.hzLabel = columnLabel(QStringLiteral("%1 Hz"));
    look.dbLabel = columnLabel(QStringLiteral("%1 dB"));
    look.msLabel = columnLabel(QStringLiteral("%1 ms"));
    look.eot = eot;
    look.myCall = m_config->my_callsign();
    if (!(look == cache.look)) {
        cache.rows.clear();
        cache.look = look;
    }
    // Splits at colons, angle brackets and blanks so that highlights match whole words: "NAME: CQ
    // TEST" gives NAME, CQ and TEST.
    static QRegularExpression const wordSplit{QStringLiteral("[:> ]")};
    static QRegularExpression const trailingBreaks{QStringLiteral("([<]br[/][>])+$")};
    QString const eotEscaped = eot.toHtmlEscaped();
    m_bandTimeTexts.nextRedraw();
    m_bandWords.nextRedraw();
    // Tool tips are looked up by line text alone but also contain breaks placed after the end
    // mark, so a changed mark makes all of them stale.
    if (eot != m_bandToolTipsEot) {
        m_bandToolTips.clear();
        m_bandToolTipsEot = eot;
    }
    m_bandToolTips.nextRedraw();
    Qt::Alignment const right = Qt::AlignRight | Qt::AlignVCenter;

    // A line's cells, made again only when what they are made from changed.
    auto build = [&](BandLine const &line, BandRows::Row &row) {
        ActivityDetail const &last = *line.lastShown;
        auto &items = row.cells;
        // Starts from blank cells, so a background or tool tip from the row's earlier contents
        // does not linger.
        items = {};
        auto make = [&font, &items](int c, QString const &text, Qt::Alignment alignment) -> qv::views::Cell & {
            items[c].setText(text);
            items[c].setTextAlignment(alignment);
            items[c].setFont(font);
            return items[c];
        };
        make(0, look.hzLabel.arg(line.offset), right);
        // These two values are how the next redraw recognises the selected line, so they must stay
        // in column 0 under these roles.
        items[0].setData(Qt::UserRole, line.offset);
        items[0].setData(Qt::UserRole + 1, line.firstTime);
        make(1, since(last.utcTimestamp), Qt::AlignCenter);
        items[1].setToolTip(qv::views::timeText(m_bandTimeTexts, last.utcTimestamp));
        QString const snr = Varicode::formatSNR(last.snr);
        // Without a formatted value the cell stays empty instead of showing a bare unit.
        make(2, snr.isEmpty() ? QString() : look.dbLabel.arg(snr), right);
        make(3, look.msLabel.arg(qv::views::driftMs(last.tdrift)), right);
        items[3].setData(Qt::UserRole, last.tdrift);
        auto const speed = qv::views::speedCell(last.submode, false);
        make(4, speed.text, Qt::AlignCenter);
        items[4].setData(Qt::UserRole, speed.name);
        items[4].setToolTip(speed.toolTip);
        make(5, line.text, Qt::AlignLeft | Qt::AlignVCenter);
        items[5].setToolTip(m_bandToolTips.get(line.text, [&] {
            // The text is escaped first, so the end mark has to be searched for in its escaped
            // form. An empty mark is left out, as replacing an empty string would insert breaks
            // between the characters.
            QString tip = QStringLiteral("<qt/>%1").arg(line.text.toHtmlEscaped());
            if (!eotEscaped.isEmpty())
                tip.replace(eotEscaped, eotEscaped + QStringLiteral("<br/><br/>"));
            tip.remove(trailingBreaks);
            return tip;
        }));

        // The checks run from weakest to strongest and the later one wins: own call or directed,
        // then CQ, then secondary words, then primary words. A line with both CQ and a primary
        // word gets the primary colour.
        QColor background;
        if (row.inputs.directed || isMyCallIncluded(line.texts.last()))
            background = look.myCallColor;
        QSet<QString> const words = m_bandWords.get(line.text, [&] {
            QStringList const split = line.text.split(wordSplit, Qt::SkipEmptyParts);
            return QSet<QString>{split.cbegin(), split.cend()};
        });
        if (words.contains(QStringLiteral("CQ")))
            background = look.cqColor;
        if (words.intersects(look.secondaryWords))
            background = look.secondaryColor;
        if (words.intersects(look.primaryWords))
            background = look.primaryColor;
        // With no match the colour is invalid and the cells keep the table's own background.
        if (background.isValid())
            for (auto &item : items)
                item.setBackground(background);
        row.stamp = qv::views::newRowStamp();
    };

    quint64 const redraw = ++cache.redraws;
    // Pointers to cached rows stay valid while further rows are inserted, and the clean-up after
    // the loop erases only rows that this redraw did not use.
    std::vector<BandRows::Row const *> rows;
    rows.reserve(lines.size());
    QList<quint64> stamps;
    stamps.reserve(static_cast<int>(lines.size()));
    QList<int> selectedRows;
    for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
        BandLine const &line = *lines[static_cast<std::size_t>(r)];
        ActivityDetail const &last = *line.lastShown;
        BandRows::Inputs inputs;
        inputs.offset = line.offset;
        inputs.text = line.text;
        inputs.lastText = line.texts.last();
        inputs.firstTime = line.firstTime;
        inputs.lastTime = last.utcTimestamp;
        inputs.snr = last.snr;
        inputs.tdrift = last.tdrift;
        inputs.submode = last.submode;
        inputs.age = sinceStep(last.utcTimestamp, now);
        bool suppressHighlight = false;
        // The call hands back the all-call flag, so an offset marked by an all-call is not
        // highlighted as directed.
        inputs.directed = line.newest && isDirectedOffset(line.offset, &suppressHighlight) && !suppressHighlight;

        // A key not seen before creates an empty row with stamp 0, which forces a build.
        BandRows::Row &row = cache.rows[BandRows::key(line.offset, line.nth)];
        if (row.stamp == 0 || !row.inputs.sameBesidesAge(inputs)) {
            // Stored before the build, because build reads the directed flag from the row and not
            // from the local inputs.
            row.inputs = std::move(inputs);
            build(line, row);
        } else if (row.inputs.age != inputs.age) { // the caption one step on: the Age cell alone
            row.inputs.age = inputs.age;
            row.cells[1].setText(since(last.utcTimestamp));
            row.stamp = qv::views::newRowStamp();
        }
        // Marks the row as shown in this redraw; the clean-up after the loop drops the others.
        row.used = redraw;
        rows.push_back(&row);
        stamps.append(row.stamp);

        // In joined mode the offset alone decides. With a line per message it is the line with the
        // remembered first time or, if that is gone, the offset's newest line.
        if (line.offset == selectedOffset &&
            (!linePerMessage || (exactMatch ? line.firstTime == selectedTime : line.newest)))
            selectedRows.append(r);
    }
    std::erase_if(cache.rows, [redraw](auto const &entry) { return entry.second.used != redraw; }); // not shown

    int const columns = table->columnCount();
    qv::views::applyTableLook(table, m_config->color_table_background(), m_config->color_table_highlight(),
                              m_config->color_table_foreground());
    table->horizontalHeader()->setVisible(showColumn(QStringLiteral("band"), QStringLiteral("labels"), true));
    // Listed in column order, with the default visibility beside each key, so both arrays must
    // change together with the columns. The text column, number 5, is not hidden here.
    static char const *const keys[] = {"offset", "timestamp", "snr", "tdrift", "submode"};
    static bool const defaults[] = {true, true, true, false, false};
    for (int c = 0; c < 5 && c < columns; ++c)
        table->setColumnHidden(c, !showColumn(QStringLiteral("band"), QString::fromLatin1(keys[c]), defaults[c]));

    int const fitted = std::min(5, columns);
    // Skips all writing to the table when the check finds that it already shows these rows and
    // this selection, the usual gain of keeping stamps.
    if (!cache.unchanged.check(table, cache.stamps, stamps, selectedRows, m_bandColumnFit, fitted)) {
        qv::views::TableRebuild rebuild{table};
        rebuild.resetView();
        qv::views::CellWriter writer{table, &cache.stamps};
        writer.setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            BandRows::Row const &row = *rows[static_cast<std::size_t>(r)];
            writer.writeRow(r, row.stamp, row.cells.data(), std::min(6, columns));
        }
        // The row numbers refer to the new order, so the selection is set only after the rows are
        // written.
        rebuild.selectRows(selectedRows);
        for (int c = 0; c < fitted; ++c)
            m_bandColumnFit.fit(table, c, writer);
        qv::views::keepLastTitleWhole(table);
        rebuild.finish();
        cache.unchanged.note(table, selectedRows);
    }
    // The selected call can change with the redraw, for instance when its line has aged out or
    // gone. The handler is then called directly, with empty selections as arguments.
    if (callsignSelected(false) != m_selectedCallsign)
        tableSelectionChanged({}, {});
}

// ---- Offset marks: 10 Hz buckets, fresh for 120 s ----

bool UI_Constructor::isDirectedOffset(int offset, bool *pIsAllCall)
{
    if (m_directedOffsetCache.isEmpty())
        return false;
    // The object stays owned by the cache, so the pointer is used only within this call.
    CachedDirectedType const *entry = m_directedOffsetCache.object(bucketOf(offset));
    // An entry 120 s old or older counts as absent, though it stays in the cache until it is
    // replaced, removed or evicted.
    if (!entry || entry->date.secsTo(DriftingDateTime::currentDateTimeUtc()) >= 120)
        return false;
    // Written only when the result is true, so callers must set their variable beforehand.
    if (pIsAllCall)
        *pIsAllCall = entry->isAllcall;
    return true;
}

void UI_Constructor::markOffsetDirected(int offset, bool isAllCall)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const bucket = bucketOf(offset);
    // The next bucket is marked as well: 1503 marks 1500 and 1510, so lookups from 1500 to 1519
    // find it. Each bucket needs its own object because the cache deletes them one by one.
    m_directedOffsetCache.insert(bucket, new CachedDirectedType{isAllCall, now}, 10);
    m_directedOffsetCache.insert(bucket + 10, new CachedDirectedType{isAllCall, now}, 10);
}

void UI_Constructor::clearOffsetDirected(int offset)
{
    int const bucket = bucketOf(offset);
    // The same two buckets that markOffsetDirected fills, so a clear with the same offset undoes
    // the whole mark.
    for (int b : {bucket, bucket + 10}) {
        if (m_directedOffsetCache.isEmpty())
            return;
        m_directedOffsetCache.remove(b);
    }
}

void UI_Constructor::markOffsetRecent(int offset)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const bucket = bucketOf(offset);
    // Marks two neighbouring buckets, as for directed offsets; the stored time lets isRecentOffset
    // judge the age.
    m_recentOffsetCache.insert(bucket, new QDateTime(now), 10);
    m_recentOffsetCache.insert(bucket + 10, new QDateTime(now), 10);
}

bool UI_Constructor::isRecentOffset(int submode, int offset)
{
    // An unknown submode gets a threshold of 0 without a table lookup, so then only the current
    // frequency itself counts as near.
    int const threshold = activity_state::isKnownSubmode(submode) ? ZEL::Submode::rxThreshold(submode) : 0;
    // Offsets around the current frequency count as recent even without a mark.
    if (std::abs(offset - m_freq) <= threshold)
        return true;
    if (m_recentOffsetCache.isEmpty())
        return false;
    QDateTime const *time = m_recentOffsetCache.object(bucketOf(offset));
    return time && time->secsTo(DriftingDateTime::currentDateTimeUtc()) < 120;
}

bool UI_Constructor::isFreqOffsetFree(int offset, int bandwidth)
{
    QList<qv::tx::HeardOffset> heard;
    // Each offset is represented by its last record alone, as the time it was last heard; offsets
    // with an empty list are left out.
    for (auto it = m_bandActivity.constBegin(); it != m_bandActivity.constEnd(); ++it)
        if (!it.value().isEmpty())
            heard.append({it.key(), it.value().last().utcTimestamp});
    return qv::tx::isFreqOffsetFree(offset, bandwidth, m_freq, heard, DriftingDateTime::currentDateTimeUtc());
}

int UI_Constructor::findFreeFreqOffset(int low, int high, int bandwidth)
{
    // Candidates are tested through isFreqOffsetFree, which gathers the heard offsets anew each
    // time, so each test sees the current band activity.
    return qv::tx::findFreeFreqOffset(
        low, high, bandwidth, [this, bandwidth](int offset) { return isFreqOffsetFree(offset, bandwidth); },
        qv::tx::offsetRandom());
}
