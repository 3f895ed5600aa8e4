#include "view/CellsPicture.h"

#include <algorithm>
#include <numeric>

#include "experiment/search/NearestIndex.h"
#include "framework/DC.h"

// Pale tints of distinct hues: none near white, black, red or the links' blue.
const COLORREF CCellsPicture::kPalette[kPaletteSize] = {
    RGB(255, 236, 160), // butter
    RGB(184, 220, 255), // sky
    RGB(196, 238, 184), // mint
    RGB(255, 204, 222), // rose
    RGB(222, 206, 252), // lavender
    RGB(255, 216, 176), // peach
    RGB(176, 236, 230), // aqua
    RGB(226, 226, 206), // stone
};

float CCellsPicture::CentreX(std::int32_t col) {
    return static_cast<float>(static_cast<double>(col) + 0.5);
}

// Rows count downwards while y grows upwards. With nHeight 100, row 0 gives 100.5 and row 99 gives
// 1.5. The subtraction is done in 64 bits so it cannot overflow.
float CCellsPicture::CentreY(std::int32_t row, std::int32_t nHeight) {
    return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(nHeight) - row) + 0.5);
}

void CCellsPicture::Compute(const FPoint* pEntries, std::int32_t nEntries, std::int32_t nWidth,
                            std::int32_t nHeight) {
    Compute(pEntries, nEntries, nWidth, nHeight, CPlaneMapping(std::max(nHeight, 0)));
}

void CCellsPicture::Compute(const FPoint* pEntries, std::int32_t nEntries, std::int32_t nWidth,
                            std::int32_t nHeight, const CPlaneMapping& mapping) {
    m_nWidth = std::max(nWidth, 0);
    m_nHeight = std::max(nHeight, 0);
    const std::size_t nPixels = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    m_entry.assign(nPixels, -1);
    if (nEntries > 0 && nPixels > 0) {
        CNearestIndex index;
        index.Build(pEntries, nEntries);
        // Neighbouring pixels mostly share their entry: the left and upper answers
        // are hints, which shorten the search and never change its answer.
        const std::size_t w = static_cast<std::size_t>(m_nWidth);
        std::size_t i = 0;
        for (std::int32_t row = 0; row < m_nHeight; ++row) {
            const float y = mapping.PlaneY(row);
            for (std::int32_t col = 0; col < m_nWidth; ++col, ++i)
                m_entry[i] = index.FindNearest(mapping.PlaneX(col), y, col > 0 ? m_entry[i - 1] : -1,
                                               row > 0 ? m_entry[i - w] : -1);
        }
    }
    ColourCells(nEntries);
}

namespace {

// An entry that wins no pixel, and a pixel that no entry wins, have no cell.
constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

// The cells' neighbours: those of cell v are adj[first[v]] to adj[first[v + 1] - 1].
struct CAdjacency {
    std::vector<std::uint32_t> first, adj;
    std::size_t CellCount() const { return first.size() - 1; }
};

// The pairs of different cells that neighbouring pixels belong to, each once and
// sorted, as (lesser << 32 | greater).
std::vector<std::uint64_t> EdgesBetween(const std::vector<std::uint32_t>& ids, std::size_t w) {
    std::vector<std::uint64_t> edges;
    auto edge = [&](std::uint32_t a, std::uint32_t b) {
        if (a == b || a == kNoCell || b == kNoCell)
            return;
        const std::uint64_t key = a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
        if (edges.empty() || edges.back() != key)
            edges.push_back(key);
    };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if ((i + 1) % w != 0)
            edge(ids[i], ids[i + 1]);
        if (i + w < ids.size())
            edge(ids[i], ids[i + w]);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

CAdjacency AdjacencyOf(const std::vector<std::uint64_t>& edges, std::uint32_t nCells) {
    CAdjacency g;
    g.first.assign(nCells + 1, 0);
    g.adj.resize(2 * edges.size());
    for (std::uint64_t e : edges) {
        ++g.first[(e >> 32) + 1];
        ++g.first[(e & 0xFFFFFFFFu) + 1];
    }
    std::partial_sum(g.first.begin(), g.first.end(), g.first.begin());
    std::vector<std::uint32_t> fill(g.first.begin(), g.first.end() - 1);
    for (std::uint64_t e : edges) {
        const auto a = static_cast<std::uint32_t>(e >> 32), b = static_cast<std::uint32_t>(e & 0xFFFFFFFFu);
        g.adj[fill[a]++] = b;
        g.adj[fill[b]++] = a;
    }
    return g;
}

// The cells in smallest-last order (bucket sort by remaining degree, Batagelj and
// Zaversnik).
std::vector<std::uint32_t> SmallestLast(const CAdjacency& g) {
    const std::size_t n = g.CellCount();
    std::vector<std::uint32_t> deg(n), pos(n), vert(n);
    std::uint32_t maxDeg = 0;
    for (std::size_t v = 0; v < n; ++v) {
        deg[v] = g.first[v + 1] - g.first[v];
        maxDeg = std::max(maxDeg, deg[v]);
    }
    std::vector<std::uint32_t> bin(maxDeg + 2, 0);
    for (std::size_t v = 0; v < n; ++v)
        ++bin[deg[v] + 1];
    std::partial_sum(bin.begin(), bin.end(), bin.begin());
    for (std::size_t v = 0; v < n; ++v) {
        pos[v] = bin[deg[v]]++;
        vert[pos[v]] = static_cast<std::uint32_t>(v);
    }
    for (std::size_t d = maxDeg + 1; d > 0; --d)
        bin[d] = bin[d - 1];
    bin[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = vert[i];
        for (std::uint32_t k = g.first[v]; k < g.first[v + 1]; ++k) {
            const std::uint32_t u = g.adj[k];
            if (deg[u] > deg[v]) {
                const std::uint32_t du = deg[u], pu = pos[u], pw = bin[du], wv = vert[pw];
                if (u != wv) {
                    pos[u] = pw;
                    vert[pu] = wv;
                    pos[wv] = pu;
                    vert[pw] = u;
                }
                ++bin[du];
                --deg[u];
            }
        }
    }
    return vert;
}

// Each cell's colour, the cells coloured from the last of order to the first.
std::vector<int> ColourInOrder(const CAdjacency& g, const std::vector<std::uint32_t>& order) {
    constexpr int kColours = CCellsPicture::kPaletteSize;
    std::vector<int> colour(g.CellCount(), -1);
    std::size_t used[kColours] = {};
    for (std::size_t i = order.size(); i-- > 0;) {
        const std::uint32_t v = order[i];
        std::size_t taken[kColours] = {};
        for (std::uint32_t k = g.first[v]; k < g.first[v + 1]; ++k)
            if (colour[g.adj[k]] >= 0)
                ++taken[colour[g.adj[k]]];
        // A free colour, least used so far; with none free, the rarest among the neighbours.
        int best = -1;
        for (int c = 0; c < kColours; ++c)
            if (taken[c] == 0 && (best < 0 || used[c] < used[best]))
                best = c;
        if (best < 0)
            best = static_cast<int>(std::min_element(taken, taken + kColours) - taken);
        colour[v] = best;
        ++used[best];
    }
    return colour;
}

} // namespace

// Cells that share a pixel edge get different colours. The cells' adjacency is
// (nearly) planar, so colouring them smallest-last needs no more than six; a free
// colour least used so far keeps the picture from being mostly one tint.
void CCellsPicture::ColourCells(std::int32_t nEntries) {
    std::uint32_t nCells = 0;
    const std::vector<std::uint32_t> ids = NumberCells(nEntries, nCells);
    const CAdjacency adjacency = AdjacencyOf(EdgesBetween(ids, static_cast<std::size_t>(m_nWidth)), nCells);
    m_colour = ColourInOrder(adjacency, SmallestLast(adjacency));
    TintPixels(ids);
}

// Compact numbers for the entries that win a pixel, in order of appearance: each
// pixel's cell, and how many cells there are.
std::vector<std::uint32_t> CCellsPicture::NumberCells(std::int32_t nEntries, std::uint32_t& nCells) {
    m_idOf.assign(static_cast<std::size_t>(std::max(nEntries, 0)), kNoCell);
    std::uint32_t n = 0;
    std::vector<std::uint32_t> ids(m_entry.size(), kNoCell);
    for (std::size_t i = 0; i < m_entry.size(); ++i) {
        const std::int32_t e = m_entry[i];
        if (e < 0)
            continue;
        std::uint32_t& id = m_idOf[static_cast<std::size_t>(e)];
        if (id == kNoCell)
            id = n++;
        ids[i] = id;
    }
    nCells = n;
    return ids;
}

void CCellsPicture::TintPixels(const std::vector<std::uint32_t>& ids) {
    m_pixelColour.assign(ids.size(), -1);
    m_bAllTinted = true;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != kNoCell)
            m_pixelColour[i] = static_cast<std::int8_t>(m_colour[ids[i]]);
        else
            m_bAllTinted = false;
    }
}

int CCellsPicture::ColourOf(std::int32_t nEntry) const {
    if (nEntry < 0 || static_cast<std::size_t>(nEntry) >= m_idOf.size() ||
        m_idOf[static_cast<std::size_t>(nEntry)] == kNoCell)
        return -1;
    return m_colour[m_idOf[static_cast<std::size_t>(nEntry)]];
}

// There is no range check: col and row must lie inside the computed area.
int CCellsPicture::ColourAt(std::int32_t col, std::int32_t row) const {
    return m_pixelColour[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nWidth) +
                         static_cast<std::size_t>(col)];
}

void CCellsPicture::Draw(CDC* pDC) const {
    // Where every pixel has a tint the surface may take them as one picture.
    if (m_bAllTinted && !m_pixelColour.empty() &&
        pDC->DrawPalettePicture(0, 0, m_nWidth, m_nHeight,
                                reinterpret_cast<const std::uint8_t*>(m_pixelColour.data()), kPalette,
                                kPaletteSize))
        return;
    for (int c = 0; c < kPaletteSize; ++c) {
        CPen pen(PS_SOLID, 1, kPalette[c]);
        CPen* pOldPen = nullptr;
        for (std::int32_t row = 0; row < m_nHeight; ++row) {
            const std::int8_t* line =
                m_pixelColour.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nWidth);
            for (std::int32_t col = 0; col < m_nWidth;) {
                if (line[col] != c) {
                    ++col;
                    continue;
                }
                std::int32_t end = col + 1;
                while (end < m_nWidth && line[end] == c)
                    ++end;
                // The pen is selected at the first run of its colour, so a colour that does not
                // occur leaves the surface untouched.
                if (!pOldPen)
                    pOldPen = pDC->SelectObject(&pen);
                pDC->MoveTo(col, row);
                // end is one past the run: columns 2 to 4 are drawn from 2 to 5.
                pDC->LineTo(end, row);
                col = end;
            }
        }
        // The old pen goes back before this one is destroyed at the end of the pass.
        if (pOldPen)
            pDC->SelectObject(pOldPen);
    }
}
