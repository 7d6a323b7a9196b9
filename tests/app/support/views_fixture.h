// The real main window prepared for the activity views: started on a settable test clock, shown
// offscreen, with the station-data fake installed and helpers that fill the activity maps, read
// the tables back and click their rows as the operator would.
#pragma once
#include "station_data_fake.h"
#include "ui_mainwindow.h"
#include "window_fixture.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

// 2024-05-01 12:00:07 UTC: second 7 of a period, away from the tick's redraw seconds.
inline qint64 const kViewsNow = QDateTime{QDate{2024, 5, 1}, QTime{12, 0, 7}, Qt::UTC}.toMSecsSinceEpoch();

class ViewsWindow
{
public:
    using ActivityDetail = UI_Constructor::ActivityDetail;
    using CallDetail = UI_Constructor::CallDetail;

    explicit ViewsWindow(QString appName = QStringLiteral("qv-views-test")) : fixture_{std::move(appName)}
    {
        now_ = std::make_shared<qint64>(kViewsNow);
        auto now = now_;
        DriftingDateTime::setSystemClockForTesting([now] { return *now; });
        // Heartbeats hidden and one line per offset unless a test turns them on.
        setKey(QStringLiteral("UI_Constructor/BandHBActivityVisible"), false);
        setKey(QStringLiteral("UI_Constructor/BandLinePerMessage"), false);
    }

    void setKey(QString const &key, QVariant const &value) { fixture_.setKey(key, value); }

    UI_Constructor &start(bool show = true)
    {
        auto &w = fixture_.start();
        auto fake = std::make_unique<FakeStationData>();
        station_ = fake.get();
        w.setStationData(std::move(fake));
        if (show) {
            w.resize(1400, 800);
            w.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        }
        return w;
    }

    UI_Constructor &w() { return fixture_.window(); }
    WindowFixture &fixture() { return fixture_; }
    FakeStationData &station() { return *station_; }
    QTableWidget *band() { return w().ui->tableWidgetRXAll; }
    QTableWidget *calls() { return w().ui->tableWidgetCalls; }

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(*now_, Qt::UTC); }
    void advance(qint64 seconds) { *now_ += seconds * 1000; }
    void setNow(qint64 ms) { *now_ = ms; }
    QDateTime ago(qint64 seconds) const { return now().addSecs(-seconds); }

    static ActivityDetail frame(QString const &text, QDateTime const &time, int snr = -10, int submode = 0,
                                int bits = 0, bool lowConfidence = false)
    {
        ActivityDetail d;
        d.text = text;
        d.utcTimestamp = time;
        d.snr = snr;
        d.submode = submode;
        d.bits = bits;
        d.isLowConfidence = lowConfidence;
        d.shouldDisplay = true;
        return d;
    }

    static CallDetail station(QString const &call, int offset, QDateTime const &time, int snr = -10,
                              QString const &grid = {}, int submode = 0)
    {
        CallDetail d;
        d.call = call;
        d.offset = offset;
        d.utcTimestamp = time;
        d.snr = snr;
        d.grid = grid;
        d.submode = submode;
        d.dial = 7078000;
        return d;
    }

    void addFrame(int offset, ActivityDetail d)
    {
        d.offset = offset;
        w().m_bandActivity[offset].append(d);
    }
    void addStation(CallDetail const &d) { w().m_callActivity.insert(d.call, d); }

    // Texts of one column, row by row.
    static QStringList column(QTableWidget *table, int c)
    {
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
        return texts;
    }
    // The band rows' offsets, and the call rows' callsigns below the group rows.
    QList<int> bandOffsets()
    {
        QList<int> offsets;
        for (int r = 0; r < band()->rowCount(); ++r)
            offsets << band()->item(r, 0)->data(Qt::UserRole).toInt();
        return offsets;
    }
    QStringList stationCalls()
    {
        QStringList list;
        for (int r = 0; r < calls()->rowCount(); ++r)
            if (calls()->columnSpan(r, 1) == 1 && calls()->item(r, 1))
                list << calls()->item(r, 1)->text();
        return list;
    }
    static QList<int> selectedRows(QTableWidget *table)
    {
        QList<int> rows;
        for (auto const &index : table->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int bandRowOf(int offset, int nth = 0)
    {
        for (int r = 0; r < band()->rowCount(); ++r)
            if (band()->item(r, 0)->data(Qt::UserRole).toInt() == offset && nth-- == 0)
                return r;
        return -1;
    }
    int callRowOf(QString const &call)
    {
        for (int r = 0; r < calls()->rowCount(); ++r)
            if (calls()->item(r, 1) && calls()->item(r, 1)->text() == call)
                return r;
        return -1;
    }

    // A click (or double click) at the centre of a visible cell of the row, on the viewport.
    static void click(QTableWidget *table, int row, bool twice = false)
    {
        int column = 0;
        while (column < table->columnCount() && table->isColumnHidden(column))
            ++column;
        QTableWidgetItem *item = table->item(row, column);
        ASSERT_NE(item, nullptr) << "row " << row;
        table->scrollToItem(item);
        QPoint const centre = table->visualItemRect(item).center();
        // A double click as the window system delivers it: a click, then the second press as a
        // double click and its release.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        if (twice)
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    }

private:
    std::shared_ptr<qint64> now_;
    WindowFixture fixture_;
    FakeStationData *station_ = nullptr;
};

} // namespace qvtest
