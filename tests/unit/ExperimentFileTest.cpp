// The stored experiment: a written experiment reads back to the same bits and
// steps on as the one that was written; damaged, cut and newer files are refused
// with their line; the points stay readable as plain data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/PointsFile.h"
#include "framework/AfxIds.h"

namespace {

// Writes the state of the random source as it stands at the moment of the call, not as it was when
// the document last stepped. A test that compares texts across steps has to take the text before
// it reseeds the source.
std::string Text(const CLobuDoc& doc) {
    std::ostringstream out;
    ExperimentFile::Write(doc, GetRandomState(), out);
    return out.str();
}

// The bound of 1048576 points is far above what these tests write, so a refusal here comes from
// the text itself and not from its size.
ExperimentFile::Result ReadText(const std::string& text, ExperimentFile::Stored& st) {
    std::istringstream in(text);
    return ExperimentFile::Read(in, 1 << 20, st);
}

// Compares representations, because == would get two cases wrong: a NaN would differ from itself,
// and 0.0 would equal -0.0.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Every member that the file holds, bit for bit; "" when equal.
std::string Difference(const CLobuDoc& a, const CLobuDoc& b) {
    // Compares the first n entries, so a vector may be longer than the count in use. The size test
    // comes first because the loop indexes both vectors up to n. bLinks adds the assigned entry,
    // which is compared for points and not for codebook entries.
    auto sameBook = [](const auto& x, const auto& y, std::size_t n, bool bLinks) {
        if (x.size() < n || y.size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!SameBits(x[i].x, y[i].x) || !SameBits(x[i].y, y[i].y) ||
                (bLinks && x[i].nCentroid != y[i].nCentroid))
                return false;
        return true;
    };
    // Taken from a and used for both documents. That holds because the counts are compared before
    // the first codebook is, and a difference there returns at once.
    const auto k = static_cast<std::size_t>(a.m_nCentroids);
    if (!SameBits(a.m_dThreshold, b.m_dThreshold))
        return "threshold";
    if (a.m_bExperiment != b.m_bExperiment || a.m_nMaxSteps != b.m_nMaxSteps || a.m_nPoints != b.m_nPoints)
        return "parameters";
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nStep != b.m_nStep)
        return "area or step";
    if (a.m_nCentroids != b.m_nCentroids || !sameBook(a.m_pCodebook, b.m_pCodebook, k, false))
        return "codebook";
    if (!sameBook(a.m_pPrevCodebook, b.m_pPrevCodebook, k, false))
        return "previous codebook";
    if (a.m_pPoints.size() != b.m_pPoints.size() ||
        !sameBook(a.m_pPoints, b.m_pPoints, a.m_pPoints.size(), true))
        return "points or assignments";
    // The two sides are not treated alike. a may hold more entry pixels than k but must hold at
    // least k, while b must hold exactly k. The restored document therefore goes second.
    if (a.m_pPointPix != b.m_pPointPix ||
        !std::equal(a.m_pCentroidPix.begin(), a.m_pCentroidPix.begin() + static_cast<std::ptrdiff_t>(k),
                    b.m_pCentroidPix.begin(), b.m_pCentroidPix.end()))
        return "pixels";
    if (!SameBits(a.m_dTotalError, b.m_dTotalError) || !SameBits(a.m_dMeanError, b.m_dMeanError))
        return "errors";
    return "";
}

// A document after `steps` steps of a seeded experiment on a plotting area that
// changed height after the points were mapped, as a resized window leaves it.
std::unique_ptr<CLobuDoc> Experiment(CTestHosts& hosts, const char* points, int steps,
                                     const char* threshold) {
    // The new experiment maps its points at height 480, and the height then drops to 300 before
    // any step. Points and codebook entries thus get their pixels from two different heights, and
    // a file that kept just one of them would fail the pixel comparison.
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = 640;
    doc->m_nHeight = 480;
    hosts.AcceptParams(points, "12", threshold);
    doc->OnNewExperiment();
    doc->m_nHeight = 300;
    for (int s = 0; s < steps; ++s)
        doc->OnNextStep();
    return doc;
}

// A damaged file, the line its reading is refused at and why: the whole message, or
// how it starts.
struct RefusedCase {
    // nLine counts from 1 and is the line where the reader notices the damage, which can come
    // after the line that was altered.
    const char* name;
    std::string text;
    std::int64_t nLine;
    const char* message;
};
// Start serves messages that go on to quote computed values from the file, which a test cannot
// spell out in advance.
enum class Message { Whole, Start };

// Checks the kind, the line and the message together, under the case's name, so that a file
// refused for another reason than the intended one still fails.
void ExpectRefused(const RefusedCase& c, Message how) {
    SCOPED_TRACE(c.name);
    ExperimentFile::Stored st;
    const ExperimentFile::Result r = ReadText(c.text, st);
    EXPECT_EQ(r.kind, ExperimentFile::ReadKind::Refused);
    EXPECT_EQ(r.nLine, c.nLine);
    if (how == Message::Whole)
        EXPECT_EQ(r.message, c.message);
    else
        EXPECT_EQ(r.message.substr(0, std::strlen(c.message)), c.message);
}

TEST(ExperimentFileTest, ReadsBackEveryBitAndStepsOnAsTheWrittenOne) {
    CTestHosts hosts(1234567);
    // The codebook doubles at every step from one entry at step 1, so step 6 has 32 entries for
    // the 10 points of the fourth case, and some entries must be left without a point. The fresh
    // case has no entries at all.
    struct Case {
        const char* name;
        const char* points;
        int steps;
        const char* threshold;
    } cases[] = {
        {"fresh experiment", "300", 0, "-1"}, {"first step", "300", 1, "-1"},
        {"step five", "300", 5, "0.1"},       {"more entries than points", "10", 6, "-1"},
        {"two points", "2", 3, "2.5e-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Experiment(hosts, c.points, c.steps, c.threshold);
        // Kept before the document steps on, since both documents must take their next step from
        // this same state.
        const std::uint32_t nState = GetRandomState();
        const std::string saved = Text(*doc);

        ExperimentFile::Stored st;
        ASSERT_EQ(ReadText(saved, st).kind, ExperimentFile::ReadKind::Ok);
        // Moves the source off the saved state on purpose. Otherwise the check after Apply would
        // pass even if Apply left the source alone.
        SeedRandom(nState + 1);
        CLobuDoc restored;
        ExperimentFile::Apply(std::move(st), restored);
        EXPECT_EQ(GetRandomState(), nState);
        EXPECT_EQ(Difference(*doc, restored), "");
        // Writing what was read must give the same text again, so nothing the file holds is lost
        // or rounded on the way through the document.
        EXPECT_EQ(Text(restored), saved);

        // The next step of each, from the same state of the random source.
        doc->OnNextStep();
        // Taken before the source is set back, so that it records the state the original's step
        // ended in. The restored document must end its own step in that state too.
        const std::string next = Text(*doc);
        SeedRandom(nState);
        restored.OnNextStep();
        EXPECT_EQ(Text(restored), next);
        EXPECT_EQ(Difference(*doc, restored), "");
    }
}

// Puts infinities, NaNs, signed zeros and the smallest denormals where the file stores numbers.
// Two steps give two codebook entries, so the indexes 0 and 1 used below exist.
TEST(ExperimentFileTest, KeepsValuesNoDecimalFormWouldKeep) {
    CTestHosts hosts;
    auto doc = Experiment(hosts, "4", 2, "-1");
    float nanWithPayload = 0;
    // A quiet NaN with extra bits set in its fraction. Reading back some other NaN would not be
    // enough, as SameBits compares those bits as well.
    const std::uint32_t bits = 0x7fc01234u;
    std::memcpy(&nanWithPayload, &bits, sizeof bits);
    doc->m_pCodebook[0] = {std::numeric_limits<float>::infinity(), -0.0f, 0};
    doc->m_pCodebook[1] = {nanWithPayload, std::numeric_limits<float>::denorm_min(), 0};
    doc->m_pPrevCodebook[1] = {-std::numeric_limits<float>::max(), 1.0f / 3.0f, 0};
    doc->m_pPoints[0].x = 0.1f;
    doc->m_pPoints[1].y = -0.0f;
    doc->m_dTotalError = std::numeric_limits<double>::quiet_NaN();
    doc->m_dMeanError = 0.1;
    doc->m_dThreshold = std::numeric_limits<double>::denorm_min();
    // The coordinates were changed by hand, so their pixels must be worked out again or they would
    // no longer match what is written. Points use 480, the height they were mapped at, and the
    // entries below use the present height of 300.
    for (std::int32_t j = 0; j < doc->m_nPoints; ++j)
        doc->m_pPointPix[j] = CLobuDoc::ToPixel(doc->m_pPoints[j], 480);
    for (std::int32_t k = 0; k < doc->m_nCentroids; ++k)
        doc->m_pCentroidPix[k] = CLobuDoc::ToPixel(doc->m_pCodebook[k], doc->m_nHeight);

    ExperimentFile::Stored st;
    ASSERT_EQ(ReadText(Text(*doc), st).kind, ExperimentFile::ReadKind::Ok);
    CLobuDoc restored;
    ExperimentFile::Apply(std::move(st), restored);
    EXPECT_EQ(Difference(*doc, restored), "");
}

// Coordinates whose truncation saturates still tell the height they were mapped
// at (the row is that height less the saturated truncation): saved again, the
// experiment is the one that was read, its area and pixels too.
TEST(ExperimentFileTest, FarCoordinatesKeepTheHeightsTheyWereMappedAt) {
    // The five header lines both cases share, with an area height of 100. Each case then gives 130
    // as one of its two mapped-at heights, the points' first and the entries' second, so taking
    // the area's height instead would put those rows 30 off.
    const std::string head =
        "# lobu experiment 1\n# points 2\n# max-steps 12\n# threshold -1\n# area 100 100\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"far points", head + "# step 0\n# centroids 0\n# random 5\n# total-error 0\n# mean-error 0\n"
                              "# mapped-at 130 100\n# assigned 0 0\n1,1e38\n3,-1e38\n# end\n"},
        {"a far entry", head + "# step 1\n# centroids 1\n# random 5\n# total-error 0\n# mean-error 0\n"
                               "# mapped-at 100 130\n# codebook 5 1e38\n# previous 0 0\n# assigned 0 0\n"
                               "1,2\n3,4\n# end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExperimentFile::Stored st;
        ASSERT_EQ(ReadText(c.text, st).kind, ExperimentFile::ReadKind::Ok);
        CLobuDoc read;
        ExperimentFile::Apply(std::move(st), read);
        // st was moved from just above, so this read also has to fill a used object properly. The
        // text goes through a second round because the first file is written by hand and the
        // second by the document.
        ASSERT_EQ(ReadText(Text(read), st).kind, ExperimentFile::ReadKind::Ok);
        CLobuDoc again;
        ExperimentFile::Apply(std::move(st), again);
        EXPECT_EQ(Difference(read, again), "");
        // Checked on its own because Difference does not look at this member.
        EXPECT_EQ(again.m_nAreaHeight, read.m_nAreaHeight);
    }
}

// The empty text that results is itself read as NotExperiment, as the first text in
// OtherFilesAreNoExperiment shows.
TEST(ExperimentFileTest, DocumentWithoutExperimentWritesNothing) {
    CLobuDoc doc;
    EXPECT_EQ(Text(doc), "");
}

// The header lines begin with '#', and the points follow as plain pairs, so the points reader
// finds 50 points and nothing else.
TEST(ExperimentFileTest, PointsReadersSeeThePointsAlone) {
    CTestHosts hosts;
    auto doc = Experiment(hosts, "50", 3, "-1");
    std::istringstream in(Text(*doc));
    const PointsFile::Result r = PointsFile::Read(in, 1000);
    ASSERT_TRUE(r.bOk) << r.message;
    // Must stop the test on a mismatch, since the loop below indexes the document's points by the
    // count that was read.
    ASSERT_EQ(r.points.size(), doc->m_pPoints.size());
    for (std::size_t j = 0; j < r.points.size(); ++j) {
        // Exact bits show that the decimal text carries enough digits for a float to come back
        // unchanged.
        EXPECT_TRUE(SameBits(r.points[j].x, doc->m_pPoints[j].x));
        EXPECT_TRUE(SameBits(r.points[j].y, doc->m_pPoints[j].y));
    }
}

// The near misses matter most. A longer word after the same beginning is an ordinary comment, and
// the right first line does not count when a blank line stands before it.
TEST(ExperimentFileTest, OtherFilesAreNoExperiment) {
    for (const char* text :
         {"", "1,2\n3,4\n", "x,y\n1,2\n", "# lobu experimental notes\n", "\n# lobu experiment 1\n"}) {
        ExperimentFile::Stored st;
        EXPECT_EQ(ReadText(text, st).kind, ExperimentFile::ReadKind::NotExperiment) << text;
    }
}

// The written text with one line replaced (1-based), removed (empty `with`) or kept.
std::string Edit(const std::string& text, int nLine, const std::string& with) {
    std::istringstream in(text);
    std::string out, line;
    for (int n = 1; std::getline(in, line); ++n)
        if (n != nLine)
            out += line + "\n";
        else if (!with.empty())
            out += with + "\n";
    return out;
}

TEST(ExperimentFileTest, RefusesDamagedAndNewerFilesWithTheLine) {
    CTestHosts hosts;
    // Three points and two steps make a file of 20 lines with two codebook entries, and the line
    // numbers in the cases rest on that.
    auto doc = Experiment(hosts, "3", 2, "-1");
    const std::string good = Text(*doc);
    // Lines: 1 magic, 2 points, 3 max-steps, 4 threshold, 5 area, 6 step, 7 centroids,
    // 8 random, 9 total-error, 10 mean-error, 11 mapped-at, 12-13 codebook,
    // 14-15 previous, 16 assigned, 17-19 points, 20 end.
    ASSERT_NE(good.find("# end\n"), std::string::npos);
    const RefusedCase cases[] = {
        {"newer version", Edit(good, 1, "# lobu experiment 9"), 1,
         "written by a newer lobu (experiment version 9); this one reads up to version 5"},
        {"no version", Edit(good, 1, "# lobu experiment"), 1,
         "the version '' is not a version of this format"},
        {"key missing", Edit(good, 3, ""), 3, "expected '# max-steps', not '# threshold -1'"},
        {"step limit out of range", Edit(good, 3, "# max-steps 101"), 3,
         "'# max-steps' holds '101', not a whole number from 1 to 100"},
        {"codebook does not fit the step", Edit(good, 6, "# step 3"), 7,
         "'# centroids 2' cannot follow step 3: the codebook doubles at every step"},
        // The areas lobu-run's --width and --height refuse, a window's client area cannot be.
        {"area higher than the options allow", Edit(good, 5, "# area 100 2147483628"), 5,
         "'# area' holds '2147483628', not a whole number from -20 to 2147483627"},
        {"area lower than a window's", Edit(good, 5, "# area 100 -21"), 5,
         "'# area' holds '-21', not a whole number from -20 to 2147483627"},
        {"area of a negative width", Edit(good, 5, "# area -1 100"), 5,
         "'# area' holds '-1', not a whole number from 0 to 2147483647"},
        {"random state not a number", Edit(good, 8, "# random 12x"), 8,
         "'# random' holds '12x', not a whole number from 0 to 4294967295"},
        {"codebook entry damaged", Edit(good, 13, "# codebook 1.5"), 13,
         "'# codebook' holds 1 values, not 2: '# codebook 1.5'"},
        {"assignment beyond the codebook", Edit(good, 16, "# assigned 0 1 2"), 16,
         "'# assigned' holds '2', not a whole number from 0 to 1"},
        {"point damaged", Edit(good, 18, "3.5;7"), 18, "expected two numbers, x and y, not '3.5;7'"},
        {"point missing", Edit(good, 19, ""), 19, "the file holds 2 points, not the 3 the header gives"},
        {"point too many", Edit(good, 20, "1,1\n# end"), 20, "more points than the 3 the header gives"},
        {"cut before the end", good.substr(0, good.find("# end")), 20,
         "the file ends where '# end' should be: it was cut short"},
        {"cut in the header", good.substr(0, good.find("# random")), 8,
         "the file ends where '# random' should be: it was cut short"},
        {"text after the end", good + "4,4\n", 21, "text after '# end': '4,4'"},
        // An altered first line, an extra line among the points: never read as points.
        {"a byte order mark first", "\xef\xbb\xbf" + good, 1,
         "the first line '???# lobu experiment 1' is a saved experiment's, damaged: it reads '# lobu "
         "experiment N'"},
        {"a tab after the '#'", Edit(good, 1, "#\tlobu experiment 4"), 1,
         "the first line '#?lobu experiment 4' is a saved experiment's, damaged: it reads '# lobu experiment "
         "N'"},
        {"the version run on", Edit(good, 1, "# lobu experiment1"), 1,
         "the first line '# lobu experiment1' is a saved experiment's, damaged: it reads '# lobu experiment "
         "N'"},
        {"a blank line among the points", Edit(good, 18, "\n3.5,7"), 18,
         "an extra line among the points: ''"},
        {"a comment among the points", Edit(good, 18, "\v#junk\n3.5,7"), 18,
         "an extra line among the points: '?#junk'"},
    };
    for (const RefusedCase& c : cases)
        ExpectRefused(c, Message::Whole);
}

TEST(ExperimentFileTest, KeepsTheFitOfDataInItsOwnUnits) {
    constexpr unsigned kSeed = 71;
    std::printf("seed %u\n", kSeed);
    CTestHosts hosts(kSeed);
    // The two points only give the document an experiment to stand in, as TakePoints replaces them
    // below.
    auto doc = Experiment(hosts, "2", 0, "-1");
    // Metres around 5e6, mapped onto the area as an opened file is at its first paint.
    std::vector<FPoint> data;
    // Multiplying by 37 modulo 41, and by 11 modulo 43, scatters the points without repeating a
    // coordinate, as both moduli are primes above i. For i = 1 the point is x = 5e6 + 7919 * 37 =
    // 5293003 and y = 4.8e6 + 3571 * 11 = 4839281.
    for (int i = 0; i < 40; ++i)
        data.push_back({static_cast<float>(5e6 + 7919.0 * (i * 37 % 41)),
                        static_cast<float>(4.8e6 + 3571.0 * (i * 11 % 43)), 0});
    doc->TakePoints(data);
    // FitPendingData is called directly in place of a first paint. The points and the flag must be
    // set before it.
    doc->m_bFitPending = true;
    doc->FitPendingData();
    ASSERT_TRUE(doc->m_fit.has_value());
    for (int s = 0; s < 3; ++s)
        doc->OnNextStep();
    const std::uint32_t nState = GetRandomState();
    const std::string saved = Text(*doc);
    // Lines: 1 magic, ..., 11 mapped-at, 12 fit.
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "# lobu experiment 2");
    // Seventeen significant digits are enough to give back the same double. Each number takes at
    // most 24 characters, so the line needs 94 bytes with its terminator and fits the buffer. The
    // text on both sides also pins the fit's place, directly before the codebook.
    char fitLine[100];
    std::snprintf(fitLine, sizeof fitLine, "\n# fit %.17g %.17g %.17g\n# codebook ", doc->m_fit->dScale,
                  doc->m_fit->dOffsetX, doc->m_fit->dOffsetY);
    EXPECT_NE(saved.find(fitLine), std::string::npos) << saved.substr(0, 400);

    ExperimentFile::Stored st;
    ASSERT_EQ(ReadText(saved, st).kind, ExperimentFile::ReadKind::Ok);
    ASSERT_TRUE(st.fit.has_value());
    CLobuDoc restored;
    ExperimentFile::Apply(std::move(st), restored);
    ASSERT_TRUE(restored.m_fit.has_value());
    EXPECT_TRUE(SameBits(restored.m_fit->dScale, doc->m_fit->dScale));
    EXPECT_TRUE(SameBits(restored.m_fit->dOffsetX, doc->m_fit->dOffsetX));
    EXPECT_TRUE(SameBits(restored.m_fit->dOffsetY, doc->m_fit->dOffsetY));
    EXPECT_EQ(Text(restored), saved);
    doc->OnNextStep();
    // The original's step has used the source in between, so it is set back before the restored
    // document takes the same step.
    SeedRandom(nState);
    restored.OnNextStep();
    EXPECT_EQ(Text(restored), Text(*doc));

    // The same experiment as a version 1 file, without the fit: it opens as before.
    ExperimentFile::Stored old;
    ASSERT_EQ(ReadText(Edit(Edit(saved, 12, ""), 1, "# lobu experiment 1"), old).kind,
              ExperimentFile::ReadKind::Ok);
    EXPECT_FALSE(old.fit.has_value());
    // A new experiment forgets the fit, and writes version 1.
    hosts.AcceptParams("20", "12", "-1");
    doc->OnNewExperiment();
    EXPECT_FALSE(doc->m_fit.has_value());
    // Twenty characters take in the line feed, so a version that merely begins with 1 would not
    // pass.
    EXPECT_EQ(Text(*doc).substr(0, 20), "# lobu experiment 1\n");

    // Both version 2 rules are covered: the fit line must be there, and it must hold a positive
    // scale with finite offsets. The first message is compared by its start because the quoted
    // codebook line ends in computed values.
    const RefusedCase cases[] = {
        {"version 2 without its fit", Edit(saved, 12, ""), 12, "expected '# fit', not '# codebook "},
        {"fit of two values", Edit(saved, 12, "# fit 2 3"), 12, "'# fit' holds 2 values, not 3: '# fit 2 3'"},
        {"scale not positive", Edit(saved, 12, "# fit 0 3 4"), 12,
         "'# fit' holds '0 3 4', not a positive scale and two offsets"},
        {"offset not finite", Edit(saved, 12, "# fit 2 inf 4"), 12,
         "'# fit' holds '2 inf 4', not a positive scale and two offsets"},
    };
    for (const RefusedCase& c : cases)
        ExpectRefused(c, Message::Start);
}

// Standard input is read once, as it comes: a saved experiment, or points, each by
// its reader and to its bound, with the first line given to the reader again.
TEST(ExperimentFileTest, StandardInputIsReadOnceByTheReaderItsFirstLineNames) {
    // A stream buffer that hands out its text once. It overrides no seek function, so an attempt
    // to go back fails as it would on a pipe. The read pointers point into its own string, so an
    // object must not be copied or moved once built.
    class CPipeText : public std::streambuf {
    public:
        explicit CPipeText(std::string text) : m_text(std::move(text)) {
            setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
        }

    private:
        std::string m_text;
    };
    // Puts another buffer behind std::cin for the life of the object and restores the old one even
    // when an assertion leaves the scope. Setting a buffer also clears the stream's state, so the
    // end of input met in one row does not carry over to the next.
    struct CStdinFrom {
        explicit CStdinFrom(std::streambuf* p) : pOld(std::cin.rdbuf(p)) {}
        ~CStdinFrom() { std::cin.rdbuf(pOld); }
        std::streambuf* pOld;
    };
    CTestHosts hosts;
    auto doc = Experiment(hosts, "40", 3, "-1");
    const std::string saved = Text(*doc);
    std::string points;
    for (int i = 0; i < 50; ++i)
        points += std::to_string(i) + ".25 " + std::to_string(2 * i) + "\n";
    // A short sound, as a WAV file holds it: 16-bit mono samples.
    std::string wav = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    // Appends the low nBytes of v, lowest byte first, as WAV files store their numbers.
    auto le = [&wav](std::uint32_t v, int nBytes) {
        for (int b = 0; b < nBytes; ++b)
            wav += static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    // The format fields must agree with each other: 8000 samples a second of one channel at 2
    // bytes each make 16000 bytes a second and 2 bytes a frame.
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    wav += "data";
    le(2 * 64, 4);
    // The samples run from -10000 to 9999. Going through int16 and then uint16 keeps the two's
    // complement bits of a negative one: -10000 becomes 0xD8F0, stored as F0 D8.
    for (int i = 0; i < 64; ++i)
        le(static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 977) % 20000 - 10000)), 2);
    // The size field counts what follows it, hence the 8 bytes less. Here 44 header bytes and 128
    // of samples make 172, so 164 is written over the four zero bytes left at offset 4.
    const std::uint32_t nRiff = static_cast<std::uint32_t>(wav.size() - 8);
    for (int b = 0; b < 4; ++b)
        wav[4 + b] = static_cast<char>((nRiff >> (8 * b)) & 0xFF);
    // The same sound read from a real file, as the reference for what the pipe must give.
    std::vector<FPoint> sound;
    {
        const std::string path = testing::TempDir() + "lobu-piped.wav";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
        bool bExperiment = true;
        ExperimentFile::Stored st;
        SignalSource::Signal signal;
        std::string error;
        ASSERT_TRUE(ExperimentFile::ReadFile(path, 1000, bExperiment, st, sound, signal, error))
            << "[" << error << "]";
        std::remove(path.c_str());
        // An empty reference would leave the pair by pair comparison below with nothing to
        // compare.
        ASSERT_FALSE(sound.empty());
    }
    struct Row {
        const char* name;
        std::string text;
        std::uint64_t nMax;
        bool bOk, bExperiment;
        std::string error;
    };
    const Row rows[] = {
        {"an experiment", saved, 1000, true, true, ""},
        {"points", points, 1000, true, false, ""},
        {"an experiment beyond the bound", saved, 39, false, false,
         "standard input:2: '# points' holds '40', not a whole number from 1 to 39"},
        {"points beyond the bound", points, 49, false, false,
         "standard input:50: more points than the memory bound allows (49)"},
        {"a damaged experiment", saved.substr(0, saved.size() - 6), 1000, false, false,
         "standard input:" + std::to_string(std::count(saved.begin(), saved.end(), '\n')) +
             ": the file ends where '# end' should be: it was cut short"},
        {"one line without its line feed", "3,4", 1000, true, false, ""},
        {"a sound", wav, 1000, true, false, ""},
        {"a sound beyond the bound", wav, 1, false, false,
         "standard input: more data than the memory bound allows"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPipeText pipe(row.text);
        // Declared after the pipe so that it is destroyed first, and std::cin has its own buffer
        // back before the pipe's text is gone.
        CStdinFrom from(&pipe);
        bool bExperiment = false;
        ExperimentFile::Stored st;
        std::vector<FPoint> read;
        SignalSource::Signal signal;
        std::string error;
        // The name "-" stands for standard input, and messages then say "standard input" where a
        // file's name would be.
        EXPECT_EQ(ExperimentFile::ReadFile("-", row.nMax, bExperiment, st, read, signal, error), row.bOk)
            << error;
        EXPECT_EQ(bExperiment, row.bExperiment);
        EXPECT_EQ(error, row.error);
        if (row.bOk && row.bExperiment) {
            CLobuDoc restored;
            ExperimentFile::Apply(std::move(st), restored);
            EXPECT_EQ(Text(restored), saved);
        } else if (row.bOk && row.text.starts_with("RIFF")) {
            // A sound's samples in pairs, as from its file.
            EXPECT_EQ(read.size(), sound.size());
            // Bounded by both sizes because the check above reports a difference without stopping
            // the test.
            for (std::size_t i = 0; i < read.size() && i < sound.size(); ++i)
                ASSERT_TRUE(read[i].x == sound[i].x && read[i].y == sound[i].y) << "pair " << i;
        } else if (row.bOk) {
            ASSERT_FALSE(read.empty());
            // The row that is not the fifty points is the single line "3,4". One point is accepted
            // at this level, while loading it into a document is refused in the last test.
            EXPECT_EQ(read.size(), row.text == points ? 50u : 1u);
            EXPECT_EQ(read.back().x, row.text == points ? 49.25f : 3.0f);
        }
    }
}

// Whatever is written reads back: data fitted at a first paint whose plotting area
// has no room (a window shorter than its status strip, or none wide) keeps a
// positive scale, and its file continues as the experiment does.
TEST(ExperimentFileTest, AFitOntoAnAreaWithoutRoomReadsBack) {
    // These sizes go down to the lowest height the reader accepts, -20, and cover no width, no
    // height, neither, and a width with a negative height.
    const std::int32_t areas[][2] = {{0, 50}, {50, 0}, {0, -20}, {1, -20}};
    for (const auto& area : areas) {
        SCOPED_TRACE(std::to_string(area[0]) + " x " + std::to_string(area[1]));
        CTestHosts hosts(5);
        auto doc = Experiment(hosts, "2", 0, "-1");
        doc->TakePoints({{1000, 2000, 0}, {3000, 500, 0}, {1500, 1500, 0}, {2500, 100, 0}});
        // Set after Experiment, which leaves 640 by 300, and before the fit, so that the fit is
        // worked out for the area without room.
        doc->m_nWidth = area[0];
        doc->m_nHeight = area[1];
        doc->m_bFitPending = true;
        doc->FitPendingData();
        ASSERT_TRUE(doc->m_fit.has_value());
        // The reader refuses a fit whose scale is not positive, so a scale of 0 here would give a
        // file that cannot be opened again.
        EXPECT_GT(doc->m_fit->dScale, 0.0);
        doc->OnNextStep();
        const std::uint32_t nState = GetRandomState();
        const std::string saved = Text(*doc);
        ExperimentFile::Stored st;
        const ExperimentFile::Result r = ReadText(saved, st);
        ASSERT_EQ(r.kind, ExperimentFile::ReadKind::Ok) << r.nLine << ": " << r.message;
        CLobuDoc restored;
        ExperimentFile::Apply(std::move(st), restored);
        doc->OnNextStep();
        SeedRandom(nState);
        restored.OnNextStep();
        EXPECT_EQ(Text(restored), Text(*doc));
    }
}

TEST(ExperimentFileTest, NoCutOfAFileReadsAsAnExperiment) {
    CTestHosts hosts;
    auto doc = Experiment(hosts, "5", 3, "-1");
    const std::string good = Text(*doc);
    // Runs from the empty text up to all but the last two characters. The cut that loses just the
    // final line feed is not tried. A cut may be refused or not be taken for an experiment, and
    // either will do. Each one is read from the start, which is why the experiment is small.
    for (std::size_t n = 0; n + 1 < good.size(); ++n) {
        ExperimentFile::Stored st;
        EXPECT_NE(ReadText(good.substr(0, n), st).kind, ExperimentFile::ReadKind::Ok) << "cut at " << n;
    }
}

TEST(ExperimentFileTest, DocumentLoadsExperimentsAndPointsAndRefusesWithTheFileName) {
    CTestHosts hosts;
    auto doc = Experiment(hosts, "20", 4, "-1");
    const std::string saved = Text(*doc);
    {
        // An archive over an input stream loads and one over an output stream stores, both through
        // the same Serialize. Its path is used for messages, and no such file needs to exist.
        std::istringstream in(saved);
        CArchive ar(in, "/data/run.lobu");
        CLobuDoc loaded;
        loaded.Serialize(ar);
        EXPECT_EQ(Difference(*doc, loaded), "");
        // Tells a saved experiment from a file of plain points, for which the next block expects
        // true.
        EXPECT_FALSE(loaded.m_bDataFile);
        std::ostringstream out;
        CArchive store(out, "/data/run.lobu");
        loaded.Serialize(store);
        EXPECT_EQ(out.str(), saved);
    }
    {
        std::istringstream in("x,y\n1.5,2\n30,40.25\n");
        CArchive ar(in, "/data/mine.csv");
        CLobuDoc loaded;
        loaded.Serialize(ar);
        ASSERT_TRUE(loaded.m_bExperiment);
        EXPECT_TRUE(loaded.m_bDataFile);
        EXPECT_EQ(loaded.m_nPoints, 2);
        // Plain data brings no parameters, so the step limit of 12 and the threshold of -1 are the
        // document's own defaults.
        EXPECT_EQ(loaded.m_nMaxSteps, 12);
        EXPECT_EQ(loaded.m_dThreshold, -1.0);
        EXPECT_EQ(loaded.m_nStep, 0);
        EXPECT_EQ(loaded.m_pPoints[1].y, 40.25f);
        // The smallest area that shows every point.
        EXPECT_EQ(loaded.m_nWidth, 31);
        EXPECT_EQ(loaded.m_nHeight, 40);
        // The point (30, 40.25) lies in column 30, which needs a width of 31. Its y truncates to
        // 40, and a height of 40 less 40 puts it in row 0, the top one.
        EXPECT_EQ(loaded.m_pPointPix[1], CPoint(30, 0));
    }
    struct Case {
        const char* text;
        const char* message; // "" for a fresh document
    } cases[] = {
        {"", ""},
        {"some notes\nabout 3 things\n", ""},
        {"1 2 3\n", ""},
        {"1,2\n3,4\nfive,6\n", "/data/f:3: expected two numbers, x and y, not 'five,6'"},
        {"1,2\n", "/data/f: one point only: an experiment needs at least two"},
        {"# lobu experiment 7\n",
         "/data/f:1: written by a newer lobu (experiment version 7); this one reads up to version 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        CArchive ar(in, "/data/f");
        CLobuDoc loaded;
        std::string message;
        // A refusal comes as an exception, so an empty message afterwards means that Serialize
        // returned normally.
        try {
            loaded.Serialize(ar);
        } catch (const CArchiveException& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        if (message.empty()) {
            EXPECT_FALSE(loaded.m_bExperiment);
        }
    }
}

} // namespace
