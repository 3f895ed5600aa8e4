// The floor of a step: what any exact implementation of the step must do, with every
// point's nearest entry given for free. Per step: the split (every entry twice, the
// copy moved a little), the means (one pass over the points adding each to its
// entry's sums) and the error (one pass adding each point's double distance to its
// entry, in the points' order). No search: a point's entry after the split is
// its entry or the copy, picked by its place. Prints each step's milliseconds and
// the peak resident memory.
//   bench_Floor POINTS STEPS
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Point {
    float x, y;
    std::int32_t k;
};

struct Entry {
    float x, y;
};

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_Floor POINTS STEPS\n");
        return 2;
    }
    const auto nPoints = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
    const int nSteps = std::atoi(argv[2]);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Point> points(nPoints);
    for (Point& p : points)
        p = {unit(rng) * 1000.0f, unit(rng) * 700.0f, 0};
    const long nBaseKiB = PeakKiB();
    std::vector<Entry> codebook;
    std::vector<double> sums;
    double dError = 0;
    for (int s = 1; s <= nSteps; ++s) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::size_t nOld = codebook.size();
        if (nOld == 0) {
            codebook.push_back({0, 0});
        } else {
            codebook.resize(2 * nOld);
            for (std::size_t k = 0; k < nOld; ++k)
                codebook[nOld + k] = {codebook[k].x + 0.01f, codebook[k].y + 0.01f};
            for (std::size_t j = 0; j < nPoints; ++j)
                points[j].k += static_cast<std::int32_t>((j & 1) * nOld);
        }
        const std::size_t nEntries = codebook.size();
        sums.assign(3 * nEntries, 0.0);
        for (const Point& p : points) {
            double* const pSum = sums.data() + 3 * static_cast<std::size_t>(p.k);
            pSum[0] += p.x;
            pSum[1] += p.y;
            pSum[2] += 1;
        }
        for (std::size_t k = 0; k < nEntries; ++k)
            if (sums[3 * k + 2] > 0)
                codebook[k] = {static_cast<float>(sums[3 * k] / sums[3 * k + 2]),
                               static_cast<float>(sums[3 * k + 1] / sums[3 * k + 2])};
        dError = 0;
        for (const Point& p : points) {
            const Entry& c = codebook[static_cast<std::size_t>(p.k)];
            const double dx = static_cast<double>(p.x) - c.x, dy = static_cast<double>(p.y) - c.y;
            dError += std::sqrt(dx * dx + dy * dy);
        }
        const double dMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("step %d: %zu entries, %.3f ms, error %.6f\n", s, nEntries, dMs,
                    dError / static_cast<double>(nPoints));
    }
    std::printf("peak %ld KiB, %ld KiB beyond the points\n", PeakKiB(), PeakKiB() - nBaseKiB);
    return 0;
}
