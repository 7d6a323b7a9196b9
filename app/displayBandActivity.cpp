// The band activity table, and the recent and directed offset marks.
#include "ActivityState.h"
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "activity_views.h"
#include "ui_mainwindow.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace {

using ActivityDetail = UI_Constructor::ActivityDetail;

// One row of the band table, made again on every redraw (its cells are written into the items the
// table has). The records it points at live in the band activity map, which the redraw does not
// change.
struct BandLine
{
    int offset = 0;
    QStringList texts;
    QString text;                              // the texts joined, trailing blanks stripped
    ActivityDetail const *lastShown = nullptr; // Age, SNR, Time Delta and Speed come from it
    ActivityDetail const *sortDetail = nullptr;
    QDateTime firstTime;
    bool newest = false;
};

// Whole minutes from `time` to `now`, truncated toward zero.
qint64 wholeMinutes(QDateTime const &time, QDateTime const &now) { return time.secsTo(now) / 60; }

// The bucket of the offset marks: 1503 and 1509 both give 1500.
int bucketOf(int offset) { return offset / 10 * 10; }

} // namespace

void UI_Constructor::displayActivity(bool force)
{
    if (!force && !m_activityRedrawRequested)
        return;
    displayBandActivity();
    displayCallActivity();
    m_activityRedrawRequested = false;
}

void UI_Constructor::requestActivityRedraw() { m_activityDisplayRequested = true; }

void UI_Constructor::displayBandActivity()
{
    ++m_viewRedraws.band;
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QTableWidget *const table = ui->tableWidgetRXAll;

    for (int i = 0; i < table->columnCount(); ++i) {
        if (auto *header = table->horizontalHeaderItem(i))
            header->setText(columnLabel(m_bandColumnHeaders.value(i, header->text())));
    }
    QFont const font = m_config->table_font();
    table->setFont(font);
    bool const linePerMessage = ui->actionBand_Activity_Line_Per_Message->isChecked();
    bool const showHeartbeats = ui->actionShow_Band_Heartbeats_and_ACKs->isChecked();

    int selectedOffset = -1;
    QDateTime selectedTime;
    if (auto const selected = table->selectionModel()->selectedIndexes(); !selected.isEmpty()) {
        int const row = selected.first().row();
        selectedOffset = selected.first().data(Qt::UserRole).toInt();
        if (auto const *first = table->item(row, 0))
            selectedTime = first->data(Qt::UserRole + 1).toDateTime();
    }

    qv::views::TableRebuild rebuild{table};
    rebuild.resetView();

    int const framesShown = m_config->band_frames_shown();
    int const aging = m_config->activity_aging();
    QString const eot = m_config->eot();

    std::vector<BandLine> lines;
    struct WindowRecord
    {
        ActivityDetail const *record;
        bool shown;
    };
    std::vector<WindowRecord> window;
    for (auto it = m_bandActivity.constBegin(); it != m_bandActivity.constEnd(); ++it) {
        int const offset = it.key();
        QList<ActivityDetail> const &list = it.value();
        if (framesShown <= 0 || list.isEmpty())
            continue;
        qsizetype const first = std::max<qsizetype>(0, list.size() - framesShown);
        bool const ages = aging != 0 && offset != selectedOffset;

        window.clear();
        for (qsizetype i = first; i < list.size(); ++i) {
            ActivityDetail const &d = list.at(i);
            bool const fresh = !ages || wholeMinutes(d.utcTimestamp, now) < aging;
            bool hidden = false;
            if (!showHeartbeats) {
                if (d.text.contains(QLatin1String(" @HB ")) || d.text.contains(QLatin1String(" HEARTBEAT "))) {
                    hidden = true;
                    if (!window.empty() && window.back().shown &&
                        window.back().record->text.endsWith(QLatin1String(": ")))
                        window.back().shown = false;
                } else if (d.text.contains(QLatin1String(" MSG ID ")) && (window.empty() || !window.back().shown)) {
                    hidden = true;
                }
            }
            window.push_back({&d, fresh && !hidden && !d.text.isEmpty()});
        }

        BandLine line;
        line.offset = offset;
        std::size_t const linesBefore = lines.size();
        auto close = [&] {
            if (!line.texts.isEmpty()) {
                QString text = Varicode::rstrip(line.texts.join(QString()));
                if (!text.isEmpty()) {
                    line.text = std::move(text);
                    line.sortDetail = linePerMessage ? line.lastShown : window.back().record;
                    lines.push_back(std::move(line));
                }
            }
            line = BandLine{};
            line.offset = offset;
        };
        for (WindowRecord const &w : window) {
            if (!w.shown)
                continue;
            ActivityDetail const &d = *w.record;
            if (linePerMessage && (d.bits & 1))
                close();
            QString text = d.text;
            if (d.isLowConfidence)
                text = QStringLiteral("[%1]").arg(text);
            if (d.bits & 2)
                text = QStringLiteral("%1 %2 ").arg(Varicode::rstrip(text), eot);
            if (line.texts.isEmpty())
                line.firstTime = d.utcTimestamp;
            line.texts.append(text);
            line.lastShown = &d;
        }
        close();
        if (lines.size() > linesBefore)
            lines.back().newest = true;
    }

    auto const sort = getSortByReverse(QStringLiteral("bandActivity"), QStringLiteral("offset"));
    if (sort.by == QLatin1String("timestamp")) {
        std::stable_sort(lines.begin(), lines.end(), [](BandLine const &a, BandLine const &b) {
            return a.sortDetail->utcTimestamp < b.sortDetail->utcTimestamp;
        });
    } else if (sort.by == QLatin1String("snr")) {
        bool const ascending = !sort.reverse;
        auto key = [ascending](int snr) { return ascending ? qv::views::snrSortKey(snr) : qint64(snr); };
        std::stable_sort(lines.begin(), lines.end(), [&key](BandLine const &a, BandLine const &b) {
            return key(a.sortDetail->snr) < key(b.sortDetail->snr);
        });
    } else if (sort.by == QLatin1String("submode")) {
        std::stable_sort(lines.begin(), lines.end(), [](BandLine const &a, BandLine const &b) {
            return qv::views::submodeSortKey(a.sortDetail->submode) < qv::views::submodeSortKey(b.sortDetail->submode);
        });
    }
    if (sort.reverse)
        std::reverse(lines.begin(), lines.end());

    bool exactMatch = false;
    if (linePerMessage) {
        exactMatch = std::any_of(lines.begin(), lines.end(), [&](BandLine const &l) {
            return l.offset == selectedOffset && l.firstTime == selectedTime;
        });
    }

    QColor const myCallColor = m_config->color_MyCall();
    QColor const cqColor = m_config->color_CQ();
    QColor const primaryColor = m_config->color_primary_highlight();
    QColor const secondaryColor = m_config->color_secondary_highlight();
    QSet<QString> const primaryWords = m_config->primary_highlight_words();
    QSet<QString> const secondaryWords = m_config->secondary_highlight_words();
    static QRegularExpression const wordSplit{QStringLiteral("[:> ]")};
    static QRegularExpression const trailingBreaks{QStringLiteral("([<]br[/][>])+$")};
    QString const hzLabel = columnLabel(QStringLiteral("%1 Hz"));
    QString const dbLabel = columnLabel(QStringLiteral("%1 dB"));
    QString const msLabel = columnLabel(QStringLiteral("%1 ms"));
    QString const eotEscaped = eot.toHtmlEscaped();
    m_bandTimeTexts.nextRedraw();
    m_bandWords.nextRedraw();
    if (eot != m_bandToolTipsEot) {
        m_bandToolTips.clear();
        m_bandToolTipsEot = eot;
    }
    m_bandToolTips.nextRedraw();
    Qt::Alignment const right = Qt::AlignRight | Qt::AlignVCenter;

    int const columns = table->columnCount();
    table->setRowCount(static_cast<int>(lines.size()));
    qv::views::CellWriter writer{table};
    QList<int> selectedRows;
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        BandLine const &line = lines[static_cast<std::size_t>(row)];
        ActivityDetail const &last = *line.lastShown;
        qv::views::Cell items[6];
        auto make = [&font, &items](int c, QString const &text, Qt::Alignment alignment) -> qv::views::Cell & {
            items[c].setText(text);
            items[c].setTextAlignment(alignment);
            items[c].setFont(font);
            return items[c];
        };
        make(0, hzLabel.arg(line.offset), right);
        items[0].setData(Qt::UserRole, line.offset);
        items[0].setData(Qt::UserRole + 1, line.firstTime);
        make(1, since(last.utcTimestamp), Qt::AlignCenter);
        items[1].setToolTip(qv::views::timeText(m_bandTimeTexts, last.utcTimestamp));
        QString const snr = Varicode::formatSNR(last.snr);
        make(2, snr.isEmpty() ? QString() : dbLabel.arg(snr), right);
        make(3, msLabel.arg(qv::views::driftMs(last.tdrift)), right);
        items[3].setData(Qt::UserRole, last.tdrift);
        auto const speed = qv::views::speedCell(last.submode, false);
        make(4, speed.text, Qt::AlignCenter);
        items[4].setData(Qt::UserRole, speed.name);
        items[4].setToolTip(speed.toolTip);
        make(5, line.text, Qt::AlignLeft | Qt::AlignVCenter);
        items[5].setToolTip(m_bandToolTips.get(line.text, [&] {
            QString tip = QStringLiteral("<qt/>%1").arg(line.text.toHtmlEscaped());
            if (!eotEscaped.isEmpty())
                tip.replace(eotEscaped, eotEscaped + QStringLiteral("<br/><br/>"));
            tip.remove(trailingBreaks);
            return tip;
        }));

        QColor background;
        bool suppressHighlight = false;
        if ((line.newest && isDirectedOffset(line.offset, &suppressHighlight) && !suppressHighlight) ||
            isMyCallIncluded(line.texts.last()))
            background = myCallColor;
        QSet<QString> const words = m_bandWords.get(line.text, [&] {
            QStringList const split = line.text.split(wordSplit, Qt::SkipEmptyParts);
            return QSet<QString>{split.cbegin(), split.cend()};
        });
        if (words.contains(QStringLiteral("CQ")))
            background = cqColor;
        if (words.intersects(secondaryWords))
            background = secondaryColor;
        if (words.intersects(primaryWords))
            background = primaryColor;

        for (int c = 0; c < 6 && c < columns; ++c) {
            if (background.isValid())
                items[c].setBackground(background);
            writer.write(row, c, items[c]);
        }

        if (line.offset == selectedOffset &&
            (!linePerMessage || (exactMatch ? line.firstTime == selectedTime : line.newest)))
            selectedRows.append(row);
    }
    rebuild.selectRows(selectedRows);

    qv::views::applyTableLook(table, m_config->color_table_background(), m_config->color_table_highlight(),
                              m_config->color_table_foreground());

    table->horizontalHeader()->setVisible(showColumn(QStringLiteral("band"), QStringLiteral("labels"), true));
    static char const *const keys[] = {"offset", "timestamp", "snr", "tdrift", "submode"};
    static bool const defaults[] = {true, true, true, false, false};
    for (int c = 0; c < 5 && c < columns; ++c) {
        table->setColumnHidden(c, !showColumn(QStringLiteral("band"), QString::fromLatin1(keys[c]), defaults[c]));
        m_bandColumnFit.fit(table, c, writer.changed(c));
    }
    rebuild.finish();
    if (callsignSelected(false) != m_selectedCallsign)
        tableSelectionChanged({}, {});
}

// ---- Offset marks: 10 Hz buckets, fresh for 120 s ----

bool UI_Constructor::isDirectedOffset(int offset, bool *pIsAllCall)
{
    if (m_directedOffsetCache.isEmpty())
        return false;
    CachedDirectedType const *entry = m_directedOffsetCache.object(bucketOf(offset));
    if (!entry || entry->date.secsTo(DriftingDateTime::currentDateTimeUtc()) >= 120)
        return false;
    if (pIsAllCall)
        *pIsAllCall = entry->isAllcall;
    return true;
}

void UI_Constructor::markOffsetDirected(int offset, bool isAllCall)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const bucket = bucketOf(offset);
    m_directedOffsetCache.insert(bucket, new CachedDirectedType{isAllCall, now}, 10);
    m_directedOffsetCache.insert(bucket + 10, new CachedDirectedType{isAllCall, now}, 10);
}

void UI_Constructor::clearOffsetDirected(int offset)
{
    int const bucket = bucketOf(offset);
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
    m_recentOffsetCache.insert(bucket, new QDateTime(now), 10);
    m_recentOffsetCache.insert(bucket + 10, new QDateTime(now), 10);
}

bool UI_Constructor::isRecentOffset(int submode, int offset)
{
    int const threshold = activity_state::isKnownSubmode(submode) ? ZEL::Submode::rxThreshold(submode) : 0;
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
    for (auto it = m_bandActivity.constBegin(); it != m_bandActivity.constEnd(); ++it)
        if (!it.value().isEmpty())
            heard.append({it.key(), it.value().last().utcTimestamp});
    return qv::tx::isFreqOffsetFree(offset, bandwidth, m_freq, heard, DriftingDateTime::currentDateTimeUtc());
}

int UI_Constructor::findFreeFreqOffset(int low, int high, int bandwidth)
{
    return qv::tx::findFreeFreqOffset(
        low, high, bandwidth, [this, bandwidth](int offset) { return isFreqOffsetFree(offset, bandwidth); },
        qv::tx::offsetRandom());
}
