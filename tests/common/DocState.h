// Puts a document in the middle of an experiment with its pixels set by hand,
// for tests of what the view draws.
#pragma once

#include <cstdint>
#include <vector>

#include "experiment/lobuDoc.h"

struct PointSpec {
    CPoint pix;
    std::int32_t nCentroid;
};

inline void SetState(CLobuDoc& doc, const std::vector<PointSpec>& points,
                     const std::vector<CPoint>& centroids) {
    doc.m_bExperiment = true;
    doc.m_nPoints = static_cast<std::int32_t>(points.size());
    doc.m_pPoints.assign(points.size(), FPoint{});
    doc.m_pPointPix.clear();
    for (std::size_t j = 0; j < points.size(); ++j) {
        doc.m_pPoints[j].nCentroid = points[j].nCentroid;
        doc.m_pPointPix.push_back(points[j].pix);
    }
    doc.m_nCentroids = static_cast<std::int32_t>(centroids.size());
    doc.m_pCentroidPix.assign(centroids.begin(), centroids.end());
    doc.m_pCodebook.assign(centroids.size(), FPoint{});
    doc.m_pPrevCodebook.assign(centroids.size(), FPoint{});
}
