// Baseline flattening of waterfall rows and simplification of the spectrum trace.
#include "Flatten.h"
#include "RDP.h"
#include "SpectrumStep.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

TEST(Flatten, OffOrEmptyLeavesValuesAlone)
{
    std::vector<float> v(100, 3.0f);
    Flatten off{false};
    off(v.data(), v.size());
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return x == 3.0f; }));
    Flatten on{true};
    on(v.data(), 0);
    std::vector<float> shorter(11, 5.0f);
    on(shorter.data(), shorter.size());
    EXPECT_TRUE(std::all_of(shorter.begin(), shorter.end(), [](float x) { return x == 5.0f; }));
    on(false);
    EXPECT_FALSE(on.isOn());
    on(v.data(), v.size());
    EXPECT_EQ(v[50], 3.0f);
}

TEST(Flatten, ConstantRowBecomesZeroForEveryLength)
{
    Flatten f{true};
    for (std::size_t n : {12u, 13u, 25u, 400u, 1365u, 2048u}) {
        std::vector<float> v(n, 42.5f);
        f(v.data(), n);
        for (float x : v)
            ASSERT_NEAR(x, 0.0f, 1e-3f) << "n=" << n;
    }
}

TEST(Flatten, RemovesSmoothHumpAndKeepsNoise)
{
    constexpr std::size_t n = 2048;
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> noise{0.0f, 4.0f};
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        double const x = double(i) / n;
        v[i] = float(20.0 + 30.0 * std::sin(M_PI * x)) + noise(rng); // passband hump plus noise
    }
    v[1000] += 40; // a signal stands on the hump
    Flatten f{true};
    f(v.data(), n);
    // The hump is gone: both halves and the middle have about the same floor.
    auto tenth = [&](std::size_t from, std::size_t to) {
        std::vector<float> part(v.begin() + from, v.begin() + to);
        std::nth_element(part.begin(), part.begin() + part.size() / 10, part.end());
        return part[part.size() / 10];
    };
    // Before flattening the floor spans about 30 across the row; after it stays within the
    // noise band near zero (the percentile windows lag a little on the hump's flanks).
    float const floors[] = {tenth(100, 400), tenth(900, 1150), tenth(1650, 1950)};
    for (float floor : floors)
        EXPECT_NEAR(floor, 0.0f, 4.0f);
    EXPECT_LT(std::abs(floors[0] - floors[1]), 4.0f);
    EXPECT_LT(std::abs(floors[2] - floors[1]), 4.0f);
    float const mean = float(std::accumulate(v.begin(), v.end(), 0.0) / n);
    EXPECT_GT(mean, 0.8f); // noise kept above the floor
    EXPECT_LT(mean, 5.0f);
    EXPECT_GT(v[1000], 38.0f); // the signal stays
}

TEST(RDP, StraightLineKeepsItsEnds)
{
    RDP rdp;
    QPolygonF line;
    for (int x = 0; x < 100; ++x)
        line << QPointF(x, 2.0 * x + 1);
    line.erase(rdp(line, 2.0), line.end());
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line[0], QPointF(0, 1));
    EXPECT_EQ(line[1], QPointF(99, 199));
}

TEST(RDP, ShortPolygonsUnchanged)
{
    RDP rdp;
    for (int count : {0, 1, 2}) {
        QPolygonF p;
        for (int i = 0; i < count; ++i)
            p << QPointF(i, i * i * 10);
        auto const copy = p;
        p.erase(rdp(p, 0.5), p.end());
        EXPECT_EQ(p, copy);
    }
}

TEST(RDP, PointExactlyEpsilonAwayIsDroppedFartherKept)
{
    RDP rdp;
    QPolygonF exact{{QPointF(0, 0), QPointF(5, 2.0), QPointF(10, 0)}};
    exact.erase(rdp(exact, 2.0), exact.end());
    EXPECT_EQ(exact.size(), 2);
    QPolygonF farther{{QPointF(0, 0), QPointF(5, 2.01), QPointF(10, 0), QPointF(11, 0), QPointF(12, 5)}};
    farther.erase(rdp(farther, 2.0), farther.end());
    QPolygonF const expected{{QPointF(0, 0), QPointF(5, 2.01), QPointF(11, 0), QPointF(12, 5)}};
    EXPECT_EQ(farther, expected);
}

TEST(SpectrumHelpers, MovingSumAndBaselineDivision)
{
    std::vector<float> in(20);
    for (int i = 0; i < 20; ++i)
        in[std::size_t(i)] = float(i);
    std::vector<float> out(20, -1.0f);
    smo(in.data(), out.data(), 20, 2); // three values per sum
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f + 1 + 2);
    EXPECT_EQ(out[18], 17.0f + 18 + 19);
    EXPECT_EQ(out[19], 0.0f);
    std::vector<float> same(20, -1.0f);
    smo(in.data(), same.data(), 20, 1); // width 1 copies
    EXPECT_EQ(same, in);

    // A flat spectrum divides to about one everywhere.
    std::vector<float> flat(6826, 7.0f), flattened(6826);
    flat1(flat.data(), 6826, 40, flattened.data());
    for (float v : flattened)
        ASSERT_NEAR(v, 1.0f / 1.001f, 1e-4f);
}
