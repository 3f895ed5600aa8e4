// Fitting data to the plotting area: which points run as they are, and the one
// uniform scale and offset that maps the others onto the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "experiment/files/DataFit.h"

namespace {

// Returns n random points in the given rectangle plus two opposite corners, n + 2 in all. Tests
// may rely on the extent but not on single points, because the standard leaves the algorithm of
// uniform_real_distribution to the library.
std::vector<FPoint> Cloud(double x0, double y0, double w, double h, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<FPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({static_cast<float>(x0 + w * u(rng)), static_cast<float>(y0 + h * u(rng)), 0});
    // The two corners pin the bounding box to the full w by h, apart from rounding to float,
    // whatever the generator drew.
    points.push_back({static_cast<float>(x0), static_cast<float>(y0), 0});
    points.push_back({static_cast<float>(x0 + w), static_cast<float>(y0 + h), 0});
    return points;
}

TEST(DataFitTest, TellsWhichPointsRunAsTheyAre) {
    constexpr unsigned kSeed = 17;
    std::printf("seed %u\n", kSeed);
    // Each row is checked against the same 640 by 480 area. A cloud counts as a speck when its
    // longer side is under a twentieth of the smaller area side, 480 / 20 = 24: 20 by 10 fails, 24
    // by 1 passes. Coinciding points have no extent at all, yet they pass.
    struct Case {
        const char* name;
        std::vector<FPoint> points;
        DataFit::Fault fault;
    } cases[] = {
        {"pixel data inside the area", Cloud(0, 0, 640, 480, 300, kSeed), DataFit::Fault::None},
        {"one spot", {{5, 5, 0}, {5, 5, 0}}, DataFit::Fault::None},
        {"metres: 5e6 with a span of 3e5", Cloud(5e6, 5e6, 3e5, 1e5, 300, kSeed), DataFit::Fault::Reach},
        {"beyond the sums", Cloud(1e36, 1e36, 1e35, 1e35, 300, kSeed), DataFit::Fault::Overflow},
        {"left of the area", Cloud(-50, 10, 100, 100, 30, kSeed), DataFit::Fault::Outside},
        {"beyond its top", Cloud(10, 10, 100, 600, 30, kSeed), DataFit::Fault::Outside},
        {"a speck", Cloud(1, 1, 0.001, 0.002, 30, kSeed), DataFit::Fault::Speck},
        {"a few pixels in a large area", Cloud(300, 200, 20, 10, 30, kSeed), DataFit::Fault::Speck},
        {"a twentieth of the smaller side", Cloud(300, 200, 24, 1, 30, kSeed), DataFit::Fault::None},
        {"a line along one axis", Cloud(0, 240, 640, 0, 30, kSeed), DataFit::Fault::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataFit::Check(c.points, 640, 480), c.fault) << c.name;
}

TEST(DataFitTest, AnAreaNoPictureCanHoldIsFitted) {
    // Close together but far from the origin: the area from the origin that holds
    // them is wider, or taller with the status strip, than a picture can be.
    const std::vector<FPoint> wide = Cloud(2e6, 10, 500, 300, 50, 9);
    // The area does hold the points, whose right edge is at 2000500. It is the size of the area
    // that causes the fault.
    EXPECT_EQ(DataFit::Check(wide, 2000501, 311), DataFit::Fault::TooLarge);
    const std::vector<FPoint> tall = Cloud(10, 999900, 500, 70, 50, 9);
    EXPECT_EQ(DataFit::Check(tall, 511, 999990), DataFit::Fault::TooLarge);
    // The same points pass once the area is ten units lower, so the limit depends on the height
    // handed in and not on the data.
    EXPECT_EQ(DataFit::Check(tall, 511, 999980), DataFit::Fault::None);
}

TEST(DataFitTest, ATinyCloudIsFittedUpToTheArea) {
    std::vector<FPoint> points = Cloud(0.5, 0.25, 0.002, 0.001, 100, 11);
    ASSERT_EQ(DataFit::Check(points, 100, 100), DataFit::Fault::Speck);
    // Fit rewrites the points in place, so the second Check sees the mapped ones. The margin is a
    // twentieth of 100, or 5 on each side, which leaves 90 for the width of 0.002 and a scale near
    // 45000. The tolerance is relative because floats near 0.5 resolve so small a width only
    // coarsely.
    const DataFit::Mapping m = DataFit::Fit(points, 100, 100);
    EXPECT_NEAR(m.dScale, 90.0 / 0.002, 90.0 / 0.002 * 1e-4);
    EXPECT_EQ(DataFit::Check(points, 100, 100), DataFit::Fault::None);
}

TEST(DataFitTest, MapsOntoTheAreaWithOneScaleAndAMargin) {
    std::vector<FPoint> points = Cloud(5e6, 2e6, 3e5, 1e5, 500, 3);
    // Fit overwrites its argument, so the originals are copied first for the comparison below.
    const std::vector<FPoint> data = points;
    const DataFit::Mapping m = DataFit::Fit(points, 640, 480);
    // The wider axis fills the width less a margin of 24 on each side; the other is centred.
    EXPECT_DOUBLE_EQ(m.dScale, (640.0 - 48.0) / 3e5);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
        // The mapping must be computed in double and rounded to float once. Near 5e6 adjacent
        // floats are 0.5 apart, and the scaled value of about 9867 has to cancel against an offset
        // of about -9843.
        EXPECT_EQ(points[i].x, static_cast<float>(double(data[i].x) * m.dScale + m.dOffsetX));
        EXPECT_EQ(points[i].y, static_cast<float>(double(data[i].y) * m.dScale + m.dOffsetY));
    }
    EXPECT_NEAR(minX, 24.0f, 1e-3);
    EXPECT_NEAR(maxX, 616.0f, 1e-3);
    // The height becomes about 197.3, so y runs from about 141.3 to 338.7.
    const double h = 1e5 * m.dScale;
    EXPECT_NEAR(minY, (480.0 - h) / 2, 1e-3);
    EXPECT_NEAR(maxY, (480.0 + h) / 2, 1e-3);
    EXPECT_EQ(DataFit::Check(points, 640, 480), DataFit::Fault::None);
}

TEST(DataFitTest, OneSpotMovesToTheMiddle) {
    std::vector<FPoint> points = {{-7, 3e6f, 0}, {-7, 3e6f, 0}};
    const DataFit::Mapping m = DataFit::Fit(points, 100, 60);
    // A single spot has no extent to divide by, so the scale stays 1 and only the offset acts: x
    // goes from -7 to 50, half of 100.
    EXPECT_EQ(m.dScale, 1.0);
    EXPECT_EQ(points[0].x, 50.0f);
    EXPECT_EQ(points[1].y, 30.0f);
}

} // namespace
