// The codebook's cells: each pixel labelled by the entry the assignment would pick
// for its centre, neighbouring cells in different colours, drawn as runs.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "experiment/lobuDoc.h"
#include "experiment/search/NearestIndex.h"
#include "framework/DC.h"
#include "view/CellsPicture.h"

namespace {

// The plane point pixel (col, row) stands for, worked out here from the rule
// rather than taken from the picture: its middle, (col + 0.5, height - row + 0.5).
float MiddleX(std::int32_t col) {
    return static_cast<float>(col) + 0.5f;
}
float MiddleY(std::int32_t row, std::int32_t nHeight) {
    return static_cast<float>(nHeight - row) + 0.5f;
}

void ExpectExhaustiveLabels(const CCellsPicture& cells, const std::vector<FPoint>& entries) {
    for (std::int32_t row = 0; row < cells.GetHeight(); ++row)
        for (std::int32_t col = 0; col < cells.GetWidth(); ++col)
            ASSERT_EQ(cells.EntryAt(col, row),
                      ExhaustiveNearest(entries.data(), static_cast<std::int32_t>(entries.size()),
                                        MiddleX(col), MiddleY(row, cells.GetHeight())))
                << "pixel " << col << "," << row;
}

void ExpectNeighboursDiffer(const CCellsPicture& cells) {
    std::map<std::int32_t, int> colourOf;
    for (std::int32_t row = 0; row < cells.GetHeight(); ++row) {
        for (std::int32_t col = 0; col < cells.GetWidth(); ++col) {
            const std::int32_t e = cells.EntryAt(col, row);
            const int c = cells.ColourAt(col, row);
            if (e < 0) {
                EXPECT_EQ(c, -1);
                continue;
            }
            ASSERT_GE(c, 0);
            ASSERT_LT(c, CCellsPicture::kPaletteSize);
            EXPECT_EQ(cells.ColourOf(e), c);
            // One colour a cell.
            EXPECT_EQ(colourOf.emplace(e, c).first->second, c);
            if (col + 1 < cells.GetWidth() && cells.EntryAt(col + 1, row) != e) {
                EXPECT_NE(cells.ColourAt(col + 1, row), c) << "pixel " << col << "," << row;
            }
            if (row + 1 < cells.GetHeight() && cells.EntryAt(col, row + 1) != e) {
                EXPECT_NE(cells.ColourAt(col, row + 1), c) << "pixel " << col << "," << row;
            }
        }
    }
}

TEST(CellsPictureTest, PixelCentreIsWhereThePixelsPointsLie) {
    // The view draws a plane point at CLobuDoc::ToPixel: the centre must map back.
    for (std::int32_t h : {1, 5, 400})
        for (std::int32_t row = 0; row < h; row += std::max(1, h / 7))
            for (std::int32_t col : {0, 1, 17, 639}) {
                EXPECT_EQ(CCellsPicture::CentreX(col), MiddleX(col));
                EXPECT_EQ(CCellsPicture::CentreY(row, h), MiddleY(row, h)) << "h " << h;
                const CPoint px = CLobuDoc::ToPixel({MiddleX(col), MiddleY(row, h), 0}, h);
                EXPECT_EQ(px, CPoint(col, row)) << "h " << h;
            }
}

TEST(CellsPictureTest, TiesGoToTheLowerIndexAsInTheAssignment) {
    // 5 by 5: centres x = 0.5 .. 4.5, y = 5.5 (top row) .. 1.5 (bottom row).
    const std::vector<FPoint> entries = {
        {0.5f, 5.5f, 0},   // the top-left pixel's centre
        {4.5f, 5.5f, 0},   // top-right: the middle column of the top row is equally far
        {0.5f, 5.5f, 0},   // same place as entry 0: never wins
        {2.5f, 1.5f, 0},   // bottom middle
        {200000.0f, 0, 0}, // beyond the search's sentinel from every pixel
    };
    CCellsPicture cells;
    cells.Compute(entries.data(), static_cast<std::int32_t>(entries.size()), 5, 5);
    ExpectExhaustiveLabels(cells, entries);
    EXPECT_EQ(cells.EntryAt(0, 0), 0);
    EXPECT_EQ(cells.EntryAt(2, 0), 0); // tie 0 / 1
    EXPECT_EQ(cells.EntryAt(3, 0), 1);
    EXPECT_EQ(cells.EntryAt(2, 4), 3);
    EXPECT_EQ(cells.ColourOf(2), -1);
    EXPECT_EQ(cells.ColourOf(4), -1);
    ExpectNeighboursDiffer(cells);
}

TEST(CellsPictureTest, RandomCodebooksWithManyTiesAgreeWithTheExhaustiveSearch) {
    std::mt19937 rng(13);
    for (int round = 0; round < 6; ++round) {
        const std::int32_t w = 20 + static_cast<std::int32_t>(rng() % 60);
        const std::int32_t h = 10 + static_cast<std::int32_t>(rng() % 40);
        const std::int32_t n = 1 + static_cast<std::int32_t>(rng() % 200);
        std::vector<FPoint> entries(static_cast<std::size_t>(n));
        for (FPoint& e : entries) {
            // Whole and half coordinates put many pixel centres at equal distances.
            e.x = static_cast<float>(rng() % static_cast<unsigned>(2 * w)) / 2.0f;
            e.y = static_cast<float>(rng() % static_cast<unsigned>(2 * h + 2)) / 2.0f;
        }
        SCOPED_TRACE(round);
        CCellsPicture cells;
        cells.Compute(entries.data(), n, w, h);
        ExpectExhaustiveLabels(cells, entries);
        ExpectNeighboursDiffer(cells);
    }
}

TEST(CellsPictureTest, NoCodebookNoTint) {
    CCellsPicture cells;
    cells.Compute(nullptr, 0, 30, 20);
    CRecordingDC dc;
    cells.Draw(&dc);
    EXPECT_TRUE(dc.records.empty());
    EXPECT_EQ(cells.ColourAt(3, 4), -1);
    cells.Compute(nullptr, 0, 30, -20); // a window lower than its status strip
    EXPECT_EQ(cells.GetHeight(), 0);
}

TEST(CellsPictureTest, DrawsEveryTintedPixelOnceInItsColour) {
    std::mt19937 rng(7);
    std::vector<FPoint> entries(40);
    for (FPoint& e : entries) {
        e.x = static_cast<float>(rng() % 4000) / 100.0f;
        e.y = static_cast<float>(rng() % 3000) / 100.0f;
    }
    CCellsPicture cells;
    cells.Compute(entries.data(), 40, 40, 30);
    CRecordingDC dc;
    cells.Draw(&dc);
    std::vector<int> painted(40 * 30, -1);
    COLORREF pen = 0;
    for (const CRecordingDC::Record& r : dc.records) {
        if (r.op == CRecordingDC::Op::SelectPen)
            pen = r.crPen;
        if (r.op != CRecordingDC::Op::LineTo)
            continue;
        // One-pixel rows: the end point is not drawn.
        ASSERT_EQ(r.nPenWidth, 1);
        ASSERT_EQ(r.from.y, r.pt.y);
        ASSERT_LT(r.from.x, r.pt.x);
        EXPECT_EQ(r.crPen, pen);
        const auto* it =
            std::find(CCellsPicture::kPalette, CCellsPicture::kPalette + CCellsPicture::kPaletteSize, pen);
        ASSERT_NE(it, CCellsPicture::kPalette + CCellsPicture::kPaletteSize);
        for (int x = r.from.x; x < r.pt.x; ++x) {
            ASSERT_EQ(painted[r.pt.y * 40 + x], -1) << "painted twice";
            painted[r.pt.y * 40 + x] = static_cast<int>(it - CCellsPicture::kPalette);
        }
    }
    for (std::int32_t row = 0; row < 30; ++row)
        for (std::int32_t col = 0; col < 40; ++col)
            EXPECT_EQ(painted[row * 40 + col], cells.ColourAt(col, row));
    // The pen the surface had is current again.
    EXPECT_EQ(dc.GetCurrentPen()->m_crColor, RGB(0, 0, 0));
}

} // namespace
