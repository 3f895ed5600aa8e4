// Lloyd iterations and the mean squared error: the step without its split, bit for
// bit; no draws; Undo, Save and Open over iterations as over steps; the LBG rule.
#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentState.h"
#include "TestSupport.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/search/NearestIndex.h"
#include "experiment/search/StepSearch.h"
#include "framework/AfxIds.h"
#include "framework/CmdRouting.h"
#include "framework/Timer.h"
#include "resources/resource.h"
#include "tests/gui/DocSnapshot.h"
#include "view/lobuView.h"

namespace {

using doctest::Enabled;
using doctest::NewExperiment;
using doctest::State;
using shelltest::DocSnapshot;

// Handed to CTestHosts wherever the points and the splits come from random draws, so a run
// repeats; the longer tests print it.
constexpr std::uint32_t kSeed = 20270102;

// Compares as an integer, because == on doubles takes 0.0 and -0.0 for equal and a NaN for unequal
// to itself. Here one differing last bit has to fail.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// ---- the squared error

constexpr float kNear = 0x1.d7dbf4p-11f;   // about 0.0009
// Near 2^32 neighbouring doubles lie 2^-21, about 4.77e-7, apart. The square of kNear, 8.1e-7, is
// 1.7 of those and rounds to two of them; the square of kNearer, 2.5e-7, is 0.52 and rounds to
// one. Added to 65535 squared they therefore end in ...2 and ...1.
constexpr float kNearer = 0x1.0624dep-11f; // about 0.0005
constexpr float kInf = std::numeric_limits<float>::infinity();
// Every comparison with it is false, so no entry is ever nearer to such a point and it counts as
// one that found nothing.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SquareCase {
    const char* name;
    std::vector<FPoint> points;
    std::vector<FPoint> codebook;
    // A point with no entry nearer than 100000 adds 1e10, the square of that limit. An entry at
    // exactly 100000 does not count as nearer, which the second point of the sentinel case checks.
    double dExpected; // the sum over the points
};

// Worked out by hand. From (0, 0), 65535 along x and kNear or kNearer along y give
// the squares 0x1.fffc000200002p+31 and 0x1.fffc000200001p+31, one apart in the
// last bit, with the same root 0x1.fffe000000001p+15: the error's search keeps the
// first of them, not the least square.
const SquareCase kSquareCases[] = {
    {"one entry", {{0, 0, 0}, {3, 4, 0}, {-6, 8, 0}}, {{0, 0, 0}}, 0 + 25 + 100},
    {"equal squares: either", {{0, 0, 0}}, {{3, 4, 0}, {4, 3, 0}, {-4, -3, 0}}, 25},
    {"one root, the first square the greater",
     {{0, 0, 0}},
     {{65535, kNear, 0}, {65535, kNearer, 0}},
     0x1.fffc000200002p+31},
    {"one root, the first square the less",
     {{0, 0, 0}},
     {{65535, kNearer, 0}, {65535, kNear, 0}},
     0x1.fffc000200001p+31},
    {"nothing nearer than the sentinel",
     {{0, 0, 0}, {1, 0, 0}},
     {{200000, 0, 0}, {1, 100000, 0}},
     1e10 + 1e10},
    {"a point that is not a number, and one at infinity",
     {{kNaN, 0, 0}, {kInf, 0, 0}, {2, 0, 0}},
     {{0, 0, 0}},
     1e10 + 1e10 + 4},
    {"the nearest beyond a farther first entry", {{10, 10, 0}}, {{0, 0, 0}, {10, 11, 0}}, 1},
};

// Builds a new search for each call, so nothing prepared for one codebook can answer for the next.
double SquaredErrorOf(bool bExhaustive, const std::vector<FPoint>& points,
                      const std::vector<FPoint>& codebook) {
    CStepSearch search(bExhaustive);
    return search.SquaredError(points, codebook.data(), static_cast<std::int32_t>(codebook.size()));
}

// Both searches have to give the hand-worked sum to the last bit, so the quicker one can stand in
// for the exhaustive one without changing a result.
TEST(SquaredErrorTest, HandMadeCasesToTheBit) {
    for (const SquareCase& c : kSquareCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bits(SquaredErrorOf(true, c.points, c.codebook)), Bits(c.dExpected));
        EXPECT_EQ(Bits(SquaredErrorOf(false, c.points, c.codebook)), Bits(c.dExpected));
        // Many entries beyond the cases' own, far away and after them: the index's
        // grid instead of its flat search, the same answer.
        std::vector<FPoint> many = c.codebook;
        // Sixty entries a row, fifty rows, 1000 apart: i = 61 lies at (5001000, 5001000). All are
        // beyond the 100000 limit from each finite point, so they change the search's size but can
        // never win.
        for (int i = 0; i < 3000; ++i)
            many.push_back({5e6f + static_cast<float>(i % 60) * 1000.0f,
                            5e6f + static_cast<float>(i / 60) * 1000.0f, 0});
        EXPECT_EQ(Bits(SquaredErrorOf(false, c.points, many)), Bits(c.dExpected));
    }
}

// Ties the document's field to the search's sum: the mean is that sum divided by the number of
// points, here about 8.667 / 3 = 2.889.
TEST(SquaredErrorTest, TheDocumentsMeanIsTheSumOverThePoints) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{0, 0, 0}, {0, 2, 0}, {3, 0, 0}});
    doc->OnNextStep(); // one entry at (1, 2/3)
    const double dx[] = {-1, -1, 2};
    // The codebook holds floats, so the height is 2/3 rounded to float and only then widened. A
    // 2/3 computed in double would differ in the last bits and fail the comparison.
    const double dy = static_cast<double>(2.0f / 3.0f);
    // Grouped point by point and in point order, since floating-point addition gives other last
    // bits in another order.
    const double dSum =
        (dx[0] * dx[0] + dy * dy) + (dx[1] * dx[1] + (2 - dy) * (2 - dy)) + (dx[2] * dx[2] + dy * dy);
    EXPECT_EQ(Bits(doc->m_dSquaredError), Bits(dSum / 3));
    // The status line keeps its text.
    EXPECT_EQ(CLobuView::StatusText(*doc).find("squared"), std::string::npos);
}

// ---- the iteration

// The iteration as the step's phases would run it without the split, written out
// with the searches as written.
struct Expected {
    // Holds what one iteration must leave behind. The two errors are sums over the points; the
    // test divides them by the point count where it compares means.
    std::vector<FPoint> points, codebook;
    double dTotal = 0, dSquares = 0;
};

// Works on copies and leaves the document alone, so it has to be called before the command whose
// result it predicts. Three passes follow: assign every point, move every entry to its points'
// mean, then measure the errors.
Expected IterateByHand(const CLobuDoc& doc) {
    // Only the first m_nCentroids entries are in use; the document's vector may be longer, and the
    // rest must not take part in the search.
    Expected e{doc.m_pPoints,
               std::vector<FPoint>(doc.m_pCodebook.begin(), doc.m_pCodebook.begin() + doc.m_nCentroids)};
    const auto n = static_cast<std::int32_t>(e.codebook.size());
    for (FPoint& p : e.points) {
        const std::int32_t k = ExhaustiveNearest(e.codebook.data(), n, p.x, p.y);
        // A negative index means that no entry was found, and the point then keeps the entry it
        // had.
        if (k >= 0)
            p.nCentroid = k;
    }
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t count = 0;
        // Sums in float and in point order, as the result is compared bit for bit: double sums or
        // another order would round differently.
        float sx = 0, sy = 0;
        for (const FPoint& p : e.points)
            if (p.nCentroid == k) {
                ++count;
                sx += p.x;
                sy += p.y;
            }
        // An entry that no point chose stays where it is; dividing by a count of zero would turn
        // it into NaN.
        if (count) {
            e.codebook[k].x = sx / static_cast<float>(count);
            e.codebook[k].y = sy / static_cast<float>(count);
        }
    }
    // Measured only after all entries have moved, against the new codebook. The points keep the
    // assignment made with the old one, so an error may come from an entry other than the point's
    // nCentroid.
    for (const FPoint& p : e.points) {
        e.dTotal += ExhaustiveNearestDistance(e.codebook.data(), n, p.x, p.y);
        e.dSquares += ExhaustiveNearestSquare(e.codebook.data(), n, p.x, p.y);
    }
    return e;
}

// Predicts each iteration by hand, runs it through the command, and compares every field it may
// change as well as those it must leave alone.
TEST(LloydIterationTest, IsTheStepWithoutItsSplit) {
    std::printf("seed %u\n", kSeed);
    CTestHosts hosts(kSeed);
    // With 2 points and 8 entries at least six entries have no points, which exercises the rule
    // that such entries stay put.
    for (const char* points : {"2", "37", "3000"}) {
        SCOPED_TRACE(std::string(points) + " points");
        auto doc = NewExperiment(hosts, points, "12", "-1");
        // The first step makes one entry and each later one doubles them: 1, 2, 4, 8. Hence the 8
        // expected below, and 16 after the step that follows the iterations.
        for (int s = 0; s < 4; ++s)
            doc->OnNextStep();
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE("iteration " + std::to_string(i));
            // The prediction and the three values after it must be taken before the command runs,
            // as the command changes the document they are read from.
            const Expected e = IterateByHand(*doc);
            const std::vector<FPoint> prev(doc->m_pPrevCodebook.begin(), doc->m_pPrevCodebook.end());
            const double dBefore = doc->m_dSquaredError;
            const std::uint32_t nRandom = GetRandomState();
            ASSERT_TRUE(Enabled(*doc, ID_LLOYD_ITERATION));
            doc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
            EXPECT_EQ(GetRandomState(), nRandom) << "an iteration draws nothing";
            EXPECT_EQ(doc->m_nStep, 4);
            EXPECT_EQ(doc->m_nCentroids, 8);
            EXPECT_EQ(doc->m_nIteration, i);
            EXPECT_EQ(Bits(doc->m_dSquaredErrorBefore), Bits(dBefore));
            EXPECT_TRUE(shelltest::SameBits(doc->m_pPoints, e.points));
            EXPECT_TRUE(shelltest::SameLiveBits(
                std::vector<FPoint>(doc->m_pCodebook.begin(), doc->m_pCodebook.end()), e.codebook, 8));
            // The previous codebook belongs to the last step; an iteration must not write to it.
            EXPECT_TRUE(shelltest::SameBits(
                std::vector<FPoint>(doc->m_pPrevCodebook.begin(), doc->m_pPrevCodebook.end()), prev));
            EXPECT_EQ(Bits(doc->m_dTotalError), Bits(e.dTotal));
            EXPECT_EQ(Bits(doc->m_dMeanError), Bits(e.dTotal / doc->m_nPoints));
            EXPECT_EQ(Bits(doc->m_dSquaredError), Bits(e.dSquares / doc->m_nPoints));
            // The pixel positions are stored apart from the codebook, so they have to be brought
            // up to date too, or the view would draw the entries where they were.
            for (std::int32_t k = 0; k < 8; ++k)
                EXPECT_EQ(doc->m_pCentroidPix[k], CLobuDoc::ToPixel(e.codebook[k], doc->m_nHeight));
        }
        // A step after iterations counts its iterations from none again.
        doc->OnNextStep();
        EXPECT_EQ(doc->m_nIteration, 0);
        EXPECT_EQ(doc->m_nCentroids, 16);
    }
    // The limit of 12 steps is never reached and a mean distance cannot fall below -1, so any box
    // here would be an error.
    EXPECT_TRUE(hosts.messages.messages.empty());
}

// Covers a document that was never set up and one that has points but no step. Neither has an
// entry to move.
TEST(LloydIterationTest, NothingToIterateBeforeTheFirstStep) {
    CTestHosts hosts(kSeed);
    CLobuDoc none;
    auto ready = NewExperiment(hosts, "50", "12", "-1");
    for (CLobuDoc* pDoc : {&none, ready.get()}) {
        const DocSnapshot before(*pDoc);
        EXPECT_FALSE(Enabled(*pDoc, ID_LLOYD_ITERATION));
        // Sent although the command is disabled: the refusal must hold when the command arrives
        // anyway, change nothing, and leave no Undo record.
        pDoc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
        EXPECT_EQ(DocSnapshot(*pDoc).Diff(before), "");
        EXPECT_FALSE(pDoc->CanUndo());
    }
    EXPECT_TRUE(hosts.messages.messages.empty());
}

// Each operation whose mean error is below the threshold shows the box, so two steps and three
// iterations show five. The step limit is reported once, by the second step, and the iterations
// after it do not repeat it. A threshold of 0 shows none, as a mean distance is never below 0.
TEST(LloydIterationTest, TheThresholdBoxAsAfterAStepAndNeverTheStepLimit) {
    struct Case {
        const char* name;
        const char* steps;
        const char* threshold;
        std::vector<std::string> expected; // the boxes of two steps and three iterations
    } cases[] = {
        {"no threshold", "12", "-1", {}},
        {"the step limit at the second step", "2", "-1", {"Am atins numarul maxim de pasi!"}},
        {"a threshold every error lies below", "12", "1e9",
         std::vector<std::string>(5, "Eroarea este sub pragul impus!")},
        {"a threshold of 0", "12", "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHosts hosts(kSeed);
        auto doc = NewExperiment(hosts, "300", c.steps, c.threshold);
        doc->OnNextStep();
        doc->OnNextStep();
        std::vector<double> meanAtBox;
        hosts.messages.onShow = [&](const CRecordingMessageHost::Message&) {
            meanAtBox.push_back(doc->m_dMeanError);
        };
        for (int i = 0; i < 3; ++i)
            doc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
        EXPECT_EQ(hosts.messages.Texts(), c.expected);
        EXPECT_EQ(doc->m_nStep, 2);
    }
    // The box comes after the iteration's changes, as after a step's.
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "300", "12", "1e9");
    doc->OnNextStep();
    // Starts at a value no iteration has, so a box that never appears fails the check. The
    // recorder is installed after the step, and the step's own box is therefore not counted.
    std::int32_t nIterationAtBox = -1;
    hosts.messages.onShow = [&](const CRecordingMessageHost::Message&) {
        nIterationAtBox = doc->m_nIteration;
    };
    doc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    EXPECT_EQ(nIterationAtBox, 1);
}

// ---- Undo, Save and Open

// Steps (false) and iterations (true) in the order a user might mix them.
const bool kMixed[] = {false, true, true, false, true, false, false, true, true, true, false, true};

// Goes through the command routing for both kinds. The sequence above must open with a step, since
// an iteration is disabled until there is a codebook; its 5 steps and 7 iterations end with 16
// entries.
void Operate(CLobuDoc& doc, bool bIteration) {
    doc.OnCmdMsg(bIteration ? ID_LLOYD_ITERATION : ID_NEXT_STEP, nullptr);
}

// Undoes the whole mixed sequence and runs it again, with a second document drawing from the same
// random source in between. Undo has to be exact even though the source moved on after each
// operation.
TEST(LloydIterationTest, UndoTakesBackIterationsAndStepsByOneRecord) {
    std::printf("seed %u\n", kSeed);
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "2000", "30", "-1");
    hosts.SetTime(kSeed + 7);
    auto other = NewExperiment(hosts, "100", "30", "-1");
    // As each operation left the document, and as the other document's draws after
    // it left the source: what Undo gives back.
    std::vector<State> done, undone{State(*doc)};
    std::vector<std::uint32_t> starts;
    for (const bool bIteration : kMixed) {
        starts.push_back(GetRandomState());
        Operate(*doc, bIteration);
        done.emplace_back(*doc);
        other->OnNextStep();
        undone.emplace_back(*doc);
    }
    ASSERT_EQ(doc->GetOperations().size(), std::size(kMixed));
    // Tests before it decrements, so the unsigned index runs from 11 to 0 and stops without
    // wrapping round.
    for (std::size_t i = std::size(kMixed); i-- > 0;) {
        SCOPED_TRACE("undone to " + std::to_string(i));
        ASSERT_TRUE(doc->CanUndo());
        doc->OnEditUndo();
        ASSERT_EQ(State(*doc).Diff(undone[i], true), "");
    }
    EXPECT_FALSE(doc->CanUndo());
    for (std::size_t i = 0; i < std::size(kMixed); ++i) {
        SCOPED_TRACE("again " + std::to_string(i + 1));
        // The other document's draws are not repeated here, so the source is set by hand to where
        // it stood before this operation; otherwise a step would split with different draws.
        SeedRandom(starts[i]);
        Operate(*doc, kMixed[i]);
        ASSERT_EQ(State(*doc).Diff(done[i], true), "");
    }
}

// Saves after each possible number of operations from 1 to 11, then runs the rest on the original
// and on the opened copy side by side. They must agree after every operation, not just at the end.
TEST(LloydIterationTest, SavedPartWayThroughIterationsContinuesAsTheStraightRun) {
    std::printf("seed %u\n", kSeed);
    for (std::size_t nAt = 1; nAt < std::size(kMixed); ++nAt) {
        SCOPED_TRACE("saved after " + std::to_string(nAt) + " operations");
        CTestHosts hosts(kSeed);
        auto doc = NewExperiment(hosts, "700", "30", "-1");
        for (std::size_t i = 0; i < nAt; ++i)
            Operate(*doc, kMixed[i]);
        std::stringstream saved;
        ExperimentFile::Write(*doc, GetRandomState(), saved);
        const std::string text = saved.str();
        // The version says what the file needs: iterations only where there are some.
        EXPECT_EQ(text.starts_with("# lobu experiment 4\n"), doc->m_nIteration > 0);
        // Only iterations since the last step count. After four operations (step, iteration,
        // iteration, step) m_nIteration is 0 again, so the file has no iteration line although two
        // iterations went before.
        EXPECT_EQ(text.find("\n# iteration ") != std::string::npos, doc->m_nIteration > 0);
        ExperimentFile::Stored st;
        ASSERT_EQ(ExperimentFile::Read(saved, CLobuDoc::MaxInputPoints(), st).kind,
                  ExperimentFile::ReadKind::Ok);
        CLobuDoc opened;
        ExperimentFile::Apply(std::move(st), opened);
        // Copied by hand so that the comparison below is about the experiment and not about the
        // width of the area.
        opened.m_nWidth = doc->m_nWidth;
        // The file keeps the experiment, not the codebook the last operation assigned with.
        State asSaved(*doc);
        asSaved.snapshot.state.m_assigningCodebook.clear();
        ASSERT_EQ(State(opened).Diff(asSaved, true), "");
        std::uint32_t nRandom = GetRandomState();
        for (std::size_t i = nAt; i < std::size(kMixed); ++i) {
            SCOPED_TRACE("operation " + std::to_string(i + 1));
            SeedRandom(nRandom);
            Operate(*doc, kMixed[i]);
            const State straight(*doc);
            const std::uint32_t nAfter = GetRandomState();
            // Both documents draw from one source, so it is set back before the copy runs; without
            // this the copy would get the draws that follow the original's.
            SeedRandom(nRandom);
            Operate(opened, kMixed[i]);
            // Nothing is cleared from the expected state here: the first operation after opening
            // gives the copy an assigning codebook of its own.
            ASSERT_EQ(State(opened).Diff(straight, true), "");
            ASSERT_EQ(GetRandomState(), nAfter);
            // Both documents continue from the same source from here on.
            nRandom = nAfter;
        }
    }
}

// A document with steps alone is written as version 1, which has no squared error line, so opening
// must compute the value from the points and the codebook.
TEST(LloydIterationTest, AFileOfAnEarlierVersionGetsItsSquaredErrorComputedAgain) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "500", "30", "-1");
    for (int s = 0; s < 5; ++s)
        doc->OnNextStep();
    std::stringstream saved;
    ExperimentFile::Write(*doc, GetRandomState(), saved);
    ASSERT_TRUE(saved.str().starts_with("# lobu experiment 1\n"));
    ExperimentFile::Stored st;
    ASSERT_EQ(ExperimentFile::Read(saved, CLobuDoc::MaxInputPoints(), st).kind, ExperimentFile::ReadKind::Ok);
    CLobuDoc opened;
    ExperimentFile::Apply(std::move(st), opened);
    EXPECT_EQ(Bits(opened.m_dSquaredError), Bits(doc->m_dSquaredError));
    // Rules out agreement by both values being 0, which is what a value never computed could look
    // like.
    EXPECT_NE(opened.m_dSquaredError, 0.0);
    EXPECT_EQ(opened.m_nIteration, 0);
}

// Each case damages one place in an otherwise good file, so the refusal can only come from that
// place. With the iteration line removed, the reader meets the squared error line where it
// expected the other.
TEST(LloydIterationTest, DamagedIterationLinesAreRefusedWithTheirLine) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "50", "30", "-1");
    doc->OnNextStep();
    doc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    std::stringstream saved;
    ExperimentFile::Write(*doc, GetRandomState(), saved);
    const std::string good = saved.str();
    struct Case {
        const char* from;
        const char* to;
        // Matched as a part of the message. The second ends without its closing quote because the
        // line's numbers follow there.
        std::string message;
    } cases[] = {
        {"# iteration 1\n", "# iteration -1\n", "'# iteration' holds '-1', not a whole number"},
        {"# iteration 1\n", "", "expected '# iteration', not '# squared-error"},
        {"# step 1\n", "# step 0\n", "'# centroids 1' cannot follow step 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        // Makes sure the damage is really done: if the text were missing, replace would be given
        // npos and throw.
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        std::stringstream in(text);
        ExperimentFile::Stored st;
        const auto r = ExperimentFile::Read(in, CLobuDoc::MaxInputPoints(), st);
        EXPECT_EQ(r.kind, ExperimentFile::ReadKind::Refused);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}

// ---- the LBG rule and run

// At step 0 there is no codebook: a version-4 file there with an iteration is refused
// at that line, one with none read.
// A file opened part-way through the iterations, iterated and undone, is the file
// again: the squared error before the last iteration comes back with the rest, and
// the rule goes on as it would have.
TEST(LloydIterationTest, UndoAfterOpeningPartWayGivesTheSquaredErrorBeforeBack) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "700", "30", "-1");
    doc->OnNextStep();
    doc->OnNextStep();
    doc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    doc->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    // Needed for the comparison after Undo to mean something: were the value 0, one lost in the
    // file would pass as restored.
    ASSERT_GT(doc->m_dSquaredErrorBefore, 0.0);
    std::stringstream saved;
    ExperimentFile::Write(*doc, GetRandomState(), saved);
    const std::string text = saved.str();
    ExperimentFile::Stored st;
    ASSERT_EQ(ExperimentFile::Read(saved, CLobuDoc::MaxInputPoints(), st).kind, ExperimentFile::ReadKind::Ok);
    CLobuDoc opened;
    ExperimentFile::Apply(std::move(st), opened);
    opened.m_nWidth = doc->m_nWidth;
    // Asked before the third iteration, which overwrites both squared errors the rule compares.
    // After Undo the answer has to be the same.
    const bool bWants = opened.WantsIteration(0.001, 100);
    opened.OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    ASSERT_EQ(opened.m_nIteration, 3);
    opened.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    ASSERT_EQ(opened.m_nIteration, 2);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(opened.m_dSquaredErrorBefore),
              std::bit_cast<std::uint64_t>(doc->m_dSquaredErrorBefore));
    EXPECT_EQ(opened.WantsIteration(0.001, 100), bWants);
    std::stringstream again;
    ExperimentFile::Write(opened, GetRandomState(), again);
    const std::string undone = again.str();
    // Returns the line without its newline, or an empty string when there is none; the last check
    // makes sure that two missing lines do not pass as equal.
    auto squaredLine = [](const std::string& t) {
        const std::size_t n = t.find("# squared-error ");
        return n == std::string::npos ? std::string() : t.substr(n, t.find('\n', n) - n);
    };
    EXPECT_EQ(squaredLine(undone), squaredLine(text));
    EXPECT_FALSE(squaredLine(text).empty());
}

TEST(LloydIterationTest, AnIterationAtStepZeroIsRefusedWithItsLine) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "50", "30", "-1");
    std::stringstream saved;
    ExperimentFile::Write(*doc, GetRandomState(), saved);
    std::string text = saved.str();
    ASSERT_EQ(text.find("# lobu experiment 1\n"), 0u);
    // Only the version is changed, so that the reader accepts iteration lines in a file written at
    // step 0.
    text.replace(0, std::string("# lobu experiment 1").size(), "# lobu experiment 4");
    const std::size_t nMapped = text.find("# mapped-at ");
    ASSERT_NE(nMapped, std::string::npos);
    const std::size_t nAfter = text.find('\n', nMapped) + 1;
    // Counts the newlines up to and including the one that ends the mapped-at line; one more is
    // the number, from 1, of the line inserted there.
    const auto nLine = static_cast<std::int64_t>(std::count(
                           text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nAfter), '\n')) +
                       1;
    // The count of 0 is the control: the same edited file must be read, which shows that the
    // refusal of 1 is due to the count and not to the edit.
    for (const int nIteration : {0, 1}) {
        SCOPED_TRACE(nIteration);
        std::string v4 = text;
        v4.insert(nAfter, "# iteration " + std::to_string(nIteration) + "\n# squared-error 0 0\n");
        std::stringstream in(v4);
        ExperimentFile::Stored st;
        const auto r = ExperimentFile::Read(in, CLobuDoc::MaxInputPoints(), st);
        if (nIteration == 0) {
            EXPECT_EQ(r.kind, ExperimentFile::ReadKind::Ok) << r.message;
            continue;
        }
        EXPECT_EQ(r.kind, ExperimentFile::ReadKind::Refused);
        EXPECT_EQ(r.nLine, nLine);
        EXPECT_EQ(r.message, "'# iteration 1' cannot follow step 0: there is no codebook to iterate");
    }
}

TEST(LbgRuleTest, WhenTheIterationsOfASizeStop) {
    struct Case {
        const char* name;
        // At 0 the errors are not compared and an iteration is wanted. At the cap none is, even
        // for a fall from 100 to 1.
        std::int32_t nIteration;
        double dBefore, dAfter;
        bool bWants;
    } cases[] = {
        {"none yet", 0, 0, 5, true},
        {"a fall of more than epsilon", 1, 10, 9, true},
        {"a fall of exactly epsilon of the new value", 1, 10.01, 10, false},
        {"a fall of less", 1, 10.005, 10, false},
        {"no fall", 2, 10, 10, false},
        {"a rise", 2, 10, 10.5, false},
        {"down to 0", 3, 4, 0, false},
        {"the cap", 5, 100, 1, false},
        {"not a number", 1, 10, std::numeric_limits<double>::quiet_NaN(), false},
    };
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "40", "12", "-1");
    doc->OnNextStep();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly, as real iterations could not be made to give these exact errors. The step
        // before the loop is needed, because without a codebook the rule refuses whatever the
        // fields say.
        doc->m_nIteration = c.nIteration;
        doc->m_dSquaredErrorBefore = c.dBefore;
        doc->m_dSquaredError = c.dAfter;
        EXPECT_EQ(doc->WantsIteration(0.001, 5), c.bWants);
    }
    auto ready = NewExperiment(hosts, "40", "12", "-1");
    EXPECT_FALSE(ready->WantsIteration(0.001, 5)) << "no codebook yet";
}

class RunLbgTest : public ::testing::Test {
protected:
    RunLbgTest() : m_timerScope(&timers) {}
    // Fires timers until none is pending and returns how many fired, so a whole run finishes
    // without waiting. It returns only if the run stops its timer.
    int RunOut() {
        int n = 0;
        while (timers.FireNext())
            ++n;
        return n;
    }
    // Must stay declared before m_timerScope: members are constructed in this order and destroyed
    // in reverse, so the scope never refers to a host that is not there.
    CManualTimerHost timers;
    CTestHosts hosts{kSeed};
    // The LBG rule the run's document reads.
    CSessionSettings settings;

private:
    CTimerHostScope m_timerScope;
};

TEST_F(RunLbgTest, IteratesEverySizeUntilItSettlesThenSplitsToTheStepLimitAndIteratesItsLastSize) {
    std::printf("seed %u\n", kSeed);
    // The small cap makes the limit itself the likely end of a size; the large one leaves the end
    // to epsilon.
    for (const int nCap : {100, 3}) {
        SCOPED_TRACE("cap " + std::to_string(nCap));
        settings.SetLbgRule(0.001, nCap);
        // By hand, as lobu-run --lloyd N --converge 0.001 runs: every size iterated by
        // the rule, then the next step; the last size iterated by the rule too.
        auto single = NewExperiment(hosts, "1500", "6", "-1");
        std::vector<bool> ops;
        for (;;) {
            // The rule is asked before the step count, so each size is iterated until the rule
            // declines, the last one too. Before the first step it declines at once, which makes
            // the first operation a step.
            if (single->WantsIteration(0.001, nCap)) {
                single->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
                ops.push_back(true);
            } else if (single->m_nStep < 6) {
                single->OnNextStep();
                ops.push_back(false);
            } else {
                break;
            }
        }
        ASSERT_TRUE(ops.back()) << "the last size is iterated";
        const State stepped(*single);
        single.reset();
        // The run by hand has shown the step limit box as well; it is cleared so that the single
        // box expected below is the timed run's.
        hosts.messages.messages.clear();

        auto doc = NewExperiment(hosts, "1500", "6", "-1");
        doc->UseSettings(settings);
        ASSERT_TRUE(Enabled(*doc, ID_RUN_LBG));
        doc->OnCmdMsg(ID_RUN_LBG, nullptr);
        EXPECT_TRUE(doc->IsRunningLbg());
        EXPECT_EQ(AfxQueryCommand({doc.get()}, ID_RUN_LBG).m_nCheck, 1);
        EXPECT_EQ(AfxQueryCommand({doc.get()}, ID_RUN_PAUSE).m_nCheck, 0);
        const int nFired = RunOut();
        EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
        EXPECT_FALSE(doc->IsRunning());
        EXPECT_EQ(doc->m_nStep, 6);
        // One operation a firing, and a last firing that ends the run.
        EXPECT_EQ(nFired, static_cast<int>(ops.size()) + 1);
        EXPECT_EQ(State(*doc).Diff(stepped, true), "");
        ASSERT_EQ(doc->GetOperations().size(), ops.size());
        for (std::size_t i = 0; i < ops.size(); ++i)
            EXPECT_EQ(doc->GetOperations()[i].bIteration, ops[i]) << i;
        // Some size was iterated more than once, and none beyond the cap.
        int nMost = 0, nRun = 0;
        for (const bool b : ops) {
            // Length of the current row of iterations: a step sets it back to 0, so step,
            // iteration, iteration, step gives 0, 1, 2, 0 and a longest row of 2.
            nRun = b ? nRun + 1 : 0;
            nMost = std::max(nMost, nRun);
        }
        EXPECT_GT(nMost, 1);
        EXPECT_LE(nMost, nCap);
        hosts.messages.messages.clear();
    }
}

// Whichever command pauses the run, no timer may be left. The iteration also does its own work,
// hence one more operation for it and none for the two keys.
TEST_F(RunLbgTest, PausedByEitherKeyAndByAnIteration) {
    for (const UINT nPause : {ID_RUN_LBG, ID_RUN_PAUSE, ID_LLOYD_ITERATION}) {
        SCOPED_TRACE(nPause);
        auto doc = NewExperiment(hosts, "300", "12", "-1");
        doc->OnCmdMsg(ID_RUN_LBG, nullptr);
        ASSERT_TRUE(timers.FireNext());
        ASSERT_TRUE(timers.FireNext());
        ASSERT_TRUE(doc->IsRunning());
        const std::size_t nOps = doc->GetOperations().size();
        doc->OnCmdMsg(nPause, nullptr);
        EXPECT_FALSE(doc->IsRunning());
        EXPECT_EQ(RunOut(), 0);
        EXPECT_EQ(doc->GetOperations().size(), nOps + (nPause == ID_LLOYD_ITERATION ? 1 : 0));
    }
}

TEST_F(RunLbgTest, TheThresholdBoxOfAnIterationStopsIt) {
    // A threshold between the third step's mean error and its first iteration's.
    auto single = NewExperiment(hosts, "1500", "30", "-1");
    // Tracks the least mean error of all operations up to the third step, iterations included. A
    // threshold below it cannot stop the run any earlier than intended.
    double dLowest = std::numeric_limits<double>::infinity();
    while (single->m_nStep < 3) {
        if (single->WantsIteration(0.001, 100))
            single->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
        else
            single->OnNextStep();
        dLowest = std::min(dLowest, single->m_dMeanError);
    }
    single->OnCmdMsg(ID_LLOYD_ITERATION, nullptr);
    const std::size_t nOps = single->GetOperations().size();
    // Halfway between the two, so the first iteration after the third step is the first operation
    // below it. The check that follows makes sure there is a gap to aim at.
    const double dThreshold = (dLowest + single->m_dMeanError) / 2;
    ASSERT_LT(single->m_dMeanError, dLowest);
    char text[40];
    // The threshold is entered as text, and 17 significant digits bring back exactly the same
    // double.
    std::snprintf(text, sizeof text, "%.17g", dThreshold);
    auto doc = NewExperiment(hosts, "1500", "30", text);
    // This document is not given the fixture's settings, so the matching operation count also
    // requires its rule to choose as 0.001 and 100 did above.
    doc->OnCmdMsg(ID_RUN_LBG, nullptr);
    RunOut();
    EXPECT_FALSE(doc->IsRunning());
    EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Eroarea este sub pragul impus!"});
    EXPECT_EQ(doc->GetOperations().size(), nOps);
    EXPECT_EQ(doc->m_nStep, 3);
    EXPECT_EQ(doc->m_nIteration, 1);
}

} // namespace
