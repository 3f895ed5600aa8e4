// Points of one's own: the file's rules, and the document taking them in place
// of generated ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "TestSupport.h"
#include "experiment/PointsFile.h"

namespace {

PointsFile::Result ReadText(const std::string& text, std::uint64_t nMax = 1000) {
    std::istringstream in(text);
    return PointsFile::Read(in, nMax);
}

struct GoodCase {
    const char* name;
    const char* text;
    std::vector<std::pair<float, float>> want;
};

TEST(PointsFileTest, ReadsEveryAcceptedForm) {
    const GoodCase cases[] = {
        {"commas", "1,2\n3.5,4.25\n", {{1, 2}, {3.5f, 4.25f}}},
        {"blanks and tabs", "  1 2\n3\t\t4  \n", {{1, 2}, {3, 4}}},
        {"blanks around commas", "1 , 2\n", {{1, 2}}},
        {"header, comments, blank lines",
         "# a lab's scatter\nx,y\n\n1,2 # first\n   \n#\n3,4",
         {{1, 2}, {3, 4}}},
        {"quoted header", "\"eruption\" \"waiting\"\n5 6\n", {{5, 6}}},
        {"CRLF line ends", "x,y\r\n1,2\r\n3,4\r\n", {{1, 2}, {3, 4}}},
        {"signs and exponents", "-1.5e1,+2E-1\n.5,-0\n", {{-15, 0.2f}, {0.5f, -0.0f}}},
        {"below the least single: a signed zero", "1e-60,-1e-400\n", {{0, -0.0f}}},
        {"no line feed at the end", "7,8", {{7, 8}}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PointsFile::Result r = ReadText(c.text);
        ASSERT_TRUE(r.bOk) << r.nLine << ": " << r.message;
        ASSERT_EQ(r.points.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(r.points[i].x, c.want[i].first);
            EXPECT_EQ(std::signbit(r.points[i].x), std::signbit(c.want[i].first));
            EXPECT_EQ(r.points[i].y, c.want[i].second);
            EXPECT_EQ(std::signbit(r.points[i].y), std::signbit(c.want[i].second));
            EXPECT_EQ(r.points[i].nCentroid, 0);
        }
    }
}

TEST(PointsFileTest, RoundsEachNumberOnceToSingle) {
    // 0.1 correctly rounded to single; and a decimal exactly halfway between two
    // singles that a detour through double would break the tie of differently.
    const PointsFile::Result r = ReadText("0.1,16777217\n1.00000005960464477539062500000000001,0\n");
    ASSERT_TRUE(r.bOk) << r.message;
    EXPECT_EQ(r.points[0].x, 0.1f);
    EXPECT_EQ(r.points[0].y, 16777216.0f);
    EXPECT_EQ(r.points[1].x, std::nextafter(1.0f, 2.0f));
}

struct BadCase {
    const char* name;
    const char* text;
    std::int64_t nLine;
    const char* message;
};

TEST(PointsFileTest, RefusesWithTheLineAndWhy) {
    const BadCase cases[] = {
        {"empty file", "", 1, "no points in the file"},
        {"only comments and blanks", "# nothing\n\n  \n", 4, "no points in the file"},
        {"header only", "x,y\n", 2, "no points after the header"},
        {"one number", "x,y\n1,2\n3\n", 3, "expected two numbers, x and y, not '3'"},
        {"three numbers", "1 2 3\n", 1, "expected two numbers, x and y, not '1 2 3'"},
        {"trailing comma", "1,2,\n", 1, "expected two numbers, x and y, not '1,2,'"},
        {"empty field", ",2\n", 1, "expected two numbers, x and y, not ',2'"},
        {"decimal comma", "1,5;2,5\n", 1, "expected two numbers, x and y, not '1,5;2,5'"},
        {"word after points", "1,2\nx,y\n", 2, "expected two numbers, x and y, not 'x,y'"},
        {"second header", "x,y\na,b\n", 2, "expected two numbers, x and y, not 'a,b'"},
        {"junk after a number", "1,2abc\n", 1, "expected two numbers, x and y, not '1,2abc'"},
        {"hexadecimal", "0x10,1\n", 1, "expected two numbers, x and y, not '0x10,1'"},
        {"a header with a number in it", "1.5,abc\n", 1, "expected two numbers, x and y, not '1.5,abc'"},
        {"unprintable bytes shown as ?", "1,\x01\x7f\n", 1,
         "expected two numbers, x and y, not '1,?"
         "?'"},
        {"infinity", "1,2\ninf,3\n", 2, "'inf' is not a finite number in single precision"},
        {"not a number", "nan 1\n", 1, "'nan' is not a finite number in single precision"},
        {"beyond single", "1,3.5e38\n", 1, "'3.5e38' is not a finite number in single precision"},
        {"beyond double", "1e999,1\n", 1, "'1e999' is not a finite number in single precision"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PointsFile::Result r = ReadText(c.text);
        EXPECT_FALSE(r.bOk);
        EXPECT_EQ(r.nLine, c.nLine);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.points.empty());
    }
}

TEST(PointsFileTest, RefusesMorePointsThanTheBoundAndOverlongLines) {
    PointsFile::Result r = ReadText("1,1\n2,2\n3,3\n", 2);
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.nLine, 3);
    EXPECT_EQ(r.message, "more points than the memory bound allows (2)");
    EXPECT_TRUE(ReadText("1,1\n2,2\n", 2).bOk);

    r = ReadText("1,1\n" + std::string(70000, ' ') + "2,2\n");
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.nLine, 2);
    EXPECT_EQ(r.message, "the line is longer than 65535 characters");
}

TEST(PointsFileTest, ExtentIsTheSmallestAreaThatDrawsEveryPoint) {
    std::int32_t w = 0, h = 0;
    PointsFile::Extent({{99.5f, 99.5f, 0}, {3, 7, 0}}, 1 << 30, 1 << 30, w, h);
    // The view draws x at column trunc(x) and y at row h - trunc(y).
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 99);
    PointsFile::Extent({{100, 100, 0}}, 1 << 30, 1 << 30, w, h);
    EXPECT_EQ(w, 101);
    EXPECT_EQ(h, 100);
    PointsFile::Extent({{-5, -5, 0}, {0.25f, 0.5f, 0}}, 1 << 30, 1 << 30, w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    PointsFile::Extent({{3e38f, 3e38f, 0}}, 1000, 2000, w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 2000);
}

TEST(TakePointsTest, LeavesTheRandomSourceAsGeneratingThemWould) {
    // The seeded run's points, then the same points handed in: same arrays, same state.
    CTestHosts hosts(4242);
    CLobuDoc generated;
    generated.m_nWidth = 640;
    generated.m_nHeight = 400;
    generated.m_nPoints = 300;
    generated.GeneratePoints(300);
    generated.ComputePixels();
    const std::uint32_t afterGenerated = GetRandomState();

    SeedRandom(7);
    CLobuDoc taken;
    taken.m_nWidth = 640;
    taken.m_nHeight = 400;
    std::vector<FPoint> points = generated.m_pPoints;
    points[5].nCentroid = 9; // whatever the caller left there is not an assignment
    taken.TakePoints(points);
    EXPECT_EQ(GetRandomState(), afterGenerated);
    EXPECT_TRUE(taken.m_bExperiment);
    ASSERT_EQ(taken.m_nPoints, 300);
    EXPECT_TRUE(taken.IsConsistent());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(taken.m_pPoints[i].x, generated.m_pPoints[i].x);
        EXPECT_EQ(taken.m_pPoints[i].y, generated.m_pPoints[i].y);
        EXPECT_EQ(taken.m_pPoints[i].nCentroid, 0);
        EXPECT_EQ(taken.m_pPointPix[i], generated.m_pPointPix[i]);
    }
}

} // namespace
