// The distortion curve the document keeps: a row a step, keyed by the step's
// number, and the points' area and count from the start of the experiment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/ExperimentFile.h"
#include "framework/AfxIds.h"
#include "resources/resource.h"

namespace {

// A new experiment through the dialog, on a plotting area of the given size.
void NewExperiment(CLobuDoc& doc, CTestHosts& hosts, const char* points, std::int32_t nWidth,
                   std::int32_t nHeight) {
    doc.m_nWidth = nWidth;
    doc.m_nHeight = nHeight;
    hosts.AcceptParams(points, "12", "-1");
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    ASSERT_TRUE(doc.m_bExperiment);
}

void ExpectRowIsTheStep(const CurveStep& row, const CLobuDoc& doc) {
    EXPECT_EQ(row.nStep, doc.m_nStep);
    EXPECT_EQ(row.nEntries, doc.m_nCentroids);
    // The very doubles, not values close to them.
    EXPECT_EQ(row.dTotalError, doc.m_dTotalError);
    EXPECT_EQ(row.dMeanError, doc.m_dMeanError);
}

TEST(DocCurveTest, GrowsARowEachStepOverTheAreaThePointsCameFrom) {
    CTestHosts hosts(4711);
    CLobuDoc doc;
    NewExperiment(doc, hosts, "300", 230, 150);
    EXPECT_TRUE(doc.GetCurve().steps.empty());
    // A window resized after the points were spread does not change their area.
    doc.m_nWidth = 400;
    doc.m_nHeight = 90;
    for (int i = 1; i <= 5; ++i) {
        doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
        const CurveData curve = doc.GetCurve();
        ASSERT_EQ(curve.steps.size(), static_cast<std::size_t>(i));
        ExpectRowIsTheStep(curve.steps.back(), doc);
        EXPECT_EQ(curve.seed, std::optional<std::uint32_t>(4711));
        EXPECT_EQ(curve.nPoints, 300);
        EXPECT_EQ(curve.nWidth, 230);
        EXPECT_EQ(curve.nHeight, 150);
        EXPECT_FALSE(curve.fitScale);
    }
}

TEST(DocCurveTest, ANewExperimentStartsAnEmptyCurve) {
    CTestHosts hosts(10);
    CLobuDoc doc;
    NewExperiment(doc, hosts, "100", 200, 100);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    ASSERT_EQ(doc.GetCurve().steps.size(), 2u);

    hosts.SetTime(11);
    NewExperiment(doc, hosts, "50", 120, 80);
    CurveData curve = doc.GetCurve();
    EXPECT_TRUE(curve.steps.empty());
    EXPECT_EQ(curve.seed, std::optional<std::uint32_t>(11));
    EXPECT_EQ(curve.nPoints, 50);
    EXPECT_EQ(curve.nWidth, 120);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    curve = doc.GetCurve();
    ASSERT_EQ(curve.steps.size(), 1u);
    ExpectRowIsTheStep(curve.steps[0], doc);
}

// A step taken back (as Undo does, the random source with it) leaves no row beyond
// the step count, and the step run again replaces its old row instead of adding one.
TEST(DocCurveTest, RowsBeyondTheStepCountAreDroppedAndReplaced) {
    CTestHosts hosts(99);
    CLobuDoc doc;
    NewExperiment(doc, hosts, "200", 160, 120);
    for (int i = 0; i < 3; ++i)
        doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    const CurveData third = doc.GetCurve();
    ASSERT_EQ(third.steps.size(), 3u);

    // Back to step 2 from a stored copy of it, as an undo would restore it.
    std::ostringstream stored;
    {
        CTestHosts again(99);
        CLobuDoc twin;
        NewExperiment(twin, again, "200", 160, 120);
        twin.OnCmdMsg(ID_NEXT_STEP, nullptr);
        twin.OnCmdMsg(ID_NEXT_STEP, nullptr);
        ExperimentFile::Write(twin, GetRandomState(), stored);
    }
    doc.m_nStep = 2;
    EXPECT_EQ(doc.GetCurve().steps.size(), 2u);
    {
        // The codebook and the random source as they were after step 2.
        std::istringstream in(stored.str());
        ExperimentFile::Stored st;
        ASSERT_EQ(ExperimentFile::Read(in, 1 << 20, st).kind, ExperimentFile::ReadKind::Ok);
        SeedRandom(st.nRandom);
        doc.m_nCentroids = static_cast<std::int32_t>(st.codebook.size());
        doc.m_pCodebook.assign(st.codebook.begin(), st.codebook.end());
        doc.m_pPrevCodebook.assign(st.prevCodebook.begin(), st.prevCodebook.end());
        doc.m_pCentroidPix.resize(st.codebook.size());
        doc.m_pPoints = st.points;
    }
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    EXPECT_EQ(doc.GetCurve(), third);
}

TEST(DocCurveTest, AStoredExperimentStartsItsCurveWhereItStands) {
    CTestHosts hosts(5);
    std::ostringstream stored;
    {
        CLobuDoc doc;
        NewExperiment(doc, hosts, "120", 300, 200);
        for (int i = 0; i < 4; ++i)
            doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
        ExperimentFile::Write(doc, GetRandomState(), stored);
    }
    CLobuDoc doc;
    std::istringstream in(stored.str());
    ExperimentFile::Stored st;
    ASSERT_EQ(ExperimentFile::Read(in, 1 << 20, st).kind, ExperimentFile::ReadKind::Ok);
    ExperimentFile::Apply(std::move(st), doc);
    CurveData curve = doc.GetCurve();
    EXPECT_TRUE(curve.steps.empty());
    EXPECT_FALSE(curve.seed);
    EXPECT_EQ(curve.nPoints, 120);
    EXPECT_EQ(curve.nWidth, 300);
    EXPECT_EQ(curve.nHeight, 200);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    curve = doc.GetCurve();
    ASSERT_EQ(curve.steps.size(), 1u);
    EXPECT_EQ(curve.steps[0].nStep, 5);
    ExpectRowIsTheStep(curve.steps[0], doc);
}

// Data fitted to the plotting area at its first step: the curve's area is the one
// fitted to and it carries the scale, so that its CSV says how to undo it.
TEST(DocCurveTest, FittedDataKeepsItsScale) {
    CTestHosts hosts(3);
    CLobuDoc doc;
    NewExperiment(doc, hosts, "10", 100, 100);
    std::vector<FPoint> points;
    for (int i = 0; i < 40; ++i)
        points.push_back({0.001f * static_cast<float>(i % 7), 0.002f * static_cast<float>(i / 7), 0});
    std::vector<FPoint> fitted = points;
    doc.TakePoints(std::move(points));
    doc.m_bFitPending = true;
    doc.m_nWidth = 300;
    doc.m_nHeight = 200;
    const DataFit::Mapping expected = DataFit::Fit(fitted, 300, 200);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    const CurveData curve = doc.GetCurve();
    ASSERT_TRUE(curve.fitScale);
    EXPECT_EQ(*curve.fitScale, expected.dScale);
    EXPECT_EQ(curve.nWidth, 300);
    EXPECT_EQ(curve.nHeight, 200);
    EXPECT_EQ(curve.nPoints, 40);
    ASSERT_EQ(curve.steps.size(), 1u);
    EXPECT_EQ(CurveCsv(curve).rfind("# fitted: ", 0), 0u);
}

// A row for every Lloyd iteration too, after its step's, with the squared error;
// taken back with the iteration, replaced when the next step comes.
TEST(DocCurveTest, IterationsAddRowsWithTheirSquaredError) {
    CTestHosts hosts(21);
    CLobuDoc doc;
    NewExperiment(doc, hosts, "250", 200, 150);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    doc.OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    doc.OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    CurveData curve = doc.GetCurve();
    ASSERT_EQ(curve.steps.size(), 4u);
    const std::int32_t iterations[] = {0, 0, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(curve.steps[i].nStep, i == 0 ? 1 : 2);
        EXPECT_EQ(curve.steps[i].nIteration, iterations[i]);
        ASSERT_TRUE(curve.steps[i].dSquaredError);
    }
    ExpectRowIsTheStep(curve.steps.back(), doc);
    EXPECT_EQ(*curve.steps.back().dSquaredError, doc.m_dSquaredError);
    EXPECT_EQ(curve.Variance(), curve.steps[0].dSquaredError);

    doc.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(doc.m_nIteration, 1);
    curve = doc.GetCurve();
    ASSERT_EQ(curve.steps.size(), 3u);
    EXPECT_EQ(curve.steps.back().nIteration, 1);
    doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    curve = doc.GetCurve();
    ASSERT_EQ(curve.steps.size(), 4u);
    EXPECT_EQ(curve.steps.back().nStep, 3);
    EXPECT_EQ(curve.steps.back().nIteration, 0);
}

// The SNR against the first step's squared error: a table of squared errors,
// none measured and none at all among them.
TEST(DocCurveTest, SnrAgainstTheOneEntryCodebook) {
    CurveData curve;
    auto row = [](std::int32_t nStep, std::int32_t nEntries, std::int32_t nIteration,
                  std::optional<double> mse) {
        CurveStep s{nStep, nEntries, 1.0, 0.5};
        s.nIteration = nIteration;
        s.dSquaredError = mse;
        return s;
    };
    curve.steps = {row(1, 1, 0, 400.0), row(2, 2, 0, 100.0), row(2, 2, 1, 40.0), row(3, 4, 0, std::nullopt),
                   row(4, 8, 0, 0.0)};
    EXPECT_EQ(SnrDecibels(curve, curve.steps[0]), 0.0);
    EXPECT_EQ(SnrDecibels(curve, curve.steps[1]), 10 * std::log10(400.0 / 100.0));
    EXPECT_EQ(SnrDecibels(curve, curve.steps[2]), 10 * std::log10(400.0 / 40.0));
    EXPECT_FALSE(SnrDecibels(curve, curve.steps[3]));
    EXPECT_EQ(SnrDecibels(curve, curve.steps[4]), INFINITY);
    EXPECT_EQ(RatePerDimension(8), 1.5);
    const std::string csv = CurveCsv(curve);
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0],
              "step,entries,total_error,mean_error,optimum,iteration,mean_squared_error,snr_db,rate");
    // The columns that were there come first, as before; a missing figure is an empty field.
    char snr[40];
    std::snprintf(snr, sizeof snr, "%.17g", 10 * std::log10(400.0 / 40.0));
    EXPECT_EQ(rows[3], std::string("2,2,1,0.5,0,1,40,") + snr + ",0.5");
    EXPECT_EQ(rows[4], "3,4,1,0.5,0,0,,,1");
    EXPECT_EQ(rows[5], "4,8,1,0.5,0,0,0,inf,1.5");

    // Without the first step's row (a continued experiment) there is no variance.
    curve.steps.erase(curve.steps.begin());
    EXPECT_FALSE(curve.Variance());
    EXPECT_FALSE(SnrDecibels(curve, curve.steps[0]));
    // All points alike: no signal, no ratio.
    curve.steps.insert(curve.steps.begin(), row(1, 1, 0, 0.0));
    EXPECT_FALSE(SnrDecibels(curve, curve.steps.back()));
    // Continued part-way through the first step's iterations: an iteration of the
    // one-entry codebook is no variance either.
    CurveData continued;
    continued.steps = {row(1, 1, 2, 300.0), row(1, 1, 3, 290.0), row(2, 2, 0, 100.0)};
    EXPECT_FALSE(continued.Variance());
    EXPECT_FALSE(SnrDecibels(continued, continued.steps.back()));
}

} // namespace
