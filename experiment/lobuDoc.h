// One experiment: random input points, the codebook that the splitting steps
// build from them, their pixel positions, the parameters and the two errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "experiment/ExperimentState.h"
#include "experiment/FPoint.h"
#include "experiment/SessionSettings.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/DistortionCurve.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/SignalSource.h"
#include "experiment/memory/StepMemory.h"
#include "experiment/search/CellLists.h"
#include "experiment/starts/CodebookStart.h"
#include "experiment/starts/Distributions.h"
#include "framework/Document.h"
#include "framework/Timer.h"

class CStepSearch;

// The memory of the step's large arrays: a base before the experiment, so that it
// outlives them.
struct CStepMemoryOwner {
    mutable CStepMemory m_stepMemory;
};

// The experiment's members are read as the document's own (doc.m_nStep) or whole
// (State()). Outside experiment/ they change only through the document's commands
// and the operations below that name what they do.
class CLobuDoc : public CDocument, private CStepMemoryOwner, public CExperimentState {
    // The points' box, for the searches of large steps.
    CCellLists::CBoxMemo m_pointsBox;

public:
    CLobuDoc();
    ~CLobuDoc() override = default;

    BOOL OnNewDocument() override;
    // Stores the experiment (see ExperimentFile). Loads a stored experiment, or a
    // points file as a new experiment on those points; any other file gives a fresh
    // document, as it always has. A damaged or newer file is refused.
    void Serialize(CArchive& ar) override;
    bool HoldsStoredForm(const std::string& strPathName) const override;
    // A document made from a data file proposes a name of its own, beside the data;
    // every name proposed ends in .lobu, in a folder that can take it (see
    // AfxProposeSaveFolder).
    std::string GetSaveAsName() const override;
    std::vector<std::string> GetSaveAsFilters() const override;
    void AssertValid() const override;
    // Every size matches the array it describes.
    bool IsConsistent() const;

    // Commands
    void OnNewExperiment(); // 57635
    // A new experiment as 57635 makes it, from the seed the dialog is given in place of
    // the clock's time: the experiment lobu-run --seed makes with the same values.
    void OnNewExperimentWithSeed();
    // Edit > Experiment from distribution...: the parameter dialog's fields and a
    // distribution (docs/starts-and-distributions.md), the points from the clock's seed.
    void OnNewExperimentFromDistribution();
    // Edit > Start codebook...: the codebook started again on these points.
    void OnStartCodebook();
    void OnUpdateStartCodebook(CCmdUI* pCmdUI);
    // What the commands do once their dialog is through and a run is paused: the
    // window's commands and lobu-run call these alike. The parameter dialog's values as
    // a new experiment proposes them (this one's); a new experiment on the values given
    // (a dialog's, accepted), its points from the seed or the clock, from pDistribution
    // rather than the classic spread where one is given; the next step; one Lloyd
    // iteration; back to the step or iteration before.
    void ProposeParams(class CGetParams& params) const;
    void NewExperiment(const CGetParams& params, std::optional<std::uint32_t> seed = std::nullopt,
                       const Distributions::Recipe* pDistribution = nullptr);
    void NextStep() { Step(false); }
    void LloydIteration() { Iterate(false); }
    void Undo();
    // The seed of an experiment whose points the random source spread; none for
    // points that came from a file.
    std::optional<std::uint32_t> RandomSeed() const;
    void OnNextStep(); // 57634
    // Back to the step or iteration before, exactly as it was, the random source
    // included: the operations since the first one kept are computed again (they
    // depend on nothing else). Nothing to undo: nothing happens.
    void OnEditUndo(); // 57643
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    bool CanUndo() const { return (m_undoBase.bKept && !m_operations.empty()) || !m_handEdits.empty(); }

    // Edits by hand, each one Undo (docs/starts-and-distributions.md). Points are
    // added at plane positions the view found (a new experiment on them where there
    // is none), removed by index (never the last), an entry placed in an empty or
    // hand-started codebook, an entry dragged: begun, moved live (the views follow),
    // ended once on release. Each measures the errors again; a point added goes to
    // its nearest entry by the step's rule, and other points keep their links.
    // Before a view maps a pixel for a document without an experiment: the area
    // becomes the plotting area, where the first points will lie.
    void PrepareHandPoints();
    bool AddHandPoints(const std::vector<FPoint>& points);
    bool RemoveHandPoint(std::size_t j);
    bool CanPlaceEntry() const;
    bool PlaceHandEntry(float x, float y);
    bool BeginEntryDrag(std::int32_t k);
    void DragEntryTo(float x, float y);
    // bKeep false, or an entry back where it began: nothing changed, no Undo.
    void EndEntryDrag(bool bKeep = true);
    std::int32_t DraggedEntry() const { return m_nDragEntry; }
    // A step or an iteration, with the random source's state as it began.
    struct COperation {
        bool bIteration = false;
        std::uint32_t nRandomState = 0;
        bool operator==(const COperation&) const = default;
    };
    // The operations since the first one kept, and the step they follow: 0 when
    // every step since the experiment began is known (an experiment opened part-way
    // starts where it was opened).
    const std::vector<COperation>& GetOperations() const { return m_operations; }
    std::int32_t GetOperationsFrom() const { return m_undoBase.bKept ? m_undoBase.counts.m_nStep : m_nStep; }
    // The bytes Undo keeps beyond the experiment itself.
    std::size_t UndoBytes() const;
    // Runs steps one after another from the event loop, a pause between them so that
    // each picture is seen, until a message box opens (the step limit, the threshold,
    // a failure: wherever single steps show one) or the user stops it: F5 again, a
    // step command, a new experiment, closing a window of the document.
    void OnRunPause(); // 32773
    void OnUpdateRunPause(CCmdUI* pCmdUI);
    // One Lloyd iteration: the step without its split. The current codebook is
    // assigned, updated and measured as a step does it; no random draw, the step
    // and the codebook size stay, and only the threshold message can come.
    void OnLloydIteration();
    void OnUpdateLloydIteration(CCmdUI* pCmdUI);
    // Runs like Run / Pause, but iterates every codebook size until it settles (see
    // WantsIteration) before the next step splits it.
    void OnRunLbg();
    void OnUpdateRunLbg(CCmdUI* pCmdUI);
    bool IsRunning() const { return m_bRunning; }
    bool IsRunningLbg() const { return m_bRunning && m_bRunLbg; }
    void PauseRun();
    void StartOrPauseRun(bool bLbg);
    // Closing a window of the document pauses its run.
    void OnViewRemoved() override { PauseRun(); }
    // The settings this document reads (a run's pace, the LBG rule, the codebook
    // bound): the application's, handed to it as it is made; else the defaults.
    // They outlive the document.
    void UseSettings(const CSessionSettings& settings) { m_pSettings = &settings; }
    const CSessionSettings& Settings() const { return *m_pSettings; }
    // Whether the rule asks for another iteration of the current codebook size.
    bool WantsIteration(double dEpsilon, std::int32_t nCap) const;
    // The squared error computed again from the points and the codebook, as the
    // last step or iteration computed it (for files that do not keep it).
    void ComputeSquaredError();

    void ResetExperiment();
    // The points from the seed given, else from the clock's time.
    void GeneratePoints(int n, std::optional<std::uint32_t> seed = std::nullopt);
    // The points of a new experiment drawn from a distribution, seeded from the clock
    // as GeneratePoints is; the uniform one draws exactly what GeneratePoints draws.
    void GenerateFrom(const Distributions::Recipe& recipe, std::optional<std::uint32_t> seed = std::nullopt);
    // The codebook started anew on the experiment's points (docs/starts-and-distributions.md):
    // back to step 0 with nEntries entries drawn from the random source as it stands
    // (none for Split: the first step makes the mean), each point assigned to its
    // nearest entry and the errors measured. False, nothing changed, without an
    // experiment or for a count outside 1 to the number of points.
    bool StartCodebook(CodebookStart::Kind kind, std::int32_t nEntries);
    // The same with the entries given (placed by hand).
    bool StartCodebookAt(std::vector<FPoint> entries, CodebookStart::Kind kind = CodebookStart::Kind::Hand);
    // The mean squared error of the one-entry codebook the first step makes: the
    // variance a started codebook's SNR is measured against. None where the squared
    // error is not measured.
    std::optional<double> PointsVariance();
    // How the steps split: the copy's offset on each axis (above 0) and whether its
    // direction is fixed (+, +) rather than drawn.
    void SetSplit(float fOffset, bool bFixed);
    void ComputePixels();
    void SplitCodebook(CStepSearch& search);
    void UpdateCentroid(int k);
    // The two errors, and beside them the mean squared error.
    void ComputeError(CStepSearch& search);

    // The searches of this document's steps: through the nearest-entry index (the
    // window's), or exhaustive as first written (the reference; same results, slower).
    void SetExhaustiveSearch(bool bExhaustive) { m_bExhaustive = bExhaustive; }
    // Whether steps and iterations measure the squared error (by default they do);
    // where nothing reads it, a search over every point is saved. Not measured, it
    // is NaN.
    void SetMeasureSquaredError(bool bMeasure) { m_bMeasureSquares = bMeasure; }
    bool IsExhaustiveSearch() const { return m_bExhaustive; }

    // The points that have a link, grouped by entry in the order the links are drawn
    // (entry by entry, within an entry in point order). Made once per step; rebuilt
    // here only if the assignments were changed some other way. Null when the memory
    // for a rebuild cannot be had.
    const CStepArray<std::int32_t>* GetLinkOrder() const;

    // The codebook bound. A step is refused as a failed allocation, before it begins,
    // when what it takes at its peak beyond what the process already holds, with a
    // margin, would not fit in the memory available as it starts: the system's and
    // its memory cgroups' (experiment/memory/MemoryRoom.h). A bound nBound replaces it
    // with a bound on the codebook's arrays alone (CodebookBytes); 0 is none. A
    // document's is its settings' (CodebookBound).
    static std::uint64_t GetCodebookBudget(std::uint64_t nBound = 0); // nBound, or the room a step has now
    static bool StepFits(std::uint64_t nEntries, std::uint64_t nPoints, std::uint64_t nBound = 0);
    std::uint64_t CodebookBound() const { return m_pSettings->nCodebookBudget; }
    // What a step to n entries over so many points takes at its peak beyond what the
    // process holds as it starts (bench/StepBench's BM_StepPeak measures it).
    static constexpr std::uint64_t kStepPeakBytesPerEntry = 64;
    static constexpr std::uint64_t kStepPeakBytesPerPoint = 16;
    static constexpr std::uint64_t StepPeakBytes(std::uint64_t n, std::uint64_t nPoints) {
        return n * kStepPeakBytesPerEntry + nPoints * kStepPeakBytesPerPoint;
    }
    // Bytes the arrays of a codebook of n entries take (two of FPoint, one of CPoint).
    static constexpr std::uint64_t CodebookBytes(std::uint64_t n) {
        return n * (2 * sizeof(FPoint) + sizeof(CPoint));
    }
    // The largest codebook a 32-bit count can double to.
    static constexpr std::int32_t kMaxCentroids = ExperimentFile::kMaxCentroids;
    // What a stored experiment may hold: at most nMaxPoints points, and a codebook
    // within the codebook bound.
    static ExperimentFile::Bounds StoredBounds(std::uint64_t nMaxPoints, std::uint64_t nBound = 0);

    // Pixel mapping: truncation toward zero, saturated to the 32-bit range.
    static std::int32_t TruncToPixel(float v);
    static CPoint ToPixel(const FPoint& p, std::int32_t nHeight);

    // While the step-limit box is up: the step is counted, its codebook not yet
    // made, so the figures are still the step before's.
    bool IsStepPending() const { return m_bStepPending; }

    // The experiment, whole.
    const CExperimentState& State() const { return *this; }
    // A copy of state in place of the experiment, as if opened (a step then is timed
    // or tested alone): Undo starts from it.
    void TakeState(const CExperimentState& state);
    // The plotting area, as the window's paint finds it.
    void SetPlottingArea(std::int32_t nWidth, std::int32_t nHeight) {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    // This document at the start of doc's experiment, to replay its steps: the same
    // parameters, plotting area, search and points, the points drawn where doc's
    // were at step 0; the random source seeded as TakePoints seeds it.
    void StartAsReplayOf(const CLobuDoc& doc);

    // Built by each step; see GetLinkOrder. In step memory, as large as the points'
    // arrays: each step reuses the block the step before gave back, already present.
    mutable CStepArray<std::int32_t> m_linkOrder;

    // The distortion curve so far: a row for every step up to the current one, and
    // the area and count of the points the experiment started from.
    CurveData GetCurve() const;
    // The current step or iteration as a row of the curve.
    CurveStep CurveRow() const;
    // A new curve for the experiment now in the document, without rows; the seed
    // is the clock's value the points came from, when known.
    void StartCurve(std::optional<std::uint32_t> seed);

    // The experiment's own area's width: as far as the points reach (the window's width without points),
    // so that a saved experiment, which keeps the window's area, opens the same.
    std::int32_t PointsReach() const;

    // A data set of one's own in place of GeneratePoints: the random source is seeded
    // and advanced as generating as many points would, so the steps that follow draw
    // what a seeded run's would. Call after a new experiment has set the parameters.
    // The points of an image or a sound bring what rebuilds it; points already mapped
    // from the data's units bring their mapping (the curve begun here does not show it).
    void TakePoints(std::vector<FPoint> points, const SignalSource::Signal& signal = {},
                    const std::optional<DataFit::Mapping>& fit = std::nullopt);
    // The most points a data set may bring: what the arrays of points and pixels may
    // take of the codebook bound, and a 32-bit count.
    static std::uint64_t MaxInputPoints(std::uint64_t nBound = 0);
    // Whether a file is a saved experiment or meant as points (a malformed one too,
    // so that opening it says what is wrong), rather than any other file.
    static bool HoldsData(const std::string& strPathName);

    // Opened data waits for the first paint to know its plotting area: checked there,
    // and mapped if need be (before any step or save).
    void FitPendingData();
    // The extension Save As proposes for an experiment made from a data file.
    static constexpr const char* kFileExtension = ".lobu";

    DECLARE_MESSAGE_MAP()

private:
    // What a command that fails part-way (no memory) puts back, so that it leaves no
    // trace: the counts, the errors and the random source's state; and, once a step
    // has swapped its new arrays in, the old ones and the assignments it rewrote.
    struct CSnapshot {
        CExperimentParams params;
        CStepCounts counts;
        std::uint32_t nRandomState = 0;
        // Whether the arrays below are the document's before the operation: the
        // codebook's (but the assigning one), the links, the assigning codebook.
        bool bStepArrays = false, bLinkOrder = false, bAssigning = false;
        CCodebookArrays arrays;
        CStepArray<std::int32_t> assigned, linkOrder;
    };
    CSnapshot TakeSnapshot() const;
    // Swaps the step's new arrays (sized for the new codebook) with the document's;
    // the snapshot keeps the old ones, and a copy of the assignments.
    void SwapInStepArrays(CSnapshot& snapshot);
    void Restore(CSnapshot& snapshot);

    // What a step or an iteration tells the user: the framework shows it, in the
    // string table's words.
    enum class ENotice { StepLimit, BelowThreshold };
    static void Tell(ENotice notice);
    // One step. bReplay: a step of Undo's replay, which shows nothing and keeps no history.
    void Step(bool bReplay);
    // One Lloyd iteration, alike.
    void Iterate(bool bReplay);
    // The phases of a step before the shared ones: the codebook's new size (refused
    // as a failed allocation beyond the codebook bound), the count with the step-limit
    // message (bShown once it is shown), and the new arrays with the previous
    // codebook copied.
    std::int32_t NextCodebookSize() const;
    void CountStep(bool bReplay, bool& bShown);
    void SplitArrays(CSnapshot& snapshot, std::int32_t nOld, std::int32_t nNew);
    // A step or an iteration under way: what a failure restores, the progress shown,
    // whether a message was shown.
    struct COperationRun;
    // Runs an operation's own work, then what every step and iteration ends with: the
    // curve's row, the views, the threshold message and the record for Undo; or, on a
    // failure, restores the document and the record as they were.
    template <class Work> void Operate(bool bIteration, bool bReplay, bool bNewUndoBase, Work work);
    // What a step and an iteration share once the codebook's arrays are in place:
    // the step's split and assignment or the iteration's assignment, the update,
    // the errors, the codebook's pixels and the links.
    void AssignUpdateMeasure(CSnapshot& snapshot, bool bIteration, class CProgress& progress);
    void OnRunTimer();
    // Undo starts again from the state before the first step kept.
    void ForgetSteps();
    void KeepUndoBase();

    // nHalf: how far on from a point's entry its displaced copy lies (0: no copy).
    void AssignPoints(CStepSearch& search, std::int32_t nHalf);
    template <class T = char> CStepAllocator<T> StepAllocator() const {
        return CStepAllocator<T>(&m_stepMemory);
    }
    // The points the links may cover: the count, bounded by the array.
    std::size_t PointsInUse() const;
    bool IsLinkOrderCurrent() const;
    // The points grouped by entry, in the points' order within an entry.
    void BuildLinkOrder(CStepArray<std::int32_t>& order) const;
    // The same order from the counts UpdateCentroids made over nParts parts of the
    // points, each part placed on a thread of its own; the points in use all.
    void BuildLinkOrder(CStepArray<std::int32_t>& order, const CStepArray<std::int32_t>& counts,
                        std::size_t nParts) const;
    // Every entry's mean from its own points, in one pass over the points: the same
    // sums in the same order as UpdateCentroid for each entry in turn. Tells the
    // search which entries moved. Keeps in counts each entry's count of points before
    // each of nParts parts of the points but the first, then in all (none for
    // nParts 0).
    void UpdateCentroids(CStepSearch& search, CStepArray<std::int32_t>& counts, std::size_t nParts);
    // Where part t of nParts of n points ends.
    static std::size_t PartEnd(std::size_t n, std::size_t t, std::size_t nParts) {
        return n / nParts * (t + 1) + std::min(n % nParts, t + 1);
    }

    // An image or a sound read from the file's start; false, nothing read, for other files.
    bool ReadSignal(std::istream& in, const std::string& strPath);

    bool m_bExhaustive = false;
    bool m_bMeasureSquares = true;
    // Rows of every step run; those beyond the current step are left from before
    // the step count went back, and each new step replaces them.
    CurveData m_curve;

    // What Undo replays from: the experiment as it was before the first step since it
    // began or was opened (every array whole, the assignments), and the random
    // source's state before each step or iteration since: a few bytes each beyond that.
    struct CUndoBase {
        bool bKept = false;
        CStepCounts counts;
        CCodebookArrays arrays; // in the library's memory
        std::vector<std::int32_t> assigned;
    };
    CUndoBase m_undoBase;
    std::vector<COperation> m_operations;
    // What Undo puts back of an edit by hand: the experiment as it was before it,
    // with the record of steps it had and the random source's state.
    struct CHandEdit {
        CExperimentState state; // in the library's memory
        CUndoBase undoBase;
        std::vector<COperation> operations;
        std::uint32_t nRandomState = 0;
        CurveData curve;
    };
    std::vector<CHandEdit> m_handEdits;
    CHandEdit KeepHandEdit() const;
    void UndoHandEdit();
    // After an edit: the errors measured again, the links rebuilt, the views told.
    void AfterHandEdit();
    std::int32_t m_nDragEntry = -1;
    std::optional<CHandEdit> m_dragBefore;

    const CSessionSettings* m_pSettings = &CSessionSettings::Defaults();
    bool m_bRunning = false;
    bool m_bStepPending = false;
    bool m_bRunLbg = false;
    // The message boxes opened so far as the run's last step ended.
    unsigned m_nRunMessages = 0;
    // Last, so that it goes first: no call reaches a document half destroyed.
    CTimer m_runTimer{[this] { OnRunTimer(); }};
};

// The stored form (experiment/files/ExperimentFile.h) as the document reads and
// writes it: within the document's bounds (CLobuDoc::StoredBounds), from and to its
// arrays.
namespace ExperimentFile {
Result Read(std::istream& in, std::uint64_t nMaxPoints, Stored& stored);
bool ReadFile(const std::string& path, std::uint64_t nMaxPoints, bool& bExperiment, Stored& stored,
              std::vector<FPoint>& points, SignalSource::Signal& signal, std::string& error);
// Writes the document's experiment with the random source's state nRandom, its
// arrays where they lie. A document without an experiment is its construction
// state: it writes nothing.
void Write(const CExperimentState& doc, std::uint32_t nRandom, std::ostream& out);
// Makes the document hold the stored experiment, whole or not at all, and seeds the
// random source with its state.
void Apply(Stored&& stored, CLobuDoc& doc);
} // namespace ExperimentFile
