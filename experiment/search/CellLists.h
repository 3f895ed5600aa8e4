// Many points, few entries: a grid over the points' box whose every cell lists the
// entries that can be nearest to some point of it. A point then measures its
// cell's few entries, several at a time, instead of searching the index; a step of
// a million points asks some two million such questions of a few thousand entries.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/memory/StepMemory.h"
#include "experiment/search/NearestIndex.h"

class CCellLists {
public:
    // Which distance the lists are made for: the assignment's (single precision,
    // ties to the lowest index) or the error's (double precision).
    enum class Rule { Single, Double };
    // The points' box: finite bounds, min at most max.
    struct CBox {
        float minX, maxX, minY, maxY;
    };
    // The finite points' box; false when no point is finite.
    static bool BoxOf(const FPoint* pPoints, std::size_t nPoints, int nThreads, CBox& box);
    // Whether lists pay for so many points over so many entries, and for how many cells.
    static std::int32_t CellsFor(std::size_t nPoints, std::int32_t nEntries);

    // The box kept from step to step by the document: its points do not move while
    // an experiment runs. Only a hint (any box gives the same answers, a wrong one
    // more slowly), so it is keyed on the array as well as forgotten where the
    // points change.
    struct CBoxMemo {
        const FPoint* pData = nullptr;
        std::size_t nPoints = 0;
        bool bFinite = false;
        CBox box{};
        void Forget() { *this = CBoxMemo(); }
    };

    // Lists kept in pMemory when given; it must outlive them.
    explicit CCellLists(CStepMemory* pMemory = nullptr)
        : m_cells(CStepAllocator<CCell>(pMemory)), m_xy(CStepAllocator<float>(pMemory)),
          m_k(CStepAllocator<std::int32_t>(pMemory)) {}

    // Lists for about nCells cells over box, of the entries index holds (built over
    // pEntries, unchanged since). index must outlive the lists: points outside the
    // box, and those in a cell whose list would be long, are its to answer.
    void Build(const CNearestIndex& index, const FPoint* pEntries, Rule rule, const CBox& box,
               std::int32_t nCells, int nThreads);

    // As CNearestIndex::FindNearest (lists made for Rule::Single).
    std::int32_t FindNearest(float x, float y, std::int32_t nHint1 = -1, std::int32_t nHint2 = -1) const;
    // As CNearestIndex::NearestDistance (lists made for Rule::Double).
    double NearestDistance(float x, float y, std::int32_t nHint = -1) const;
    // The same over n points: each assigned its nearest entry (a point that none
    // comes nearer to than the sentinel keeps its own; its entry of the last step
    // and that entry's copy, nHalf further on, are the hints), or each point's
    // distance to the nearest into pOut.
    void Assign(FPoint* pPoints, std::size_t n, std::int32_t nHalf) const;
    void Distances(const FPoint* pPoints, std::size_t n, double* pOut) const;
    // total with each point's distance added in the points' order.
    double AddDistances(const FPoint* pPoints, std::size_t n, double dTotal) const;
    // With each point's distance, the square ExhaustiveNearestSquare gives it (lists
    // made for Rule::Double): into pOut as pairs, or added to the totals in order.
    void DistancesAndSquares(const FPoint* pPoints, std::size_t n, double* pOut) const;
    void AddDistancesAndSquares(const FPoint* pPoints, std::size_t n, double& dTotal, double& dSquares) const;

    // Lists built from now on are measured four lanes at a time with AVX2 where the
    // processor has it (the default), or never (false): for tests of both paths.
    static void SetWideLanes(bool bWide);
    static bool HasWideLanes();

    // For tests: the cells left to the index.
    std::int32_t GetUnlistedCount() const { return m_nUnlisted; }
    // Whether these lists are measured four lanes at a time.
    bool IsWide() const { return m_bWide; }

    // A list is never longer than this; a cell that would need more is the index's.
    static constexpr std::int32_t kMaxList = 32;
    // Lists are padded to whole groups of this many, with entries that never win.
    static constexpr std::int32_t kGroup = 4;

private:
    // Each column's and row's floats as [lo, hi]; the lists of one row of cells.
    struct CBounds;
    struct CRowLists;
    // The stages of Build, in order.
    void ShapeCells(std::int32_t nCells);
    CBounds CellBounds() const;
    std::vector<CRowLists> ListRows(const CNearestIndex& index, const FPoint* pEntries, const CBounds& bounds,
                                    int nThreads);
    void JoinRows(const std::vector<CRowLists>& rows);

    std::int32_t CellOf(float x, float y) const;
    template <class Quick>
    std::int32_t FindWith(Quick quick, float x, float y, std::int32_t nHint1, std::int32_t nHint2) const;
    template <class Least> double DistanceWith(Least leastSquare, float x, float y, std::int32_t nHint) const;
    template <class Sums>
    double SquareWith(Sums sumsOf, float x, float y, std::int32_t nHint, double& dDistance) const;
    void DistancesAndSquaresWide(const FPoint* pPoints, std::size_t n, double* pOut) const;
    void AddDistancesAndSquaresWide(const FPoint* pPoints, std::size_t n, double& dTotal,
                                    double& dSquares) const;
    std::int32_t FindWide(float x, float y, std::int32_t nHint1, std::int32_t nHint2) const;
    double DistanceWide(float x, float y, std::int32_t nHint) const;
    void AssignWide(FPoint* pPoints, std::size_t n, std::int32_t nHalf) const;
    void DistancesWide(const FPoint* pPoints, std::size_t n, double* pOut) const;
    double AddDistancesWide(const FPoint* pPoints, std::size_t n, double dTotal) const;
    // The assignment's answer from a list's sums and their least, the exact way.
    std::int32_t Settle(const double* sums, std::size_t n, double least, std::int32_t nFirst) const;
    std::int32_t ColumnOf(float x) const;
    std::int32_t RowOf(float y) const;

    const CNearestIndex* m_pIndex = nullptr;
    const FPoint* m_pEntries = nullptr;
    std::int32_t m_nEntries = 0;
    Rule m_rule = Rule::Single;
    CBox m_box{};
    std::int32_t m_nCols = 0, m_nRows = 0;
    float m_scaleX = 0, m_scaleY = 0, m_lastCol = 0, m_lastRow = 0;
    bool m_bWide = false;
    std::int32_t m_nUnlisted = 0;
    // Per cell, where its list starts in the arrays below and its length (padded);
    // -1 for a cell left to the index.
    struct CCell {
        std::int32_t nFirst, nCount;
    };
    CStepArray<CCell> m_cells;
    // The lists: each in index order, padded with NaN positions. Positions by
    // groups, the group's x then its y, so that a group is one load of each.
    CStepArray<float> m_xy;
    CStepArray<std::int32_t> m_k;
};
