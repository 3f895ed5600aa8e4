/*
 * Produces the sample point sets and handles their textual recipes. A table gives each kind its
 * name, parameter count and defaults; Parse starts from those defaults, overwrites what the text
 * gives and lets Check judge the result, while Describe writes it back. Generate turns a recipe
 * into points, mostly by drawing candidates in the unit square, rejecting those outside the shape
 * and scaling the others to the area. The draws share the caller's state, so adding, dropping or
 * reordering one changes the points that follow.
 */
#include "experiment/starts/Distributions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "experiment/Random.h"
#include "platform/Numbers.h"

namespace Distributions {

namespace {

// One row per kind. The row order is the order Kinds returns, nParameters bounds what Parse
// accepts and Describe writes, and InfoOf falls back on the first row for a kind it does not find.
struct KindInfo {
    Kind kind;
    const char* pszName;
    int nParameters;
    double dFirst, dSecond;
};

// The defaults: three clusters a little apart, a ring as wide as it is far from the
// middle, bars and gaps of one fifth, the textbooks' rho of 0.9, and a Laplacian
// whose tails rarely reach the edge.
constexpr KindInfo kKinds[] = {
    {Kind::Uniform, "uniform", 0, 0, 0},
    {Kind::Gaussians, "gaussians", 2, 3, 0.06},
    {Kind::Annulus, "annulus", 2, 0.25, 0.45},
    {Kind::EShape, "e-shape", 1, 0.2, 0},
    {Kind::Ar1, "ar1", 1, 0.9, 0},
    {Kind::Laplacian, "laplacian", 1, 0.08, 0},
};

const KindInfo& InfoOf(Kind kind) {
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return info;
    return kKinds[0];
}

std::string Number(double v) {
    char buf[32];
    const auto res = Numbers::ToChars(buf, buf + sizeof buf, v);
    return {buf, res.ptr};
}

bool InRange(double v, double lo, double hi, const char* pszWhat, std::string& error) {
    // Written as a positive test so that a NaN, which fails both comparisons, is refused.
    if (v >= lo && v <= hi)
        return true;
    error = std::string(pszWhat) + " must be from " + Number(lo) + " to " + Number(hi) + ", not " + Number(v);
    return false;
}

// The unit square's point on the area: centred, scaled by the smaller side.
FPoint ToArea(double a, double b, double dHalfWidth, double dHalfHeight, double dSide) {
    // On an area of 800 by 600 the side is 600, so a from 0 to 1 maps to x from 100 to 700 and b
    // to y from 0 to 600.
    FPoint p;
    p.x = static_cast<float>(dHalfWidth + dSide * (a - 0.5));
    p.y = static_cast<float>(dHalfHeight + dSide * (b - 0.5));
    return p;
}

bool InUnitSquare(double a, double b) {
    return a >= 0.0 && a <= 1.0 && b >= 0.0 && b <= 1.0;
}

// The normal numbers of the polar method one at a time: the pair's first, then its second.
class CNormalStream {
public:
    explicit CNormalStream(std::uint32_t& state) : m_state(state) {}
    // The polar method yields two numbers at a time; the second is kept for the next call, so the
    // state advances only on every other call.
    double Next() {
        if (m_bHeld) {
            m_bHeld = false;
            return m_dHeld;
        }
        double z1 = 0, z2 = 0;
        GaussianPair(m_state, z1, z2);
        m_dHeld = z2;
        m_bHeld = true;
        return z1;
    }

private:
    // A reference, so the draws advance the caller's state; it must outlive the stream.
    std::uint32_t& m_state;
    double m_dHeld = 0;
    bool m_bHeld = false;
};

// Inside the E: its spine on the left, its three bars of height t; the middle bar
// is shorter, as the letter's is.
bool InEShape(double a, double b, double t) {
    // With t = 0.2 the bars cover b below 0.2, from 0.4 to 0.6 and from 0.8 up, and the spine
    // covers a below 0.2. The point (0.9, 0.5) is outside, since the middle bar ends at 0.875.
    return a < t || b < t || b >= 1.0 - t || (b >= 0.5 - 0.5 * t && b < 0.5 + 0.5 * t && a < 0.875);
}

} // namespace

const char* NameOf(Kind kind) {
    return InfoOf(kind).pszName;
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> v;
        for (const KindInfo& info : kKinds)
            v.push_back(info.kind);
        return v;
    }();
    return kinds;
}

Recipe Defaults(Kind kind) {
    const KindInfo& info = InfoOf(kind);
    return {kind, info.dFirst, info.dSecond};
}

int ParameterCount(Kind kind) {
    return InfoOf(kind).nParameters;
}

bool Check(const Recipe& recipe, std::string& error) {
    error.clear();
    switch (recipe.kind) {
    case Kind::Uniform:
        return true;
    case Kind::Gaussians:
        // The whole-number test comes first and leaves error empty, which is how the branch below
        // tells 2.5 from a count InRange has already reported, such as 20.
        if (recipe.dFirst != std::floor(recipe.dFirst) ||
            !InRange(recipe.dFirst, 1, 16, "the clusters", error)) {
            if (error.empty())
                error = "the clusters must be a whole number, not " + Number(recipe.dFirst);
            return false;
        }
        return InRange(recipe.dSecond, 0.01, 0.25, "the deviation", error);
    case Kind::Annulus:
        if (!InRange(recipe.dFirst, 0, 0.45, "the inner radius", error) ||
            !InRange(recipe.dSecond, 0.05, 0.5, "the outer radius", error))
            return false;
        // Each radius can pass its own range while the ring is empty, as with 0.4 inside and 0.3
        // outside. Generate would then never find a point, so a minimum width is required.
        if (recipe.dSecond - recipe.dFirst < 0.02) {
            error = "the outer radius must exceed the inner one by 0.02 or more";
            return false;
        }
        return true;
    case Kind::EShape:
        return InRange(recipe.dFirst, 0.05, 0.3, "the bar", error);
    case Kind::Ar1:
        return InRange(recipe.dFirst, -0.99, 0.99, "rho", error);
    case Kind::Laplacian:
        return InRange(recipe.dFirst, 0.01, 0.25, "the scale", error);
    }
    return false;
}

std::optional<Recipe> Parse(std::string_view text, std::string& error) {
    error.clear();
    // Without a colon find returns npos, and the name is the whole text.
    const std::string_view name = text.substr(0, text.find(':'));
    const KindInfo* pInfo = nullptr;
    for (const KindInfo& info : kKinds)
        if (name == info.pszName)
            pInfo = &info;
    if (!pInfo) {
        error = "no distribution '" + std::string(name) +
                "' (uniform, gaussians, annulus, e-shape, ar1 or laplacian)";
        return std::nullopt;
    }
    Recipe recipe = Defaults(pInfo->kind);
    double* const params[] = {&recipe.dFirst, &recipe.dSecond};
    std::string_view rest = name.size() < text.size() ? text.substr(name.size() + 1) : std::string_view();
    int nGiven = 0;
    // For "gaussians:5:0.1" the first round stores 5 and the second 0.1; "gaussians:5" stops after
    // one and keeps the default deviation of 0.06. A colon at the end still starts a round with an
    // empty item, so "ar1:" is refused, not read as the default.
    for (bool bMore = name.size() < text.size(); bMore; ++nGiven) {
        const std::size_t colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        bMore = colon != std::string_view::npos;
        rest = bMore ? rest.substr(colon + 1) : std::string_view();
        // Tested before the value is stored, which also keeps the index within the two entries of
        // params.
        if (nGiven >= pInfo->nParameters) {
            error = std::string(pInfo->pszName) + " takes " + std::to_string(pInfo->nParameters) +
                    (pInfo->nParameters == 1 ? " parameter" : " parameters");
            return std::nullopt;
        }
        double v = 0;
        const auto res = Numbers::FromChars(item.data(), item.data() + item.size(), v);
        // The number must use up the whole item, so "0.2x" fails, and infinities and NaN are
        // turned away here, before the range check.
        if (item.empty() || res.ec != std::errc() || res.ptr != item.data() + item.size() ||
            !std::isfinite(v)) {
            error = "'" + std::string(item) + "' is not a number";
            return std::nullopt;
        }
        *params[nGiven] = v;
    }
    if (!Check(recipe, error))
        return std::nullopt;
    return recipe;
}

std::string Describe(const Recipe& recipe) {
    std::string text = NameOf(recipe.kind);
    const int nParameters = ParameterCount(recipe.kind);
    if (nParameters >= 1)
        text += ':' + Number(recipe.dFirst);
    if (nParameters >= 2)
        text += ':' + Number(recipe.dSecond);
    return text;
}

double Uniform01(std::uint32_t& state) {
    // Two separate statements fix which draw comes first; inside one expression the compiler could
    // call them in either order.
    const int r1 = NextRandomOf(state);
    const int r2 = NextRandomOf(state);
    return (static_cast<double>(r1) * 32768.0 + static_cast<double>(r2) + 0.5) / 1073741824.0;
}

double Log(double s) {
    int e = 0;
    double m = std::frexp(s, &e); // s = m 2^e, m in [0.5, 1)
    // Moves m to between about 0.707 and 1.414, around 1, where the series converges fast. For s =
    // 8, frexp gives m = 0.5 and e = 4; this makes them 1 and 3, so t is 0 and the result is 3 log
    // 2.
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // log m = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.1716: the series'
    // terms past the 13th are below the last bit.
    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    double acc = 1.0 / 25.0;
    // Horner's scheme from the smallest term up: acc starts at 1/25, and the loop adds 1/23 down
    // to 1.
    for (int k = 11; k >= 0; --k)
        acc = acc * t2 + 1.0 / static_cast<double>(2 * k + 1);
    constexpr double kLn2 = 0.693147180559945309417;
    return static_cast<double>(e) * kLn2 + 2.0 * t * acc;
}

void GaussianPair(std::uint32_t& state, double& z1, double& z2) {
    double v1 = 0, v2 = 0, s = 0;
    // Keeps only pairs inside the unit circle, about 79 in 100, so the number of generator steps
    // varies from call to call.
    do {
        v1 = 2.0 * Uniform01(state) - 1.0;
        v2 = 2.0 * Uniform01(state) - 1.0;
        s = v1 * v1 + v2 * v2;
    } while (s >= 1.0); // never 0: v1 and v2 are odd multiples of 2^-30
    // s lies between 0 and 1, so its logarithm is negative and the root's argument positive.
    const double f = std::sqrt(-2.0 * Log(s) / s);
    z1 = v1 * f;
    z2 = v2 * f;
}

// The parameters are taken as they come, so a recipe should have passed Check or come from Parse
// or Defaults; the rejection loops rely on shapes that candidates can hit.
std::vector<FPoint> Generate(const Recipe& recipe, std::size_t n, std::int32_t nWidth, std::int32_t nHeight,
                             std::uint32_t& state) {
    std::vector<FPoint> points(n);
    if (recipe.kind == Kind::Uniform) {
        // x is drawn before y for each point, and a draw of 32767 lands exactly on the far edge.
        for (FPoint& p : points) {
            // The product of two integers is exact in double; one rounding for the division.
            p.x = static_cast<float>(static_cast<double>(nWidth) * static_cast<double>(NextRandomOf(state)) /
                                     32767.0);
            p.y = static_cast<float>(static_cast<double>(nHeight) * static_cast<double>(NextRandomOf(state)) /
                                     32767.0);
        }
        return points;
    }
    const double dHalfWidth = 0.5 * static_cast<double>(nWidth);
    const double dHalfHeight = 0.5 * static_cast<double>(nHeight);
    const double dSide = static_cast<double>(std::min(nWidth, nHeight));
    auto put = [&](std::size_t i, double a, double b) {
        points[i] = ToArea(a, b, dHalfWidth, dHalfHeight, dSide);
    };
    switch (recipe.kind) {
    // Already answered above; the label keeps the switch complete over the kinds.
    case Kind::Uniform:
        break;
    case Kind::Gaussians: {
        const auto nClusters = static_cast<int>(recipe.dFirst);
        // Centres lie as x, y pairs, cluster c at 2c and 2c + 1. All are drawn before the first
        // point, each coordinate between 0.2 and 0.8, away from the edges.
        std::vector<double> centres(2 * static_cast<std::size_t>(nClusters));
        for (double& c : centres)
            c = 0.2 + 0.6 * Uniform01(state);
        for (std::size_t i = 0; i < n; ++i) {
            for (;;) {
                // With 3 clusters a draw of 0.7 gives 2.1 and so index 2; the minimum keeps the
                // index on the last cluster at most. A rejected point draws its cluster anew, so
                // clusters that spill over the edge end up with somewhat fewer points.
                const int c = std::min(static_cast<int>(Uniform01(state) * nClusters), nClusters - 1);
                double z1 = 0, z2 = 0;
                GaussianPair(state, z1, z2);
                const double a = centres[2 * static_cast<std::size_t>(c)] + recipe.dSecond * z1;
                const double b = centres[2 * static_cast<std::size_t>(c) + 1] + recipe.dSecond * z2;
                if (InUnitSquare(a, b)) {
                    put(i, a, b);
                    break;
                }
            }
        }
        break;
    }
    case Kind::Annulus: {
        // Squared radii spare a root per candidate. With 0.25 and 0.45 the bounds are 0.0625 and
        // 0.2025, and (0.8, 0.5) at 0.09 is kept.
        const double r1 = recipe.dFirst * recipe.dFirst, r2 = recipe.dSecond * recipe.dSecond;
        for (std::size_t i = 0; i < n; ++i) {
            for (;;) {
                const double a = Uniform01(state);
                const double b = Uniform01(state);
                const double dx = a - 0.5, dy = b - 0.5;
                const double d = dx * dx + dy * dy;
                if (d >= r1 && d <= r2) {
                    put(i, a, b);
                    break;
                }
            }
        }
        break;
    }
    case Kind::EShape:
        for (std::size_t i = 0; i < n; ++i) {
            // A miss redraws both coordinates; keeping one would make the spread over the shape
            // uneven.
            for (;;) {
                const double a = Uniform01(state);
                const double b = Uniform01(state);
                if (InEShape(a, b, recipe.dFirst)) {
                    put(i, a, b);
                    break;
                }
            }
        }
        break;
    case Kind::Ar1: {
        // Unit variance throughout: the first sample from the stationary law.
        const double rho = recipe.dFirst;
        // Keeps the variance at 1, since rho^2 + c^2 = 1: for rho = 0.9, c is about 0.436.
        const double c = std::sqrt(1.0 - rho * rho);
        CNormalStream normals(state);
        double x = normals.Next();
        bool bFirst = true;
        // Each point is made of two successive samples, and the next point starts from the two
        // after them. i advances only when a point is stored.
        for (std::size_t i = 0; i < n;) {
            const double x1 = bFirst ? x : rho * x + c * normals.Next();
            const double x2 = rho * x1 + c * normals.Next();
            bFirst = false;
            // The chain moves on even when the pair is then dropped, so a rejection skips samples
            // and does not restart the process.
            x = x2;
            // One deviation is a tenth of the square, so only samples beyond 5 deviations fall
            // outside.
            const double a = 0.5 + 0.1 * x1, b = 0.5 + 0.1 * x2;
            if (InUnitSquare(a, b))
                put(i++, a, b);
        }
        break;
    }
    case Kind::Laplacian:
        for (std::size_t i = 0; i < n; ++i) {
            for (;;) {
                double ab[2] = {0, 0};
                for (double& v : ab) {
                    // Inverts the Laplacian's distribution function. u = 0.25 gives l = log 0.5,
                    // about -0.693, and with a scale of 0.08 v is about 0.555; u = -0.25 mirrors
                    // it to 0.445. Uniform01 never returns 0 or 1, so the logarithm's argument
                    // stays above 0.
                    const double u = Uniform01(state) - 0.5;
                    const double l = Log(1.0 - 2.0 * std::fabs(u));
                    v = 0.5 + recipe.dFirst * (u < 0 ? l : -l);
                }
                // Both coordinates are drawn again when either falls outside, so neither is pushed
                // onto the edge.
                if (InUnitSquare(ab[0], ab[1])) {
                    put(i, ab[0], ab[1]);
                    break;
                }
            }
        }
        break;
    }
    return points;
}

} // namespace Distributions
