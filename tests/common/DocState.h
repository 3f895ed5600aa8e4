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

// The pixels are where the view draws at its own size: each point and entry is put
// in the plane of an area nWidth x nHeight so that the view maps it there.
inline void SetState(CLobuDoc& doc, const std::vector<PointSpec>& points,
                     const std::vector<CPoint>& centroids, std::int32_t nWidth = 100,
                     std::int32_t nHeight = 100) {
    auto plane = [nHeight](CPoint pix) {
        return FPoint{static_cast<float>(pix.x), static_cast<float>(nHeight - pix.y), 0};
    };
    doc.m_bExperiment = true;
    doc.m_nAreaWidth = nWidth;
    doc.m_nAreaHeight = nHeight;
    doc.m_nPoints = static_cast<std::int32_t>(points.size());
    doc.m_pPoints.assign(points.size(), FPoint{});
    doc.m_pPointPix.clear();
    for (std::size_t j = 0; j < points.size(); ++j) {
        doc.m_pPoints[j] = plane(points[j].pix);
        doc.m_pPoints[j].nCentroid = points[j].nCentroid;
        doc.m_pPointPix.push_back(points[j].pix);
    }
    doc.m_nCentroids = static_cast<std::int32_t>(centroids.size());
    doc.m_pCentroidPix.assign(centroids.begin(), centroids.end());
    doc.m_pCodebook.assign(centroids.size(), FPoint{});
    for (std::size_t k = 0; k < centroids.size(); ++k)
        doc.m_pCodebook[k] = plane(centroids[k]);
    doc.m_pPrevCodebook.assign(centroids.size(), FPoint{});
}
