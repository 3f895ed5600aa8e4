// Points of one's own: the file's rules, and the document taking them in place
// of generated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <locale.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "experiment/files/PointsFile.h"
#include "experiment/search/StepThreads.h"

namespace {

// Checks how text turns into points and how a document takes points over. The tests hand strings
// to PointsFile::Read, mostly through ReadText, and compare the points, or the line and message of
// a refusal, with tables written by hand. Three further ways in are held against a reference: a
// stream that cannot seek, reads with a forced count of threads, and ReadPlainLine beside
// ParseLine. Floats are mostly compared bit for bit or with their sign, since plain equality takes
// 0 and -0 for the same number. The last two tests leave the text aside and check
// PointsFile::Extent and CLobuDoc::TakePoints.
PointsFile::Result ReadText(const std::string& text, std::uint64_t nMax = 1000) {
    std::istringstream in(text);
    return PointsFile::Read(in, nMax);
}

struct GoodCase {
    const char* name;
    const char* text;
    // The x and y of each point in file order; headers, comments and blank lines have no entry
    // here.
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
        // An assertion ends the whole test, so the cases after a refused one are not run; the line
        // and message say why it was refused.
        ASSERT_TRUE(r.bOk) << r.nLine << ": " << r.message;
        // Has to hold before the loop, which indexes both arrays by the length of the wanted one.
        ASSERT_EQ(r.points.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(r.points[i].x, c.want[i].first);
            // 0.0f == -0.0f is true, so the sign needs its own check: "-0" must give -0.0f, and
            // "-1e-400" must keep its minus although its value is lost.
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
    // Singles are 2 apart from 2^24 on, so 16777217 lies halfway between 16777216 and 16777218,
    // and the tie goes to the even mantissa, 16777216.
    EXPECT_EQ(r.points[0].y, 16777216.0f);
    // The text is a hair above 1 + 2^-24, the midpoint of 1 and the next single, so it rounds up.
    // A double cannot hold that hair: it would become the midpoint itself, and the tie would then
    // go down to 1.
    EXPECT_EQ(r.points[1].x, std::nextafter(1.0f, 2.0f));
}

struct BadCase {
    const char* name;
    const char* text;
    // Lines count from 1, with comments, blanks and the header included. When the complaint is
    // that points are missing, it is the line after the last line feed: three line feeds give 4,
    // an empty file gives 1.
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
        // A refusal hands over nothing, not even the good points read before it, such as the "1,2"
        // ahead of the lone "3".
        EXPECT_TRUE(r.points.empty());
    }
}

TEST(PointsFileTest, RefusesMorePointsThanTheBoundAndOverlongLines) {
    // The bound is 2, so the third point is the first one too many and its line is the one named.
    PointsFile::Result r = ReadText("1,1\n2,2\n3,3\n", 2);
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.nLine, 3);
    EXPECT_EQ(r.message, "more points than the memory bound allows (2)");
    // The bound itself is still allowed.
    EXPECT_TRUE(ReadText("1,1\n2,2\n", 2).bOk);

    // The second line has 70000 blanks and "2,2", 70003 characters in all. Without the limit it
    // would be a good point, so this shows that leading blanks count towards the length.
    r = ReadText("1,1\n" + std::string(70000, ' ') + "2,2\n");
    EXPECT_FALSE(r.bOk);
    EXPECT_EQ(r.nLine, 2);
    EXPECT_EQ(r.message, "the line is longer than 65535 characters");
}

// Text as a pipe gives it: read once, its size unknown, no seeking.
class CPipeText : public std::streambuf {
public:
    explicit CPipeText(std::string text) : m_text(std::move(text)) {
        // The whole text is the one get area, and its pointers lead into this object's own string,
        // so the object has to stay where it is while it is read. Neither underflow nor seekoff is
        // overridden: the base class reports the end after the last character and fails every
        // seek, which keeps the reader from learning the size in advance.
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

private:
    std::string m_text;
};

// Through a pipe the array grows as it reads, and never past the bound: the copy
// it grows from and the one it grows into stay within the bound's memory.
TEST(PointsFileTest, GrowsNoFurtherThanTheBoundThroughAPipe) {
    for (const std::uint64_t nMax : {3000u, 5000u, 70000u}) {
        // One point under the bound, exactly at it, and ten past it, so that an error of one at
        // the limit shows.
        for (const std::uint64_t n : {nMax - 1, nMax, nMax + 10}) {
            SCOPED_TRACE(std::to_string(n) + " points, at most " + std::to_string(nMax));
            std::string text;
            // The values repeat with periods 997 and 991, so the last x can be worked out below:
            // for 3000 points it is 2999 % 997 + 0.5 = 8.5, which a single holds exactly.
            for (std::uint64_t i = 0; i < n; ++i)
                text += std::to_string(i % 997) + ".5," + std::to_string(i % 991) + "\n";
            CPipeText pipe(text);
            std::istream in(&pipe);
            const PointsFile::Result r = PointsFile::Read(in, nMax);
            EXPECT_EQ(r.bOk, n <= nMax) << r.message;
            if (r.bOk) {
                EXPECT_EQ(r.points.size(), n);
                // The capacity is checked and not only the size, because doubling an array as it
                // grows could reserve far more than the bound while the size still looked right.
                EXPECT_LE(r.points.capacity(), nMax);
                EXPECT_EQ(r.points.back().x, static_cast<float>((n - 1) % 997) + 0.5f);
            } else {
                // There is no header and each line is a point, so the first point too many stands
                // on line nMax + 1, however many follow it.
                EXPECT_EQ(r.nLine, static_cast<std::int64_t>(nMax) + 1);
            }
        }
    }
}

// Sets the forced count of threads for a while, the default restored after.
struct CReadThreads {
    // The destructor sets 0 rather than the count found at the start, so these scopes are not made
    // to be nested: the end of an inner one would drop the outer one's count too.
    explicit CReadThreads(int n) { CStepThreads::SetForcedThreads(n); }
    ~CReadThreads() { CStepThreads::SetForcedThreads(0); }
};

PointsFile::Result ReadWithThreads(const std::string& text, int nThreads, std::uint64_t nMax) {
    // The guard lives until the function returns, so the whole read happens under the forced count
    // and the next read starts from the default again.
    CReadThreads threads(nThreads);
    return ReadText(text, nMax);
}

// Comparing bits tells -0 from 0, which == does not.
std::uint32_t FloatBits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// The assertions leave only this helper, not the test that called it, so the caller's remaining
// rows and thread counts are still compared.
void ExpectSameResult(const PointsFile::Result& a, const PointsFile::Result& b) {
    EXPECT_EQ(a.bOk, b.bOk);
    EXPECT_EQ(a.bPoints, b.bPoints);
    EXPECT_EQ(a.nLine, b.nLine);
    EXPECT_EQ(a.message, b.message);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        // Asserted rather than expected: one shift in the points would otherwise print a message
        // for each of many thousands of them.
        ASSERT_EQ(FloatBits(a.points[i].x), FloatBits(b.points[i].x)) << "point " << i;
        ASSERT_EQ(FloatBits(a.points[i].y), FloatBits(b.points[i].y)) << "point " << i;
    }
}

// Lines of points, comments, blanks and CR line ends from a fixed seed.
std::string Body(std::mt19937& rng, int nLines) {
    std::string text;
    char buf[64];
    for (int i = 0; i < nLines; ++i) {
        // In ten lines there are on average one comment, one blank line and eight points, so 20000
        // lines hold about 16000 points. The bounds in the test below rely on that ratio.
        switch (rng() % 10) {
        case 0:
            text += "  # a comment, 1,2\n";
            break;
        case 1:
            text += "\n";
            break;
        case 2:
            // The y is written with an exponent, as in 9.990e-01, and the line ends in CR LF.
            // ReadPlainLine leaves exponents to ParseLine, so the body mixes lines of both kinds.
            std::snprintf(buf, sizeof buf, "%.9g %.3e\r\n", static_cast<double>(rng() % 100000) / 7.0,
                          static_cast<double>(rng() % 1000) * 1e-3);
            text += buf;
            break;
        default:
            // Nine digits of values below a million never need an exponent under %.9g, so these
            // stay plain decimals such as 76923.0692.
            std::snprintf(buf, sizeof buf, "%.9g,%.9g\n", static_cast<double>(rng() % 1000000) / 13.0,
                          static_cast<double>(rng() % 700000) / 11.0);
            text += buf;
        }
    }
    return text;
}

// The text split among threads reads as one thread reads it, failures included:
// the first in file order, on the line one thread names.
TEST(PointsFileTest, ThreadsReadAsOneThreadDoes) {
    const std::uint32_t nSeed = 1912;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    // Both texts draw from the same generator, so a change to the number of lines here changes the
    // larger text as well.
    const std::string body = Body(rng, 20000);
    const std::string large = Body(rng, 300000); // beyond one piece of text (4 MiB)
    struct Row {
        const char* name;
        std::string text;
        std::uint64_t nMax;
    };
    // The failures are placed so that different threads can meet them. 65532 blanks and "1,2" make
    // 65535 characters, the longest line accepted, and one blank more is refused. With a bound of
    // 20000, one body fits and the second crosses it; with 9000 the bound is crossed within the
    // first body, before the malformed "x", and must win.
    const Row rows[] = {
        {"header, then lines", "x,y\n" + body, 1000000},
        {"no line feed at the end", body + "1,2", 1000000},
        {"blank lines before the header", "\n\n  \nx y\n" + body, 1000000},
        {"a malformed line at the end", body + "1,2,3\n", 1000000},
        {"the earlier of two failures", body + "1;2\n" + body + "inf,1\n" + body, 1000000},
        {"not finite in the middle", body + "1,1e39\n" + body, 1000000},
        {"an overlong line in the middle", body + std::string(70000, '1') + "\n" + body, 1000000},
        {"a line of the longest length", body + std::string(65532, ' ') + "1,2\n" + body, 1000000},
        {"one character longer", body + std::string(65533, ' ') + "1,2\n" + body, 1000000},
        {"the bound reached in a later piece", body + body, 20000},
        {"the bound and a later failure", body + "x\n" + body, 9000},
        {"beyond one piece of text", large, 10000000},
        {"beyond one piece, failing at its end", large + "1\n", 10000000},
        {"an overlong last line beyond one piece", large + std::string(70000, '2'), 10000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One thread's answer is the reference for the others. That alone would not notice a
        // mistake which all counts share, hence the checks with known answers after the loop.
        const PointsFile::Result one = ReadWithThreads(row.text, 1, row.nMax);
        for (const int nThreads : {2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << nThreads << " threads");
            ExpectSameResult(one, ReadWithThreads(row.text, nThreads, row.nMax));
        }
    }
    // What one thread reads there, where the construction tells.
    const auto nBodyLines = static_cast<std::int64_t>(std::count(body.begin(), body.end(), '\n'));
    const PointsFile::Result last = ReadWithThreads(body + "1,2,3\n", 3, 1000000);
    EXPECT_EQ(last.nLine, nBodyLines + 1);
    EXPECT_EQ(last.message, "expected two numbers, x and y, not '1,2,3'");
    const PointsFile::Result earlier = ReadWithThreads(body + "1;2\n" + body + "inf,1\n" + body, 3, 1000000);
    // "inf,1" stands a whole body further on; a thread that finds it first must not have its
    // failure reported.
    EXPECT_EQ(earlier.nLine, nBodyLines + 1);
    EXPECT_TRUE(ReadWithThreads(body + std::string(65532, ' ') + "1,2\n" + body, 3, 1000000).bOk);
    const PointsFile::Result longer =
        ReadWithThreads(body + std::string(65533, ' ') + "1,2\n" + body, 3, 1000000);
    EXPECT_FALSE(longer.bOk);
    EXPECT_EQ(longer.nLine, nBodyLines + 1);
    EXPECT_EQ(longer.message, "the line is longer than 65535 characters");
    // About eight in ten of the 300000 lines are points, some 240000, so passing 200000 shows that
    // the text was read far beyond its first piece.
    EXPECT_GT(ReadText(large, 10000000).points.size(), 200000u);
    const PointsFile::Result bound = ReadWithThreads(body + body, 3, 20000);
    const auto nBodyPoints = static_cast<std::uint64_t>(ReadText(body, 1000000).points.size());
    // If one body alone reached the bound, the failure would fall in the first copy and the check
    // on its line below would mean nothing.
    ASSERT_LT(nBodyPoints, 20000u);
    EXPECT_EQ(bound.message, "more points than the memory bound allows (20000)");
    // The exact line depends on how the comments and blank lines fell, so only its place in the
    // second copy is checked.
    EXPECT_GT(bound.nLine, nBodyLines);
}

// Numbers that are hard to round, each read to the single the C library's strtof
// gives (correctly rounded): ties between two singles, a hair either side of them,
// the subnormals and their edge, long mantissas, the edge of the largest single.
TEST(PointsFileTest, HardNumbersRoundAsStrtof) {
    // The reference needs a locale of its own: with the process's locale strtof could expect a
    // decimal comma and stop at the point.
    locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // The ties go both ways: 16777217 falls to 16777216 and 16777219 rises to 16777220, each time
    // to the even mantissa, so a reader that breaks ties in one fixed direction fails on one of
    // them.
    std::vector<std::string> numbers = {
        "1.00000005960464477539062500000000001",
        "1.000000059604644775390625",
        "1.00000005960464477539062499999999999",
        "16777217",
        "16777219",
        "33554435",
        "0.1",
        "3.4028234663852886e38",
        "3.4028235e38",
        "3.40282356779733661637539395458142568447e38",
        "1.401298464324817e-45",
        "7.006492321624085e-46",
        "7.0064923216240854e-46",
        "1e-45",
        "2.1e-45",
        "1.1754942e-38",
        "1.17549435e-38",
        "0.000000000000000000000000000000000000011754943508222875",
        "123456789012345678901234567890.123456789012345678901234567890e-10",
        "9999999999999999999999999999999999999999999e-20",
        "-0.0",
        "+.5e+0",
        "8.589973e9",
        "8.589974e9",
    };
    std::mt19937 rng(4);
    // Ties from random singles: the exact decimal of the midpoint of two neighbours.
    for (int i = 0; i < 40; ++i) {
        const float f = std::ldexp(static_cast<float>(rng() % (1 << 24)), static_cast<int>(rng() % 60) - 40);
        // The midpoint needs just one bit more than a single's 24, so the double holds it exactly:
        // 16777215 and its neighbour 16777216 give 16777215.5.
        const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2;
        char buf[80];
        std::snprintf(buf, sizeof buf, "%.40g", mid);
        numbers.push_back(buf);
    }
    std::string text;
    for (const std::string& n : numbers)
        text += n + ",1\n";
    // The same numbers are read by one thread and by three, since splitting the text must not
    // change how a number is rounded.
    for (const int nThreads : {1, 3}) {
        const PointsFile::Result r = ReadWithThreads(text, nThreads, 1000);
        ASSERT_TRUE(r.bOk) << r.nLine << ": " << r.message;
        ASSERT_EQ(r.points.size(), numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const float want = strtof_l(numbers[i].c_str(), nullptr, classic);
            EXPECT_EQ(FloatBits(r.points[i].x), FloatBits(want))
                << numbers[i] << ": " << r.points[i].x << " vs " << want;
        }
    }
    freelocale(classic);
}

// The fast reading of common lines gives what ParseLine gives, or leaves the line
// to it: never another point, never a point where ParseLine sees none.
void ExpectPlainAsParseLine(const std::string& line, bool& bTaken) {
    // Filled with sevens so that the check for a centroid of 0 at the end holds only if
    // ReadPlainLine wrote the field itself.
    FPoint fast{7, 7, 7};
    const char* const end = PointsFile::ReadPlainLine(line.data(), line.data() + line.size(), fast);
    // Set before any assertion can leave the helper, so the caller gets an answer for this line in
    // each case.
    bTaken = end != nullptr;
    if (!end)
        return;
    // The callers pass one line without its line feed, so a line that is taken must be used up to
    // its last character.
    EXPECT_EQ(end, line.data() + line.size()) << "'" << line << "'";
    FPoint full;
    std::string why;
    ASSERT_EQ(PointsFile::ParseLine(line, false, full, why), PointsFile::LineKind::Point)
        << "'" << line << "'";
    EXPECT_EQ(FloatBits(fast.x), FloatBits(full.x)) << "'" << line << "'";
    EXPECT_EQ(FloatBits(fast.y), FloatBits(full.y)) << "'" << line << "'";
    EXPECT_EQ(fast.nCentroid, 0);
}

TEST(PointsFileTest, PlainLinesReadAsParseLineReadsThem) {
    struct Row {
        const char* name;
        const char* line;
        bool bPlain; // read fast; otherwise left to ParseLine
    };
    // Some rows sit where exact arithmetic ends: 9007199254740992 is 2^53, after which doubles
    // skip the odd whole numbers, and 10^22 is the last power of ten that a double holds exactly.
    // The numbers just past those edges must still be taken, and rounded as ParseLine rounds them.
    const Row rows[] = {
        {"comma", "805.00293,28.0334911", true},
        {"blanks", "1 2", true},
        {"tabs, blanks around a comma, CR", "\t-0.5 ,\t3. \r", true},
        {"signed zeros", "-0,-0.000", true},
        {"leading point", ".5,-.25", true},
        {"trailing point", "-5.,7.", true},
        {"the largest quick whole number and one more", "9007199254740992,9007199254740993", true},
        {"19 digits and 20", "0.1234567890123456789,1.2345678901234567890", true},
        {"22 places and 23", "0.0000000000000000000001,0.00000000000000000000001", true},
        {"many digits", "123456789012345678901234567890.5,0.000000000000000000000000000001", true},
        {"a tie between two singles", "16777217,1.00000005960464477539062500000000001", true},
        {"plus sign", "+1,2", false},
        {"exponent", "1e5,2", false},
        {"comment", "1,2 # first", false},
        {"three fields", "1,2,3", false},
        {"three by blanks", "1 2 3", false},
        {"one number", "1", false},
        {"one number and a comma", "1,", false},
        {"empty first field", ",1", false},
        {"infinity", "inf,1", false},
        {"not a number", "1,nan", false},
        {"two points in a number", "1..2,3", false},
        {"a sign alone", "-,1", false},
        {"a point alone", ".,1", false},
        {"two signs", "--1,2", false},
        {"hexadecimal", "0x1,2", false},
        {"semicolon", "1;2", false},
        {"beyond single", "1,400000000000000000000000000000000000000", false},
        {"below the least single", "1,0.00000000000000000000000000000000000000000000000001", false},
        {"blank line", "   ", false},
        {"empty", "", false},
        {"header", "x,y", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool bTaken = false;
        ExpectPlainAsParseLine(row.line, bTaken);
        // Checks the choice as well as the values: a reader that left each line to ParseLine would
        // never give a wrong point, and only this would notice.
        EXPECT_EQ(bTaken, row.bPlain);
    }
    // A NUL is no blank.
    const std::string withNul("1,2\0", 4);
    // Starts as true, so the check below passes only if the helper really cleared it. The text
    // above is given its length of 4 because a string built from the bare literal would end before
    // the NUL.
    bool bTaken = true;
    ExpectPlainAsParseLine(withNul, bTaken);
    EXPECT_FALSE(bTaken);
    // A line ends at its line feed, which the answer points at.
    const std::string two = "1,2\n3,4\n";
    FPoint p;
    // "1,2" takes the places 0 to 2, so the line feed is at 3, and the second line is left unread.
    EXPECT_EQ(PointsFile::ReadPlainLine(two.data(), two.data() + two.size(), p), two.data() + 3);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);

    // Lines of the characters numbers and separators are made of, at random.
    const std::uint32_t nSeed = 1913;
    std::cout << "seed " << nSeed << "\n";
    std::mt19937 rng(nSeed);
    const char alphabet[] = "0123456789.-+eE,, \t\r#x";
    int nTaken = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string line;
        // One to 14 characters: short enough that chance forms a valid pair now and then. The
        // comma stands twice in the alphabet to help with that.
        const std::size_t nLength = 1 + rng() % 14;
        for (std::size_t k = 0; k < nLength; ++k)
            line += alphabet[rng() % (sizeof alphabet - 1)];
        ExpectPlainAsParseLine(line, bTaken);
        nTaken += bTaken;
        // The first bad line is enough; going on could print thousands more.
        if (testing::Test::HasFailure())
            break;
    }
    // The random lines reached the fast reading, not only ParseLine.
    EXPECT_GT(nTaken, 100);

    // Decimals of up to 20 digits, the point anywhere or nowhere: the quick
    // quotient where it is exact, from_chars beyond; ties between two singles
    // written short, halves of whole numbers beyond 2^24; and 16 digits a hair
    // either side of such a tie, which a quotient rounded to double can make the
    // tie itself and then round to single the wrong way.
    auto decimal = [&rng] {
        std::string d = rng() % 2 ? "-" : "";
        const std::size_t nDigits = 1 + rng() % 20;
        // Runs from 0 to nDigits + 1. With three digits, 0 gives ".123", 1 and 2 put the point
        // inside, and 3 and 4 are never reached by the loop, which leaves a whole number.
        const std::size_t nPoint = rng() % (nDigits + 2);
        for (std::size_t k = 0; k < nDigits; ++k) {
            if (k == nPoint)
                d += '.';
            d += static_cast<char>('0' + rng() % 10);
        }
        return d;
    };
    char buf[64];
    for (int i = 0; i < 100000 && !testing::Test::HasFailure(); ++i) {
        // A 24-bit whole number times 2^1 to 2^29, so neighbouring singles are at least 2 apart
        // and their midpoint is a whole number. 16777218 and 16777220, for example, give
        // "16777219.0", a tie written in few digits.
        const float f = static_cast<float>(std::ldexp(static_cast<double>((1u << 23) + rng() % (1u << 23)),
                                                      static_cast<int>(1 + rng() % 29)));
        const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e38f))) / 2;
        std::snprintf(buf, sizeof buf, "%.1f", mid);
        ExpectPlainAsParseLine(decimal() + "," + decimal(), bTaken);
        ExpectPlainAsParseLine(std::string(buf) + " " + decimal(), bTaken);
        // The scale keeps g from 2^-10 up to 2^30, where %.16g writes no exponent. With an
        // exponent ReadPlainLine would decline the line, and the helper would compare nothing.
        const float g = std::ldexp(static_cast<float>((1u << 23) + rng() % (1u << 23)),
                                   static_cast<int>(rng() % 40) - 33);
        std::snprintf(buf, sizeof buf, "%.16g",
                      (static_cast<double>(g) + static_cast<double>(std::nextafter(g, 1e38f))) / 2);
        ExpectPlainAsParseLine(std::string(buf) + ",1", bTaken);
    }
}

TEST(PointsFileTest, ExtentIsTheSmallestAreaThatDrawsEveryPoint) {
    std::int32_t w = 0, h = 0;
    PointsFile::Extent({{99.5f, 99.5f, 0}, {3, 7, 0}}, 1 << 30, 1 << 30, w, h);
    // The view draws x at column trunc(x) and y at row h - trunc(y).
    EXPECT_EQ(w, 100);
    // The height needs no extra one as the width does: y = 99.5 goes to row 99 - 99 = 0, while
    // column 99 needs a width of 100.
    EXPECT_EQ(h, 99);
    PointsFile::Extent({{100, 100, 0}}, 1 << 30, 1 << 30, w, h);
    EXPECT_EQ(w, 101);
    EXPECT_EQ(h, 100);
    // Neither negative coordinates nor fractions below one enlarge the area, and it does not
    // shrink below 1 by 1.
    PointsFile::Extent({{-5, -5, 0}, {0.25f, 0.5f, 0}}, 1 << 30, 1 << 30, w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // Far more than an int32 can hold, so the limits have to decide before any conversion to a
    // whole number. They differ so that swapping width and height would show.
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

    // Moves the state elsewhere first, so the equality below cannot come from a state that nobody
    // touched: TakePoints itself has to bring it there.
    SeedRandom(7);
    CLobuDoc taken;
    taken.m_nWidth = 640;
    taken.m_nHeight = 400;
    // A copy, since the generated document is still needed for the comparison, and its own points
    // must not get the 9.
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
        // The first document had ComputePixels called for it and this one did not, so TakePoints
        // has to fill these itself. The equal width and height above keep the two comparable.
        EXPECT_EQ(taken.m_pPointPix[i], generated.m_pPointPix[i]);
    }
}

} // namespace
