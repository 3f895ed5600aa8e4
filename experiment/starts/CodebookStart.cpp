/*
 * Chooses a codebook's first entries among the data points, either by a shuffle cut short or one
 * by one with weights that favour points far from the entries chosen so far, and translates the
 * kinds of start to and from their names. Randomness comes through Draw60, which advances the
 * caller's state by four generator steps, so the order and number of draws decide the result and
 * must stay as they are for a seed to repeat it.
 */
#include "experiment/starts/CodebookStart.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "experiment/Random.h"

namespace CodebookStart {

namespace {

constexpr struct {
    Kind kind;
    const char* pszName;
} kNames[] = {{Kind::Split, "split"},
              {Kind::Random, "random"},
              {Kind::KMeansPlusPlus, "kmeans++"},
              {Kind::Hand, "hand"}};

std::uint64_t Draw60(std::uint32_t& state) {
    std::uint64_t r = 0;
    for (int i = 0; i < 4; ++i)
        r = (r << 15) | static_cast<std::uint64_t>(NextRandomOf(state));
    return r;
}

// Takes over the coordinates alone; whatever else a point carries stays at its default in the
// entry.
FPoint EntryAt(const FPoint& p) {
    FPoint e;
    e.x = p.x;
    e.y = p.y;
    return e;
}

// Widened before subtracting, so the difference is not first rounded to single precision.
double SquaredDistance(const FPoint& p, const FPoint& e) {
    const double dx = static_cast<double>(p.x) - static_cast<double>(e.x);
    const double dy = static_cast<double>(p.y) - static_cast<double>(e.y);
    return dx * dx + dy * dy;
}

} // namespace

const char* NameOf(Kind kind) {
    for (const auto& n : kNames)
        if (n.kind == kind)
            return n.pszName;
    return "split";
}

std::optional<Kind> KindNamed(std::string_view name) {
    for (const auto& n : kNames)
        if (name == n.pszName)
            return n.kind;
    return std::nullopt;
}

std::uint64_t DrawIndex(std::uint64_t n, std::uint32_t& state) {
    // 60 bits times a 64-bit n need up to 124 bits, hence the wide type. With n = 10 and a draw of
    // 2^59, half the range, the index is 5.
    const auto product = static_cast<unsigned __int128>(Draw60(state)) * n;
    return static_cast<std::uint64_t>(product >> 60);
}

double DrawFraction(std::uint32_t& state) {
    // Dropping 7 of the 60 bits leaves 53, as many as a double holds, so nothing rounds up to 1.
    return static_cast<double>(Draw60(state) >> 7) / 9007199254740992.0; // 2^53
}

std::vector<FPoint> RandomPoints(const std::vector<FPoint>& points, std::size_t nEntries,
                                 std::uint32_t& state) {
    const std::size_t n = points.size();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<FPoint> entries;
    entries.reserve(nEntries);
    // Positions before i are settled and j comes from the rest: with 5 points and i = 2, j is 2, 3
    // or 4. No position is taken twice, though points with equal coordinates can still give equal
    // entries. Asking for more entries than points returns one per point.
    for (std::size_t i = 0; i < nEntries && i < n; ++i) {
        const std::size_t j = i + static_cast<std::size_t>(DrawIndex(n - i, state));
        std::swap(order[i], order[j]);
        entries.push_back(EntryAt(points[order[i]]));
    }
    return entries;
}

std::vector<FPoint> KMeansPlusPlus(const std::vector<FPoint>& points, std::size_t nEntries,
                                   std::uint32_t& state) {
    const std::size_t n = points.size();
    std::vector<FPoint> entries;
    if (n == 0 || nEntries == 0)
        return entries;
    entries.reserve(nEntries);
    entries.push_back(EntryAt(points[static_cast<std::size_t>(DrawIndex(n, state))]));
    // Each point's squared distance to its nearest entry so far.
    std::vector<double> nearest(n);
    for (std::size_t j = 0; j < n; ++j)
        nearest[j] = SquaredDistance(points[j], entries.back());
    while (entries.size() < nEntries) {
        double dTotal = 0;
        for (const double d : nearest)
            dTotal += d;
        std::size_t chosen = 0;
        if (dTotal == 0) {
            // Every point lies on an entry: any point will do, drawn as the first one was.
            chosen = static_cast<std::size_t>(DrawIndex(n, state));
        } else {
            // The first point whose running sum passes the target; a point on an
            // entry adds nothing, so it is never chosen.
            const double dTarget = DrawFraction(state) * dTotal;
            // Distances 0, 4 and 1 with a target of 4.5 give running sums 0, 4 and 5, so the third
            // point is chosen. The comparison is strict so that a target of 0 skips leading points
            // that lie on an entry.
            double dSum = 0;
            chosen = n;
            for (std::size_t j = 0; j < n; ++j) {
                dSum += nearest[j];
                if (dSum > dTarget) {
                    chosen = j;
                    break;
                }
            }
            // The target lies below the total, which the same sums make: never reached.
            if (chosen == n)
                for (std::size_t j = n; j-- > 0;)
                    if (nearest[j] > 0) {
                        chosen = j;
                        break;
                    }
        }
        entries.push_back(EntryAt(points[chosen]));
        // Only the newest entry can bring a point's distance down, so one pass over the points per
        // entry is enough.
        for (std::size_t j = 0; j < n; ++j)
            nearest[j] = std::min(nearest[j], SquaredDistance(points[j], entries.back()));
    }
    return entries;
}

} // namespace CodebookStart
