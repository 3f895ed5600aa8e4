// How a codebook starts: by splitting from the mean (the classic way, steps from an
// empty codebook), with K points of the data drawn at random, by k-means++, or by
// hand. The draws come from the program's generator on a state of the caller's,
// exact to the bit as docs/starts-and-distributions.md writes them down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "experiment/FPoint.h"

namespace CodebookStart {

enum class Kind { Split, Random, KMeansPlusPlus, Hand };

// The name as the command line and the stored file give it.
const char* NameOf(Kind kind);
std::optional<Kind> KindNamed(std::string_view name);

// An index from 0 to n-1: four draws r1..r4 make R = r1 2^45 + r2 2^30 + r3 2^15
// + r4, a 60-bit number, and the index is floor(R n / 2^60), exact in integers.
std::uint64_t DrawIndex(std::uint64_t n, std::uint32_t& state);
// A number in [0, 1 - 2^-53]: the top 53 bits of the 60 that four draws make, over 2^53.
double DrawFraction(std::uint32_t& state);

// K entries at K different points of the data, in the order drawn (the first K
// of a shuffle that stops there). 1 <= K <= points.size().
std::vector<FPoint> RandomPoints(const std::vector<FPoint>& points, std::size_t nEntries,
                                 std::uint32_t& state);
// k-means++: the first entry at a point drawn as RandomPoints draws, each next
// one at a point drawn with probability proportional to its squared distance to
// the nearest entry so far. 1 <= K <= points.size().
std::vector<FPoint> KMeansPlusPlus(const std::vector<FPoint>& points, std::size_t nEntries,
                                   std::uint32_t& state);

} // namespace CodebookStart
