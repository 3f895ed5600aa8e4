#include "experiment/NearestIndex.h"

std::int32_t ExhaustiveNearest(const FPoint* pEntries, std::int32_t nEntries, float x, float y) {
    float best = kSingleSentinel;
    std::int32_t nBest = -1;
    for (std::int32_t k = 0; k < nEntries; ++k) {
        const float d = SingleDistance(x, y, pEntries[k].x, pEntries[k].y);
        if (d < best) {
            best = d;
            nBest = k;
        }
    }
    return nBest;
}

double ExhaustiveNearestDistance(const FPoint* pEntries, std::int32_t nEntries, float x, float y) {
    double nearest = kDoubleSentinel;
    for (std::int32_t k = 0; k < nEntries; ++k) {
        const double d = DoubleDistance(x, y, pEntries[k].x, pEntries[k].y);
        if (d < nearest)
            nearest = d;
    }
    return nearest;
}

// Interim: the grid comes next; until then the index answers by scanning.
void CNearestIndex::Build(const FPoint* pEntries, std::int32_t nEntries) {
    m_nEntries = nEntries;
    m_x.resize(nEntries);
    m_y.resize(nEntries);
    for (std::int32_t k = 0; k < nEntries; ++k) {
        m_x[k] = pEntries[k].x;
        m_y[k] = pEntries[k].y;
    }
}

std::int32_t CNearestIndex::FindNearest(float x, float y) const {
    float best = kSingleSentinel;
    std::int32_t nBest = -1;
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const float d = SingleDistance(x, y, m_x[k], m_y[k]);
        if (d < best) {
            best = d;
            nBest = k;
        }
    }
    return nBest;
}

double CNearestIndex::NearestDistance(float x, float y) const {
    double nearest = kDoubleSentinel;
    for (std::int32_t k = 0; k < m_nEntries; ++k) {
        const double d = DoubleDistance(x, y, m_x[k], m_y[k]);
        if (d < nearest)
            nearest = d;
    }
    return nearest;
}

void CNearestIndex::Locate(float, float, std::int32_t& cx, std::int32_t& cy) const { cx = cy = 0; }
