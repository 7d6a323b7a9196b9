// Prints the cost of the band lookup and of the working-frequency list's operations on a
// 1,000-row list (best working frequency, a region change, replacing and sorting, drag encode and
// decode, a drop of all rows onto the schedule, the visible bands), each against its target.
#include "Bands.h"
#include "DriftingDateTime.h"
#include "FrequencyList.h"
#include "StationList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {
using Items = FrequencyList_v3::FrequencyItems;

// Draws a random band row for each item, asks Bands for that band's limits and places the
// frequency between them, so that the items fall inside bands and not into the gaps.
Items thousand_items()
{
    // The fixed seed gives the same items on every run with the same standard library, so that
    // figures from two runs can be compared.
    std::mt19937 rng{7};
    Bands bands;
    Items items;
    // Frequencies spread over the HF to UHF bands, regions and modes mixed.
    std::uniform_int_distribution<int> band_row{3, 17};
    while (items.size() < 1000) {
        Radio::Frequency lower = 0, upper = 0;
        auto const row = band_row(rng);
        auto const name = bands.data(bands.index(row, 0)).toString();
        bands.findFreq(name, &lower, &upper);
        auto const f = std::uniform_int_distribution<Radio::Frequency>{lower, upper}(rng);
        // The size is read before the append, so the descriptions run from "item 0" to "item 999".
        // The remainders keep the mode value at 0 or 1 and the region value between 0 and 3.
        items.append({f, static_cast<Modes::Mode>(rng() % 2), static_cast<IARURegions::Region>(rng() % 4),
                      QStringLiteral("item %1").arg(items.size())});
    }
    return items;
}

// Median time of `runs` calls, in microseconds.
double median_us(int runs, std::function<void()> const &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1000.);
    }
    std::sort(times.begin(), times.end());
    // Takes the upper middle for an even count: 200 runs give index 100, the 101st smallest time.
    // There must be at least one run.
    return times[times.size() / 2];
}

// Value and target must be in the same unit. A figure over its target is only marked in the text;
// the exit code stays 0.
void report(char const *what, double value, char const *unit, double target)
{
    std::printf("%-52s %10.3f %s   (target < %g %s)  %s\n", what, value, unit, target, unit,
                value < target ? "ok" : "OVER");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app{argc, argv};
    Bands bands;
    auto const items = thousand_items();

    {
        std::mt19937 rng{11};
        std::uniform_int_distribution<Radio::Frequency> any{0, 300000000};
        // All 65,536 frequencies are drawn before the timer starts, so that the random generator
        // is not part of the figure.
        std::vector<Radio::Frequency> fs(1 << 16);
        for (auto &f : fs)
            f = any(rng);
        std::size_t hits = 0;
        QElapsedTimer t;
        t.start();
        constexpr int rounds = 16;
        for (int r = 0; r < rounds; ++r)
            for (auto f : fs)
                hits += bands.find(f).size();
        // 16 rounds over 65,536 frequencies make 1,048,576 lookups to divide by.
        auto const ns = double(t.nsecsElapsed()) / (rounds * fs.size());
        report("Bands::find (one frequency)", ns, "ns", 20);
        // This use of the count keeps the optimizer from dropping the lookups as unused.
        if (hits == 42)
            std::puts("");
    }

    FrequencyList_v3 list{&bands};
    list.frequency_list(items);
    list.sort(2);
    int sink = 0;
    report("best_working_frequency (1,000 rows)",
           median_us(200, [&] { sink += list.best_working_frequency(Radio::Frequency(14070000 + sink % 7)); }) / 1000.,
           "ms", 0.2);
    // Alternates between R1 and R2, so that two calls in a row never ask for the same region.
    bool flip = false;
    report("region change: re-filter and re-sort",
           median_us(50,
                     [&] {
                         flip = !flip;
                         list.filter(flip ? IARURegions::R1 : IARURegions::R2, Modes::ALL);
                     }) /
               1000.,
           "ms", 5);
    list.filter(IARURegions::ALL, Modes::ALL);
    report("replace the list and sort it",
           median_us(50,
                     [&] {
                         list.frequency_list(items);
                         list.sort(2);
                     }) /
               1000.,
           "ms", 10);

    // The indexes have to be gathered after the last replace and sort, since a QModelIndex does
    // not stay valid when its model changes.
    QModelIndexList all;
    for (int row = 0; row < list.rowCount(); ++row)
        all << list.index(row, 2);
    report("drag data of all rows: encode and decode",
           median_us(50,
                     [&] {
                         std::unique_ptr<QMimeData> data{list.mimeData(all)};
                         sink += int(frequency_items_from_drag_data(data->data(FrequencyList_v3::mime_type())).size());
                     }) /
               1000.,
           "ms", 5);

    // Encoded once outside the timing and shared by all the drops.
    std::unique_ptr<QMimeData> data{list.mimeData(all)};
    report("drop all rows onto an empty schedule",
           median_us(20,
                     [&] {
                         StationList schedule{&bands};
                         schedule.dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex{});
                         sink += schedule.rowCount();
                     }) /
               1000.,
           "ms", 50);

    report("filtered_bands (1,000 rows)", median_us(100, [&] { sink += int(list.filtered_bands().size()); }) / 1000.,
           "ms", 1);
    std::printf("(checksum %d)\n", sink);
    return 0;
}
