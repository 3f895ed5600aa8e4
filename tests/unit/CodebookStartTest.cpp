#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/Random.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/starts/CodebookStart.h"
#include "framework/Dialog.h"
#include "resources/resource.h"
#include "tests/unit/TestSupport.h"

namespace {

std::vector<FPoint> Points(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<FPoint> points;
    for (const auto& [x, y] : xy) {
        FPoint p;
        p.x = x;
        p.y = y;
        p.nCentroid = 7; // the points' assignments are not the entries'
        points.push_back(p);
    }
    return points;
}

// The index of the point each entry stands on.
std::vector<std::size_t> Chosen(const std::vector<FPoint>& points, const std::vector<FPoint>& entries) {
    std::vector<std::size_t> chosen;
    for (const FPoint& e : entries) {
        EXPECT_EQ(e.nCentroid, 0);
        const auto it = std::find_if(points.begin(), points.end(),
                                     [&](const FPoint& p) { return p.x == e.x && p.y == e.y; });
        EXPECT_NE(it, points.end());
        chosen.push_back(static_cast<std::size_t>(it - points.begin()));
    }
    return chosen;
}

std::uint32_t After(std::uint32_t seed, int nDraws) {
    for (int i = 0; i < nDraws; ++i)
        NextRandomOf(seed);
    return seed;
}

const std::vector<FPoint> kFive = Points({{1, 1}, {2, 1}, {10, 10}, {10, 11}, {50, 0}});

} // namespace

TEST(CodebookStart, IndexAndFractionFromFourDraws) {
    // Seed 1 draws 41, 18467, 6334, 26500.
    const std::uint64_t r = (41ull << 45) | (18467ull << 30) | (6334ull << 15) | 26500ull;
    for (const std::uint64_t n : {1ull, 10ull, 64ull, 1000003ull, 4294967295ull}) {
        std::uint32_t state = 1;
        EXPECT_EQ(CodebookStart::DrawIndex(n, state),
                  static_cast<std::uint64_t>((static_cast<unsigned __int128>(r) * n) >> 60))
            << n;
        EXPECT_EQ(state, After(1, 4));
    }
    std::uint32_t state = 1;
    EXPECT_EQ(CodebookStart::DrawFraction(state), static_cast<double>(r >> 7) / 9007199254740992.0);
}

TEST(CodebookStart, RandomPointsWrittenOut) {
    // Seed 3: the shuffle draws indices 0 of 5, 0 of 4 and 2 of 3, so the points
    // 0, 1 and 4 in that order, four draws each.
    std::uint32_t state = 3;
    const std::vector<FPoint> entries = CodebookStart::RandomPoints(kFive, 3, state);
    EXPECT_EQ(Chosen(kFive, entries), (std::vector<std::size_t>{0, 1, 4}));
    EXPECT_EQ(state, After(3, 12));
    // K = 1 to every point: different points each time, the first K of the same shuffle.
    for (std::size_t k = 1; k <= kFive.size(); ++k) {
        std::uint32_t st = 11;
        const std::vector<std::size_t> chosen = Chosen(kFive, CodebookStart::RandomPoints(kFive, k, st));
        EXPECT_EQ(std::set<std::size_t>(chosen.begin(), chosen.end()).size(), k);
        std::uint32_t all = 11;
        const std::vector<std::size_t> every =
            Chosen(kFive, CodebookStart::RandomPoints(kFive, kFive.size(), all));
        EXPECT_TRUE(std::equal(chosen.begin(), chosen.end(), every.begin()));
        EXPECT_EQ(st, After(11, 4 * static_cast<int>(k)));
    }
}

TEST(CodebookStart, KMeansPlusPlusWrittenOut) {
    // Seed 3: the first entry at point 0 (index 0 of 5); then the squared distances
    // 0, 1, 162, 181, 2402 (total 2746) and the target 0.2146 of it, 589.3, past
    // the running sum 344 of points 0-3: point 4; then 0, 1, 162, 181, 0 (total
    // 344) and the target 0.8306 of it, 285.7, past 163: point 3.
    std::uint32_t state = 3;
    const std::vector<FPoint> entries = CodebookStart::KMeansPlusPlus(kFive, 3, state);
    EXPECT_EQ(Chosen(kFive, entries), (std::vector<std::size_t>{0, 4, 3}));
    EXPECT_EQ(state, After(3, 12));
    // Every point: every point once, whatever the seed.
    for (const std::uint32_t seed : {1u, 2u, 3u, 77u}) {
        std::uint32_t st = seed;
        const std::vector<std::size_t> chosen = Chosen(kFive, CodebookStart::KMeansPlusPlus(kFive, 5, st));
        EXPECT_EQ(std::set<std::size_t>(chosen.begin(), chosen.end()).size(), 5u) << seed;
    }
}

TEST(CodebookStart, KMeansPlusPlusWhereEveryPointLiesOnAnEntry) {
    // Three equal points and one apart: after it no point has a distance left, and
    // the next entry is drawn as the first was, any point (here point 3 again).
    const std::vector<FPoint> points = Points({{4, 4}, {4, 4}, {4, 4}, {9, 9}});
    std::uint32_t state = 3;
    const std::vector<FPoint> entries = CodebookStart::KMeansPlusPlus(points, 3, state);
    EXPECT_EQ(Chosen(points, entries), (std::vector<std::size_t>{0, 3, 3}));
    EXPECT_EQ(state, After(3, 12));
    // A point on an entry is never drawn while others have a distance.
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        std::uint32_t st = seed;
        const std::vector<std::size_t> chosen = Chosen(points, CodebookStart::KMeansPlusPlus(points, 2, st));
        EXPECT_EQ(chosen[1] == 3, chosen[0] != 3) << seed;
    }
}

TEST(CodebookStart, Names) {
    for (const auto kind : {CodebookStart::Kind::Split, CodebookStart::Kind::Random,
                            CodebookStart::Kind::KMeansPlusPlus, CodebookStart::Kind::Hand})
        EXPECT_EQ(CodebookStart::KindNamed(CodebookStart::NameOf(kind)), kind);
    EXPECT_FALSE(CodebookStart::KindNamed("kmeans"));
    EXPECT_FALSE(CodebookStart::KindNamed(""));
}

// ---- the document's starts

namespace {

std::string Saved(const CLobuDoc& doc) {
    std::ostringstream out;
    ExperimentFile::Write(doc, GetRandomState(), out);
    return out.str();
}

} // namespace

TEST(DocStart, EntriesAssignedAndMeasuredNotMoved) {
    auto doc = MakeDocWithPoints({{1, 1, 0}, {2, 1, 0}, {10, 10, 0}, {10, 11, 0}, {50, 0, 0}});
    SeedRandom(3);
    ASSERT_TRUE(doc->StartCodebook(CodebookStart::Kind::KMeansPlusPlus, 3));
    // The written-out case above: points 0, 4 and 3, twelve draws.
    EXPECT_EQ(GetRandomState(), After(3, 12));
    ASSERT_EQ(doc->m_nCentroids, 3);
    EXPECT_EQ(doc->m_nStep, 0);
    EXPECT_EQ(Chosen(kFive, {doc->m_pCodebook.begin(), doc->m_pCodebook.end()}),
              (std::vector<std::size_t>{0, 4, 3}));
    // Nearest entries: 0, 0, 2 (point 2 is nearer (10, 11) than (1, 1)), 2, 1.
    const std::int32_t assigned[] = {0, 0, 2, 2, 1};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(doc->m_pPoints[j].nCentroid, assigned[j]) << j;
    EXPECT_DOUBLE_EQ(doc->m_dTotalError, 1.0 + 1.0);
    EXPECT_DOUBLE_EQ(doc->m_dMeanError, 2.0 / 5);
    // The next step splits the three: six entries, the first three where they were.
    doc->OnNextStep();
    EXPECT_EQ(doc->m_nStep, 1);
    EXPECT_EQ(doc->m_nCentroids, 6);
}

TEST(DocStart, RefusedCountsChangeNothing) {
    auto doc = MakeDocWithPoints({{1, 1, 0}, {2, 1, 0}, {10, 10, 0}});
    doc->OnNextStep();
    const std::string before = Saved(*doc);
    for (const std::int32_t k : {0, -1, 4})
        for (const auto kind : {CodebookStart::Kind::Random, CodebookStart::Kind::KMeansPlusPlus})
            EXPECT_FALSE(doc->StartCodebook(kind, k)) << k;
    EXPECT_FALSE(doc->StartCodebook(CodebookStart::Kind::Hand, 2));
    EXPECT_FALSE(doc->StartCodebookAt({}, CodebookStart::Kind::Random));
    EXPECT_EQ(Saved(*doc), before);
    CLobuDoc empty;
    EXPECT_FALSE(empty.StartCodebook(CodebookStart::Kind::Random, 1));
}

TEST(DocStart, SplitStartGoesBackToTheEmptyCodebook) {
    auto doc = MakeDocWithPoints({{1, 1, 0}, {2, 1, 0}, {10, 10, 0}, {10, 11, 0}});
    SeedRandom(5);
    const std::string fresh = Saved(*doc);
    doc->OnNextStep();
    doc->OnNextStep();
    SeedRandom(5);
    ASSERT_TRUE(doc->StartCodebook(CodebookStart::Kind::Split, 0));
    EXPECT_EQ(doc->m_nStep, 0);
    EXPECT_EQ(doc->m_nCentroids, 0);
    EXPECT_EQ(Saved(*doc), fresh);
}

TEST(DocStart, StoredAndReadBackWhole) {
    auto doc = MakeDocWithPoints({{1, 1, 0}, {2, 1, 0}, {10, 10, 0}, {10, 11, 0}, {50, 0, 0}});
    SeedRandom(3);
    ASSERT_TRUE(doc->StartCodebook(CodebookStart::Kind::Random, 3));
    doc->OnLloydIteration();
    doc->m_distribution = Distributions::Defaults(Distributions::Kind::Annulus);
    const std::string text = Saved(*doc);
    EXPECT_EQ(text.rfind("# lobu experiment 5\n", 0), 0u);
    EXPECT_NE(text.find("\n# start random 3\n# distribution annulus:0.25:0.45\n# iteration 1\n"),
              std::string::npos);
    std::istringstream in(text);
    ExperimentFile::Stored stored;
    ASSERT_EQ(ExperimentFile::Read(in, 1000, stored).kind, ExperimentFile::ReadKind::Ok);
    EXPECT_EQ(stored.startKind, CodebookStart::Kind::Random);
    EXPECT_EQ(stored.nStartEntries, 3);
    EXPECT_EQ(stored.distribution, doc->m_distribution);
    CLobuDoc opened;
    ExperimentFile::Apply(std::move(stored), opened);
    EXPECT_EQ(Saved(opened), text);
}

TEST(DocStart, StartLinesRefusedWhereTheyDoNotFit) {
    auto doc = MakeDocWithPoints({{1, 1, 0}, {2, 1, 0}, {10, 10, 0}, {10, 11, 0}, {50, 0, 0}});
    SeedRandom(3);
    ASSERT_TRUE(doc->StartCodebook(CodebookStart::Kind::KMeansPlusPlus, 3));
    doc->OnNextStep();
    const std::string text = Saved(*doc);
    struct Row {
        const char* pszFrom;
        const char* pszTo;
    };
    // Each a file that breaks the layout at one place.
    const Row rows[] = {
        {"# start kmeans++ 3\n", ""},                       // 6 entries cannot follow step 1 without it
        {"# start kmeans++ 3\n", "# start kmeans++ 2\n"},   // nor of a start of 2
        {"# start kmeans++ 3\n", "# start split 3\n"},      // split is no start
        {"# start kmeans++ 3\n", "# start kmeans++ 6\n"},   // more entries than points
        {"# lobu experiment 5\n", "# lobu experiment 4\n"}, // version 4 has no start line
        {"# start kmeans++ 3\n", "# start kmeans++ 3\n# distribution normal\n"},
    };
    for (const Row& r : rows) {
        std::string broken = text;
        broken.replace(broken.find(r.pszFrom), std::string(r.pszFrom).size(), r.pszTo);
        std::istringstream in(broken);
        ExperimentFile::Stored stored;
        const ExperimentFile::Result res = ExperimentFile::Read(in, 1000, stored);
        EXPECT_EQ(res.kind, ExperimentFile::ReadKind::Refused) << r.pszTo;
        EXPECT_FALSE(res.message.empty());
    }
}

TEST(DocStart, UniformDistributionIsTheClassicGenerator) {
    CTestHosts hosts(777);
    CLobuDoc a, b;
    for (CLobuDoc* doc : {&a, &b}) {
        doc->m_nWidth = 300;
        doc->m_nHeight = 200;
        doc->m_nPoints = 500;
    }
    a.GeneratePoints(500);
    const std::uint32_t nAfterA = GetRandomState();
    b.GenerateFrom(Distributions::Defaults(Distributions::Kind::Uniform));
    EXPECT_EQ(GetRandomState(), nAfterA);
    ASSERT_EQ(a.m_pPoints.size(), b.m_pPoints.size());
    for (std::size_t j = 0; j < a.m_pPoints.size(); ++j) {
        EXPECT_EQ(a.m_pPoints[j].x, b.m_pPoints[j].x);
        EXPECT_EQ(a.m_pPoints[j].y, b.m_pPoints[j].y);
    }
    EXPECT_FALSE(b.m_distribution);
    // Another kind draws from the same seed, as its function does.
    b.GenerateFrom(Distributions::Defaults(Distributions::Kind::EShape));
    std::uint32_t state = 777;
    const std::vector<FPoint> want =
        Distributions::Generate(Distributions::Defaults(Distributions::Kind::EShape), 500, 300, 200, state);
    EXPECT_EQ(GetRandomState(), state);
    ASSERT_EQ(b.m_pPoints.size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_EQ(b.m_pPoints[j].x, want[j].x);
    EXPECT_TRUE(b.m_distribution);
}

// The window's two dialogs make what lobu-run's options make: the same calls with
// the same values.
TEST(DocStart, DialogsMakeWhatTheOptionsMake) {
    CTestHosts hosts(31337);
    CLobuDoc window;
    window.m_nWidth = 320;
    window.m_nHeight = 200;
    // A refused distribution says why and stays in the dialog; then a good one.
    hosts.dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_POINTS, "300"),
          CScriptedDialogHost::TypeText(IDC_DISTRIBUTION, "annulus:0.3:0.31"), CScriptedDialogHost::PressOK(),
          CScriptedDialogHost::TypeText(IDC_DISTRIBUTION, " gaussians:4 "), CScriptedDialogHost::PressOK()}});
    window.OnCmdMsg(ID_EDIT_DISTRIBUTION_EXPERIMENT, nullptr);
    ASSERT_EQ(hosts.messages.Texts().size(), 1u);
    EXPECT_EQ(hosts.messages.Texts()[0],
              "The distribution: the outer radius must exceed the inner one by 0.02 or more.");
    ASSERT_TRUE(window.m_bExperiment);
    EXPECT_EQ(window.m_nPoints, 300);
    // A refused start: an unknown name, then more entries than points; then k-means++ of 5.
    hosts.dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_START_KIND, "kmeans"), CScriptedDialogHost::PressOK(),
          CScriptedDialogHost::TypeText(IDC_START_KIND, "kmeans++"),
          CScriptedDialogHost::TypeText(IDC_START_ENTRIES, "301"), CScriptedDialogHost::PressOK(),
          CScriptedDialogHost::TypeText(IDC_START_ENTRIES, "5"), CScriptedDialogHost::PressOK()}});
    window.OnCmdMsg(ID_EDIT_START_CODEBOOK, nullptr);
    EXPECT_EQ(hosts.messages.Texts().size(), 3u);
    EXPECT_EQ(window.m_nCentroids, 5);

    CLobuDoc direct;
    direct.m_nWidth = 320;
    direct.m_nHeight = 200;
    direct.m_nPoints = 300;
    std::string error;
    direct.GenerateFrom(*Distributions::Parse("gaussians:4", error), 31337u);
    direct.ComputePixels();
    ASSERT_TRUE(direct.StartCodebook(CodebookStart::Kind::KMeansPlusPlus, 5));
    std::ostringstream a, b;
    ExperimentFile::Write(window, GetRandomState(), a);
    ExperimentFile::Write(direct, GetRandomState(), b);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_NE(a.str().find("\n# start kmeans++ 5\n# distribution gaussians:4:0.06\n"), std::string::npos);
    EXPECT_EQ(window.RandomSeed(), std::optional<std::uint32_t>(31337u));

    // Split goes back to the empty codebook; the dialog proposes the last start.
    hosts.dialogs.runs.push_back({{CScriptedDialogHost::PressOK()}});
    window.OnCmdMsg(ID_EDIT_START_CODEBOOK, nullptr);
    EXPECT_EQ(window.m_nCentroids, 5);
    hosts.dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_START_KIND, "split"), CScriptedDialogHost::PressOK()}});
    window.OnCmdMsg(ID_EDIT_START_CODEBOOK, nullptr);
    EXPECT_EQ(window.m_nCentroids, 0);
    EXPECT_EQ(window.m_startKind, CodebookStart::Kind::Split);
}

// ---- edits by hand

TEST(HandEdits, EachOneUndoAndSavedWhole) {
    CTestHosts hosts(4242);
    CLobuDoc doc;
    doc.SetPlottingArea(200, 100);
    const std::string empty = Saved(doc);
    // Points in a document without an experiment make one on them.
    ASSERT_TRUE(doc.AddHandPoints({{10.5f, 20.5f, 0}, {30.5f, 40.5f, 0}}));
    ASSERT_TRUE(doc.m_bExperiment);
    EXPECT_EQ(doc.m_nPoints, 2);
    EXPECT_EQ(doc.m_nAreaHeight, 100);
    EXPECT_EQ(doc.RandomSeed(), std::nullopt); // not what a generator drew
    const std::string two = Saved(doc);
    ASSERT_TRUE(doc.AddHandPoints({{150.5f, 60.5f, 0}}));
    ASSERT_TRUE(doc.PlaceHandEntry(20.5f, 30.5f));
    ASSERT_TRUE(doc.PlaceHandEntry(140.5f, 50.5f));
    const std::string placed = Saved(doc);
    EXPECT_NE(placed.find("\n# start hand 2\n"), std::string::npos);
    // Each point to its nearest entry.
    EXPECT_EQ(doc.m_pPoints[0].nCentroid, 0);
    EXPECT_EQ(doc.m_pPoints[2].nCentroid, 1);
    // A drag: live, then once on release; one back where it began changes nothing.
    ASSERT_TRUE(doc.BeginEntryDrag(1));
    doc.DragEntryTo(100.0f, 90.0f);
    EXPECT_EQ(doc.m_pCodebook[1].x, 100.0f);
    doc.EndEntryDrag(false);
    EXPECT_EQ(Saved(doc), placed);
    ASSERT_TRUE(doc.BeginEntryDrag(1));
    doc.DragEntryTo(145.5f, 55.5f);
    doc.EndEntryDrag();
    const std::string dragged = Saved(doc);
    EXPECT_EQ(doc.m_pPoints[2].nCentroid, 1); // links kept: the next assignment moves them
    EXPECT_FALSE(doc.RemoveHandPoint(3));
    // Saved, opened and continued: the straight run.
    std::istringstream in(dragged);
    ExperimentFile::Stored stored;
    ASSERT_EQ(ExperimentFile::Read(in, 1000, stored).kind, ExperimentFile::ReadKind::Ok);
    CLobuDoc opened;
    ExperimentFile::Apply(std::move(stored), opened);
    const std::uint32_t nState = GetRandomState();
    doc.OnNextStep();
    doc.OnLloydIteration();
    const std::string straight = Saved(doc);
    SeedRandom(nState);
    opened.OnNextStep();
    opened.OnLloydIteration();
    EXPECT_EQ(Saved(opened), straight);
    // Undo: the iteration, the step, the drag, each entry, each addition.
    for (const std::string* want : {&dragged, &placed}) {
        doc.OnEditUndo();
        if (want == &dragged)
            doc.OnEditUndo();
        EXPECT_EQ(Saved(doc), *want);
    }
    doc.OnEditUndo();
    doc.OnEditUndo();
    doc.OnEditUndo();
    EXPECT_EQ(Saved(doc), two);
    doc.OnEditUndo();
    EXPECT_EQ(Saved(doc), empty);
    EXPECT_FALSE(doc.m_bExperiment);
    EXPECT_FALSE(doc.CanUndo());
    // A removal is one Undo too, and the last point stays.
    ASSERT_TRUE(doc.AddHandPoints({{1.5f, 1.5f, 0}, {2.5f, 2.5f, 0}}));
    const std::string before = Saved(doc);
    ASSERT_TRUE(doc.RemoveHandPoint(0));
    EXPECT_FALSE(doc.RemoveHandPoint(0));
    doc.OnEditUndo();
    EXPECT_EQ(Saved(doc), before);
}

// A started codebook's SNR is measured against the variance the first step would
// have measured: the same bits.
TEST(DocStart, VarianceIsTheFirstStepsSquaredError) {
    CTestHosts hosts(99);
    for (const bool bExhaustive : {true, false}) {
        CLobuDoc split, started;
        for (CLobuDoc* doc : {&split, &started}) {
            doc->SetExhaustiveSearch(bExhaustive);
            doc->m_nWidth = 640;
            doc->m_nHeight = 400;
            doc->m_nPoints = 5000;
            doc->GenerateFrom(Distributions::Defaults(Distributions::Kind::Laplacian), 99u);
            doc->ComputePixels();
        }
        split.OnNextStep();
        ASSERT_TRUE(started.StartCodebook(CodebookStart::Kind::KMeansPlusPlus, 7));
        const CurveData curve = started.GetCurve();
        ASSERT_TRUE(curve.Variance());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*curve.Variance()),
                  std::bit_cast<std::uint64_t>(split.m_dSquaredError));
        ASSERT_TRUE(SnrDecibels(curve, curve.steps.back()));
        EXPECT_GT(*SnrDecibels(curve, curve.steps.back()), 0.0);
    }
}

// The split's copy: offset d on each axis, its signs drawn as always, or (+, +) without a draw.
TEST(DocStart, SplitOffsetAndDirection) {
    for (const bool bFixed : {false, true}) {
        auto doc = MakeDocWithPoints({{10, 10, 0}, {30, 20, 0}});
        doc->SetSplit(2.5f, bFixed);
        doc->OnNextStep(); // the mean (20, 15)
        // Draws 16385 (-) for x and 0 (+) for y, where they are drawn.
        SeedRandom(SeedForDraws(16385, 0));
        const std::uint32_t nBefore = GetRandomState();
        doc->OnNextStep();
        EXPECT_EQ(GetRandomState() == nBefore, bFixed);
        const std::vector<FPoint>& split = {doc->m_assigningCodebook.begin(), doc->m_assigningCodebook.end()};
        ASSERT_EQ(split.size(), 2u);
        EXPECT_EQ(split[1].x, bFixed ? 22.5f : 17.5f);
        EXPECT_EQ(split[1].y, 17.5f);
    }
}
