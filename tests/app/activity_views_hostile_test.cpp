// The activity views drawing hostile maps, as a damaged state file or odd traffic leaves them:
// markup and control characters in texts, SNR far outside its range, times past and future, submodes
// that name nothing, bad grids, up to 200 records per offset; random sort keys, columns and line per
// message. Nothing may throw or crash, texts show as they stand, and a selection is found again.
#include "views_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using qvtest::ViewsWindow;
using ActivityDetail = UI_Constructor::ActivityDetail;
using CallDetail = UI_Constructor::CallDetail;

// Joins up to six pieces drawn with repeats; a count of zero gives an empty text. The pieces hold
// markup, entities, control characters and line breaks next to words the views look for, such as "
// HEARTBEAT " and " MSG ID ", so the filters meet them at odd places.
QString randomText(std::mt19937 &rng)
{
    static QStringList const pieces = {"<b>BOLD</b>", "<img src=x>",  "&amp;", "\x01\x02", "\t",     "\n",
                                       "\r",          " HEARTBEAT ",  " @HB ", " MSG ID ", ": ",     "CQ",
                                       "K1ABC",       "@ALLCALL",     " ",     "\u2662",   "\u0000", "<br/>",
                                       "\"",          "\xEF\xBF\xBF", "Q1AAA:"};
    std::uniform_int_distribution<int> count(0, 6), pick(0, int(pieces.size()) - 1);
    QString text;
    for (int i = count(rng); i > 0; --i)
        text += pieces.at(pick(rng));
    return text;
}

// The values step across both ends of the shown range: -60 and 60 beside -61 and 61, then far
// beyond. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int
// literal.
int randomSnr(std::mt19937 &rng)
{
    static int const values[] = {-2147483647 - 1, -1000, -64, -61, -60, -5, 0, 7, 60, 61, 999, 2147483647};
    return values[std::uniform_int_distribution<int>(0, std::size(values) - 1)(rng)];
}

// Five of the ten values (0, 1, 2, 4, 8) name a speed. The others, such as 3 and -1, name none and
// must still give a cell and a selection tolerance.
int randomSubmode(std::mt19937 &rng)
{
    static int const values[] = {0, 1, 2, 4, 8, 3, -1, 16, 255, 2147483647};
    return values[std::uniform_int_distribution<int>(0, std::size(values) - 1)(rng)];
}

// Of six equally likely draws, one gives an invalid time, one lies thirty years back and one 400
// days ahead. The other three fall near now: a draw of -60 gives a minute in the future, 1200
// gives twenty minutes ago.
QDateTime randomTime(std::mt19937 &rng, QDateTime const &now)
{
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0:
        return {};
    case 1:
        return now.addYears(-30);
    case 2:
        return now.addDays(400);
    default:
        return now.addSecs(-std::uniform_int_distribution<int>(-60, 1200)(rng));
    }
}

QString randomGrid(std::mt19937 &rng)
{
    static QStringList const grids = {"",   "FN42",   "JO22ab",           "ZZ99",     "<i>",
                                      "FN", "fn42AA", "\x01\x02\x03\x04", "FN42aa99", "   "};
    return grids.at(std::uniform_int_distribution<int>(0, int(grids.size()) - 1)(rng));
}

TEST(ActivityViewsHostile, RandomMapsSortsAndColumns)
{
    ViewsWindow v;
    auto &w = v.start();
    auto &s = v.station();
    s.setVector("FN42", "JO22ab", 47.4, 5612.6);
    s.log.insert("Q1AAA", {{"JO22ab", "20240101", "<b>Name</b>", "<img src=x>"}, {"20m"}});

    static char const *const bandSorts[] = {"offset", "-offset", "timestamp", "-timestamp", "snr",
                                            "-snr",   "submode", "-submode",  "nonsense",   ""};
    static char const *const callSorts[] = {"callsign", "-callsign", "timestamp", "-timestamp", "snr",     "-snr",
                                            "offset",   "-offset",   "distance",  "-distance",  "submode", "nonsense"};
    static char const *const bandColumns[] = {"offset", "timestamp", "snr", "tdrift", "submode", "labels"};
    static char const *const callColumns[] = {"labels", "callsign", "timestamp", "snr",      "offset",
                                              "tdrift", "submode",  "grid",      "distance", "azimuth",
                                              "log",    "logName",  "logComment"};

    // The fixed seed lets a failing round be met again by running the same build. Every draw comes
    // from this one generator, so adding or moving a draw changes all data after it.
    std::mt19937 rng{20240501};
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        // Only the two activity maps start empty in each round. Inbox counts, the log entry, the
        // settings and the clock carry over, so later rounds draw new records against older state.
        w.m_bandActivity.clear();
        w.m_callActivity.clear();
        QDateTime const now = v.now();
        // Zero is a wanted draw: with no offsets the band table has no rows, which is why the
        // selection checks below first ask for the row count.
        int const offsets = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int o = 0; o < offsets; ++o) {
            int const offset = std::uniform_int_distribution<int>(-100, 6000)(rng);
            int const records = std::uniform_int_distribution<int>(0, 1)(rng) ? 200 : 3;
            for (int i = 0; i < records; ++i) {
                // The bits 0 to 7 give every mix of the three low bits. Bit 1 starts a message and
                // bit 2 ends it, so messages without a start or an end appear too.
                ActivityDetail d = ViewsWindow::frame(randomText(rng), randomTime(rng, now), randomSnr(rng),
                                                      randomSubmode(rng), std::uniform_int_distribution<int>(0, 7)(rng),
                                                      std::uniform_int_distribution<int>(0, 1)(rng) == 1);
                // About one record in ten gets a drift close to the largest float, where turning
                // it into a cell text or an integer could go wrong.
                d.tdrift = std::uniform_int_distribution<int>(0, 9)(rng) == 0
                               ? 3e38f
                               : std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
                v.addFrame(offset, d);
            }
        }
        int const stations = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int i = 0; i < stations; ++i) {
            // The first station is the one with a log entry, so its marked-up name and comment
            // reach the log columns. The others carry markup and a control character in the
            // callsign itself, which is also their map key.
            QString const call = i == 0 ? QStringLiteral("Q1AAA") : QStringLiteral("Q%1<b>X\x01").arg(i);
            CallDetail d =
                ViewsWindow::station(call, std::uniform_int_distribution<int>(-100, 6000)(rng), randomTime(rng, now),
                                     randomSnr(rng), randomGrid(rng), randomSubmode(rng));
            d.through = randomText(rng);
            d.cqTimestamp = randomTime(rng, now);
            d.ackTimestamp = randomTime(rng, now);
            d.tdrift = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
            v.addStation(d);
            // About one station in five gets a count from -3 to 3, so zero and negative counts are
            // drawn as well as real ones.
            if (std::uniform_int_distribution<int>(0, 4)(rng) == 0)
                w.m_inboxCounts.insert(call, std::uniform_int_distribution<int>(-3, 3)(rng));
        }
        w.setSortBy("bandActivity", bandSorts[std::uniform_int_distribution<int>(0, std::size(bandSorts) - 1)(rng)]);
        w.setSortBy("callActivity", callSorts[std::uniform_int_distribution<int>(0, std::size(callSorts) - 1)(rng)]);
        for (char const *key : bandColumns)
            w.setShowColumn("band", key, std::uniform_int_distribution<int>(0, 1)(rng) == 1);
        for (char const *key : callColumns)
            w.setShowColumn("call", key, std::uniform_int_distribution<int>(0, 1)(rng) == 1);
        w.ui->actionBand_Activity_Line_Per_Message->setChecked(std::uniform_int_distribution<int>(0, 1)(rng) == 1);
        w.ui->actionShow_Band_Heartbeats_and_ACKs->setChecked(std::uniform_int_distribution<int>(0, 1)(rng) == 1);

        ASSERT_NO_THROW(w.displayActivity(true));

        // Texts stand as they came: apart from the brackets, end marks and blanks the lines add,
        // every band line is drawn from its records' texts in order, so no markup was rendered
        // away and nothing was invented.
        QString const eot = w.m_config->eot();
        // Used on both the cell and the records, so brackets, end marks or blanks that were
        // already in a record drop out on both sides and cannot cause a false mismatch.
        auto bare = [&eot](QString text) {
            text.remove(QChar('[')).remove(QChar(']')).remove(eot);
            text.removeIf([](QChar c) { return c.isSpace(); });
            return text;
        };
        for (int r = 0; r < v.band()->rowCount(); ++r) {
            int const offset = v.band()->item(r, 0)->data(Qt::UserRole).toInt();
            QString joined;
            // With a line per message several rows share an offset. Each is held against all
            // records of that offset, since the row does not tell which records it was made from.
            for (auto const &d : w.m_bandActivity.value(offset))
                joined += d.text;
            joined = bare(joined);
            QString const cell = bare(v.band()->item(r, 5)->text());
            // Looks for the cell's characters in order, with gaps allowed, because hidden frames
            // and those outside the window are missing from the cell. With "Q1AAA:CQ" joined and
            // "CQ" in the cell, C is found at 6 and Q at 7. A character out of order gives -1, and
            // an empty cell passes with 0.
            qsizetype at = 0;
            for (QChar c : cell) {
                at = joined.indexOf(c, at);
                if (at < 0)
                    break;
                ++at;
            }
            EXPECT_GE(at, 0) << v.band()->item(r, 5)->text().toStdString();
        }
        // Group rows such as @ALLCALL span the columns from 1 on and have no record, so only rows
        // with a span of 1 must name a key of the call map.
        for (int r = 0; r < v.calls()->rowCount(); ++r)
            if (auto *item = v.calls()->item(r, 1); item && v.calls()->columnSpan(r, 1) == 1) {
                EXPECT_TRUE(w.m_callActivity.contains(item->text())) << item->text().toStdString();
            }

        // A selected row is found again after a redraw, in either table.
        if (v.calls()->rowCount() > 0) {
            int const row = std::uniform_int_distribution<int>(0, v.calls()->rowCount() - 1)(rng);
            v.calls()->selectRow(row);
            QString const selected = w.callsignSelected(false);
            ASSERT_NO_THROW(w.displayActivity(true));
            EXPECT_EQ(w.callsignSelected(false), selected);
            v.calls()->clearSelection();
        }
        if (v.band()->rowCount() > 0) {
            int const row = std::uniform_int_distribution<int>(0, v.band()->rowCount() - 1)(rng);
            // The offset is remembered rather than the row number, and the redrawn row is checked
            // by it, so the check holds wherever the sort puts the line.
            int const offset = v.band()->item(row, 0)->data(Qt::UserRole).toInt();
            v.band()->selectRow(row);
            QString selected;
            ASSERT_NO_THROW(selected = w.callsignSelected(false));
            ASSERT_NO_THROW(w.displayBandActivity());
            QList<int> const rows = ViewsWindow::selectedRows(v.band());
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(v.band()->item(rows.first(), 0)->data(Qt::UserRole).toInt(), offset);
            EXPECT_EQ(w.callsignSelected(false), selected);
            v.band()->clearSelection();
        }
        v.advance(std::uniform_int_distribution<int>(0, 400)(rng));
    }
}

} // namespace
