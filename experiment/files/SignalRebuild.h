// A signal rebuilt from the codebook: each pair coded by its nearest entry as the
// error's search finds it (least double-precision distance, the lowest index on a
// tie) and decoded as that entry's coordinates taken back to levels. Holds no Qt:
// the window's panel and lobu-run share it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/SignalSource.h"

namespace SignalRebuild {

struct Rebuilt {
    // The levels (grey levels, or 16-bit samples) in the signal's order: an image's
    // row by row over its even width, a sound's one after another.
    std::vector<std::int32_t> original, rebuilt;
    // The coded part of an image: its width less an odd last column.
    std::int32_t nWidth = 0, nHeight = 0;
    double dMse = 0;
    // An image's PSNR, 10 log10(255^2 / MSE); a sound's SNR, 10 log10(sum of the
    // squared samples / sum of the squared differences); in dB, infinite for a
    // signal rebuilt without a difference.
    double dDecibels = 0;
};

// Each point's entry by the error's search over entries 0 to nEntries - 1; a point
// that no entry comes nearer to than the sentinel keeps its own entry.
std::vector<std::int32_t> Code(const SignalSource::Signal& signal, const std::vector<FPoint>& points,
                               const FPoint* pCodebook, std::int32_t nEntries);

// The signal and its rebuilding; false without a signal or a codebook. The points
// and entries are taken back from the plotting area through the fit, when there is one.
bool Rebuild(const SignalSource::Signal& signal, const std::vector<FPoint>& points, const FPoint* pCodebook,
             std::int32_t nEntries, const std::optional<DataFit::Mapping>& fit, Rebuilt& out);

// The bits a level of the signal carries, what its compression is told against: 8 for
// an image's grey levels; for a sound, 8 where every sample is a multiple of 256 (an
// 8-bit sound, its samples scaled by 256), else 16.
std::int32_t LevelBits(SignalSource::Kind kind, const std::vector<std::int32_t>& original);

// The figure of a rebuilding from its levels: PSNR for images, SNR for sounds.
double Decibels(SignalSource::Kind kind, const std::vector<std::int32_t>& original,
                const std::vector<std::int32_t>& rebuilt, double& dMse);

} // namespace SignalRebuild
