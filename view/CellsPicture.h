// The codebook's cells: each pixel of the plotting area tinted by the entry nearest
// to it, in light colours where neighbouring cells differ, drawn under the view's
// layers. No Qt: it draws through the framework's drawing surface.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/FPoint.h"
#include "framework/AfxTypes.h"
#include "view/PlaneMapping.h"

class CDC;

class CCellsPicture {
public:
    // Light enough that black points, red entries and blue links stay readable.
    static constexpr int kPaletteSize = 8;
    static const COLORREF kPalette[kPaletteSize];

    // The plane point a pixel stands for. The view draws a point at column trunc(x)
    // and row nHeight - trunc(y), so pixel (col, row) holds the points with x in
    // [col, col + 1) and y in [nHeight - row, nHeight - row + 1): their middle.
    static float CentreX(std::int32_t col);
    static float CentreY(std::int32_t row, std::int32_t nHeight);

    // Labels every pixel of a nWidth x nHeight plotting area with the entry the
    // assignment would pick for its centre (-1: none, or no entries at all).
    void Compute(const FPoint* pEntries, std::int32_t nEntries, std::int32_t nWidth, std::int32_t nHeight);
    // The same for the plane as the view maps it: each pixel labelled by the entry
    // nearest to the plane point at its centre.
    void Compute(const FPoint* pEntries, std::int32_t nEntries, std::int32_t nWidth, std::int32_t nHeight,
                 const CPlaneMapping& mapping);

    std::int32_t GetWidth() const { return m_nWidth; }
    std::int32_t GetHeight() const { return m_nHeight; }
    std::int32_t EntryAt(std::int32_t col, std::int32_t row) const {
        return m_entry[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nWidth) +
                       static_cast<std::size_t>(col)];
    }
    // Palette indexes: of an entry that wins at least one pixel, and of a pixel; -1 for none.
    int ColourOf(std::int32_t nEntry) const;
    int ColourAt(std::int32_t col, std::int32_t row) const;

    // Fills the plotting area: one run of pixels per line, colour after colour.
    void Draw(CDC* pDC) const;

private:
    void ColourCells(std::int32_t nEntries);
    // Its first and last stages; the colouring between them is the cells' own.
    std::vector<std::uint32_t> NumberCells(std::int32_t nEntries, std::uint32_t& nCells);
    void TintPixels(const std::vector<std::uint32_t>& ids);

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::vector<std::int32_t> m_entry;      // per pixel, row by row
    std::vector<std::uint32_t> m_idOf;      // per entry: its cell's number, or none
    std::vector<int> m_colour;              // per cell
    std::vector<std::int8_t> m_pixelColour; // per pixel
    bool m_bAllTinted = false;              // no pixel without a colour
};
